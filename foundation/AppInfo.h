#pragma once
// An app as the program knows it: its label, package name and version text. Filled
// by a tablet's app listing (package name only), by APK inspection and by library
// queries; a plain value record.
#include <QString>

struct TAppInfo
{
    QString AppName;
    QString PackageName;
    QString Version;
};
