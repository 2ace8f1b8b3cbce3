#pragma once
// Which package an APK file holds and at which version code: what an install is
// compared with on the tablet, read from "aapt dump badging".
#include <QString>

#include <optional>

struct TApkIdentity
{
    QString Package;
    qint64 VersionCode = 0;
    bool operator==(const TApkIdentity&) const = default;
};

// The package line of a badging report ("package: name='com.example.app'
// versionCode='12' versionName='1.2' ..."); nullopt without one, or when it lacks the
// name or gives a version code that is no number. An APK without a version code
// (versionCode='') installs as version 0.
std::optional<TApkIdentity> ParseApkIdentity(const QString& badging);

// Runs aapt on apkFile (the tool of ToolPath("aapt")); nullopt when aapt fails or its
// report names no package.
std::optional<TApkIdentity> ReadApkIdentity(const QString& apkFile);
