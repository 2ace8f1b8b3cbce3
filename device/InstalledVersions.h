#pragma once
// What a tablet says about the version codes of its installed packages, read from
// the package manager's own output: an install of the same package at the same
// version code is skipped.
#include <QHash>
#include <QString>

#include <optional>

// `pm list packages --show-versioncode`. Releases before Android 9 do not know the
// option: they refuse it or list the names alone, and Listed is false (ask each
// package with `dumpsys package` instead).
struct TInstalledVersions
{
    bool Listed = false;
    QHash<QString, qint64> Codes;  // package -> version code
};
TInstalledVersions ParseVersionList(const QString& output);

// `dumpsys package <package>`: the version code of the installed package, none when
// it is not installed. Only the "Packages:" section counts: an updated system app
// also shows the factory version under "Hidden system packages:".
std::optional<qint64> ParseDumpsysVersionCode(const QString& output, const QString& package);
