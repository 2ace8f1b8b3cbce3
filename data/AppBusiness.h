#pragma once
// The library's queries (settings, password, app groups, app library, file library,
// tablet numbers) and APK inspection. Plain functions over the one database
// gateway `g_Db`; every value reaches SQLite as a bound parameter.
//
// "Blank" below means empty after trimming. Lists are never missing, only empty
// (also when the query failed); a Boolean is the statement's success.
#include "foundation/AppInfo.h"
#include "usb/DeviceNumbers.h"
#include "foundation/LibraryNames.h"
#include "foundation/RunCommand.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

struct TGroupInfo
{
    QString GroupId;
    QString GroupName;
};

struct TApkInfo
{
    QString AppId;
    QString GroupId;
    QString GroupName;
    QString ApkName;
    TAppInfo AppInfo;
};

struct TFileInfo
{
    QString FileId;
    QString FileName;
    QString FileSize;
    TResType ResType = rtOther;
};

// ---- Settings made once at start-up ----------------------------------------------

// Folder of the app library (the resource folder's app/), ending in '/'. AddApp
// inspects apkName in this folder.
void SetAppLibraryDir(const QString& dir);
QString GetAppLibraryDir();

// Folder of the outside tools (the program folder's tools/), ending in '/'. A tool
// that is not there is taken from PATH.
void SetToolsDir(const QString& dir);
QString GetToolsDir();
// The program to start for a tool name ("aapt", "7z").
QString ToolPath(const QString& name);

// ---- Settings and password ---------------------------------------------------------

// cfg_value of a setting; empty when there is none or the query failed.
QString GetSysConfig(const QString& cfgType);
bool UpdateSysConfig(const QString& cfgType, const QString& cfgValue);
// True when Md5Hex(password) equals the stored digest (TSettingKey::PasswordDigest) exactly.
bool CheckPassword(const QString& password);
// Stores Md5Hex(newPassword) when oldPassword is right; false otherwise.
bool ModifyPassword(const QString& oldPassword, const QString& newPassword);

// ---- App groups ------------------------------------------------------------------

bool AddGroup(const QString& groupName);  // false when blank or the name exists
QList<TGroupInfo> GetGroupList();         // by name, byte order
bool UpdateGroup(const QString& groupId, const QString& groupName);
bool DeleteGroup(const QString& groupId);

// ---- App library -----------------------------------------------------------------

// Inspects GetAppLibraryDir() + apkName (the caller has copied it there under its own
// name; the icon lands in iconDir) and adds the row. A blank groupId means group 0.
// False when apkName is blank or already in the library.
bool AddApp(const QString& groupId, const QString& apkName, const QString& iconDir);
// The row of an app whose APK has been inspected already. A blank groupId means group 0.
bool InsertAppRecord(const QString& groupId, const QString& apkName, const TAppInfo& info);
// Whether an app of that APK file name is in the library.
bool HasAppRecord(const QString& apkName);
// Every app when groupId is blank or 0, else the apps of that group; ordered by group
// id, then label. GroupName is empty for an app whose group is gone.
QList<TApkInfo> GetLibraryAppList(const QString& groupId);
// The library app of a package (the last one listed when several share it); every
// field empty when there is none. GroupId and GroupName are not filled.
void GetAppByPackage(const QString& packageName, TApkInfo& apkInfo);
TApkInfo GetAppByPackage(const QString& packageName);
bool UpdateAppGroup(const QString& appId, const QString& groupId);
bool DeleteApp(const QString& appId);
bool DeleteGroupApps(const QString& groupId);

// ---- File library ----------------------------------------------------------------

bool AddFileRecord(const QString& fileName, const QString& fileSize);
QList<TFileInfo> GetFileList();  // by name, byte order; ResType from the extension
bool DeleteFileRecord(const QString& fileId);
// Id of the row of a library file or folder name (exact), empty when there is none.
QString FileRecordId(const QString& fileName);
// The size text of a row, when the file under its name has been replaced.
bool UpdateFileRecordSize(const QString& fileId, const QString& fileSize);

// ---- Tablet numbers (kept equal to g_DeviceNumbers) --------------------------------

// Adds every stored number to g_DeviceNumbers; true when the query ran.
bool LoadDeviceNumbers();
// Updates the row when g_DeviceNumbers already holds deviceId, inserts one otherwise;
// on success the dictionary entry becomes (deviceId, deviceNo). A deviceNo that is no
// whole number fails without touching either.
bool SaveDeviceNumber(const QString& deviceId, const QString& deviceNo);
// Deletes every row; on success empties g_DeviceNumbers.
bool ClearDeviceNumbers();
// Deletes the number of one tablet; on success it leaves g_DeviceNumbers too. True
// also when it had none.
bool DeleteDeviceNumber(const QString& deviceId);

// ---- APK inspection --------------------------------------------------------------

// The cached icon of a package: iconDir + Md5Hex(packageName) + ".bmp".
QString AppIconFileName(const QString& iconDir, const QString& packageName);

// Time limit of each aapt and 7z run (default kRunQueryTimeoutMs); a run that outlasts
// it is ended and counts as failed.
void SetToolTimeoutMs(int timeoutMs);
int ToolTimeoutMs();

// Reads label, package and version with "aapt dump badging" and caches the launcher
// icon (extracted with 7z, 32 pixels wide) in iconDir. Fields the report lacks stay
// empty; *report (when given) receives aapt's output, to tell why.
TAppInfo GetApkInfo(const QString& apkFile, const QString& iconDir, QString* report = nullptr);

// Extracts one entry of an APK (a path inside it) into destDir with 7z, never waiting
// for a password or any other answer: an encrypted entry fails at once. True when
// the file is there and 7z reported no error; *output (when given) is 7z's output.
// A file 7z left behind on failure is removed.
bool ExtractApkEntry(const QString& apkFile, const QString& entry, const QString& destDir, QString* output = nullptr);

// Loads the cached icon of packageName into bitmap; false when bitmap is null or
// there is no readable cached icon.
bool LoadAppIcon(const QString& iconDir, const QString& packageName, QImage* bitmap);

// Turns an icon named by the report (path inside the APK) into the cached icon of
// packageName; true when an icon was cached.
using TApkIconConverter = std::function<bool(const QString& iconPath, const QString& packageName)>;

// The line rules of the badging report, without running anything: package line,
// "application-label:" and "application-icon" lines; reading stops once three
// recognised lines have been counted after a converted icon or an unrecognised line.
TAppInfo ParseApkBadging(const QString& report, const TApkIconConverter& convertIcon);
