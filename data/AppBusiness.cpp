/*
 * Keeps the app library and tools folders, set at start-up, behind one mutex, and wraps the
 * settings, app group, library app, library file and tablet number tables in short functions that
 * pass every value to g_Db as a bound parameter. Ids arrive as strings and go through IdParam, so
 * a blank id makes a write return false without running it, and digits bind as an integer. Where a
 * table must agree with the g_DeviceNumbers dictionary, and for the password check-and-change, a
 * TDbLocker covers both steps. GetApkInfo feeds aapt's badging report to ParseApkBadging, whose
 * icon callback extracts the icon with 7z through ExtractApkEntry and writes the bitmap named by
 * AppIconFileName that LoadAppIcon reads later.
 */
#include "data/AppBusiness.h"

#include "data/DbMain.h"
#include "foundation/Format.h"
#include "foundation/IconBitmap.h"
#include "foundation/Log.h"
#include "data/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <optional>

namespace {

// Guards the two folder strings below, which the setters write and the getters copy, so a reader
// never sees a half-assigned string.
QMutex g_SettingsLock;
QString g_strAppLibraryDir;
QString g_strToolsDir;
// Atomic, so SetToolTimeoutMs and ToolTimeoutMs need no lock; it holds kRunQueryTimeoutMs until
// SetToolTimeoutMs is called.
std::atomic_int g_nToolTimeoutMs{kRunQueryTimeoutMs};

bool IsBlank(const QString& s)
{
    // Whitespace counts as blank, e.g. "  " is blank, while " a " is not and is stored with its
    // blanks.
    return s.trimmed().isEmpty();
}

// An id compared with an INTEGER column. Digits (blanks around them allowed, as in
// the SQL text) bind as an integer; other text binds as text and so matches no row.
// A blank id has no value at all: the statement is not run.
std::optional<QVariant> IdParam(const QString& id)
{
    // The trimmed text only decides the case: " 12 " binds as the integer 12, and "abc" binds as
    // the untrimmed original text.
    const QString t = id.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return QVariant(n);
    return QVariant(id);
}

// Runs a statement whose last parameter is an id (see IdParam).
bool ExecWithId(const QString& sql, QVariantList params, const QString& id)
{
    // A blank id returns false without touching the database, the same result a failed statement
    // gives.
    const auto idValue = IdParam(id);
    if (!idValue)
        return false;
    // The id is appended last, so every statement passed here must have the id's placeholder as
    // its final "?".
    params.append(*idValue);
    return g_Db.ExecSQL(sql, params);
}

}  // namespace

// ---- Settings made once at start-up -----------------------------------------------

void SetAppLibraryDir(const QString& dir)
{
    QMutexLocker locker(&g_SettingsLock);
    g_strAppLibraryDir = dir;
}

// Returns a copy taken under the lock.
QString GetAppLibraryDir()
{
    QMutexLocker locker(&g_SettingsLock);
    return g_strAppLibraryDir;
}

void SetToolsDir(const QString& dir)
{
    QMutexLocker locker(&g_SettingsLock);
    g_strToolsDir = dir;
}

QString GetToolsDir()
{
    QMutexLocker locker(&g_SettingsLock);
    return g_strToolsDir;
}

QString ToolPath(const QString& name)
{
    const QString dir = GetToolsDir();
    if (!dir.isEmpty()) {
        // The folder and name are joined with no separator, so the stored folder must end in one,
        // e.g. "/opt/tools/" + "aapt".
        const QFileInfo local(dir + name);
        if (local.isFile() && local.isExecutable())
            return local.absoluteFilePath();
    }
    // A tool that is missing or not executable in the tools folder is looked up on the search path
    // instead.
    const QString onPath = QStandardPaths::findExecutable(name);
    // When neither place has it, the bare name, e.g. "7z", is returned rather than an empty
    // string.
    return onPath.isEmpty() ? name : onPath;
}

// ---- Settings and password ----------------------------------------------------------

QString GetSysConfig(const QString& cfgType)
{
    // cfg_type goes through IdParam, so a blank type gives the same empty string as a type with no
    // row.
    const auto id = IdParam(cfgType);
    if (!id)
        return {};
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT cfg_value FROM srs_config WHERE cfg_type = ?"), {*id});
    if (!table || table->RowCount() == 0)
        return {};
    return table->FieldAsString(QStringLiteral("cfg_value"));
}

bool UpdateSysConfig(const QString& cfgType, const QString& cfgValue)
{
    // Only updates an existing row; a type without a row gets none inserted.
    return ExecWithId(QStringLiteral("UPDATE srs_config SET cfg_value = ? WHERE cfg_type = ?"), {cfgValue}, cfgType);
}

bool CheckPassword(const QString& password)
{
    // Compares the MD5 hex of the given password with the stored digest; the password itself is
    // never stored.
    return Md5Hex(password) == Settings().Text(TSettingKey::PasswordDigest);
}

bool ModifyPassword(const QString& oldPassword, const QString& newPassword)
{
    // Check and change as one step against a concurrent change.
    TDbLocker locker(g_Db);
    if (!CheckPassword(oldPassword))
        return false;
    // Returns the store's result; a wrong old password returns false with nothing written.
    return Settings().Set(TSettingKey::PasswordDigest, Md5Hex(newPassword));
}

// ---- App groups -------------------------------------------------------------------

bool AddGroup(const QString& groupName)
{
    if (IsBlank(groupName))
        return false;
    // The name is stored untrimmed; only a whitespace-only name is refused.
    return g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES (?)"), {groupName});
}

QList<TGroupInfo> GetGroupList()
{
    QList<TGroupInfo> list;
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_app_group ORDER BY group_name ASC"));
    if (!table || table->RowCount() == 0)
        return list;
    // Column indexes are looked up once, before the row loop.
    const int colId = table->FieldIndex(QStringLiteral("id"));
    const int colName = table->FieldIndex(QStringLiteral("group_name"));
    for (table->First(); !table->Eof(); table->Next())
        list.append({table->FieldAsString(colId), table->FieldAsString(colName)});
    return list;
}

bool UpdateGroup(const QString& groupId, const QString& groupName)
{
    if (IsBlank(groupId) || IsBlank(groupName))
        return false;
    // The name is bound first and the id last, the order ExecWithId needs.
    return ExecWithId(QStringLiteral("UPDATE srs_app_group SET group_name = ? WHERE id = ?"), {groupName}, groupId);
}

bool DeleteGroup(const QString& groupId)
{
    // Removes only the group row; its apps stay until DeleteGroupApps is called with the same id.
    return ExecWithId(QStringLiteral("DELETE FROM srs_app_group WHERE id = ?"), {}, groupId);
}

// ---- App library ------------------------------------------------------------------

bool AddApp(const QString& groupId, const QString& apkName, const QString& iconDir)
{
    if (IsBlank(apkName))
        return false;
    // The APK path joins the library folder and name directly, and the record is inserted even if
    // aapt reports nothing, leaving empty name, version and package.
    return InsertAppRecord(groupId, apkName, GetApkInfo(GetAppLibraryDir() + apkName, iconDir));
}

bool InsertAppRecord(const QString& groupId, const QString& apkName, const TAppInfo& info)
{
    if (IsBlank(apkName))
        return false;
    // A blank group becomes "0", the value GetLibraryAppList treats as every group.
    const QString group = IsBlank(groupId) ? QStringLiteral("0") : groupId;
    // group_id is bound as the text given; the column's INTEGER affinity stores digits
    // as an integer.
    const bool ok = g_Db.ExecSQL(
        QStringLiteral("INSERT INTO srs_app (group_id, apk_name, app_name, version, package) VALUES (?, ?, ?, ?, ?)"),
        {group, apkName, info.AppName, info.Version, info.PackageName});
    if (!ok)
        KestroTrace(QStringLiteral("Insert app: %1 failed!").arg(apkName));
    return ok;
}

bool HasAppRecord(const QString& apkName)
{
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT id FROM srs_app WHERE apk_name = ?"), {apkName});
    return table && table->RowCount() > 0;
}

QList<TApkInfo> GetLibraryAppList(const QString& groupId)
{
    QList<TApkInfo> list;
    // The LEFT JOIN keeps an app whose group_id matches no group row, e.g. group 0 or a deleted
    // group, with no group name.
    QString sql =
        QStringLiteral("SELECT a.*, g.group_name FROM srs_app a LEFT JOIN srs_app_group g ON a.group_id = g.id");
    QVariantList params;
    // A blank or "0" group lists every app; any other id filters on group_id.
    if (!IsBlank(groupId) && groupId.trimmed() != QLatin1String("0")) {
        sql += QStringLiteral(" WHERE group_id = ?");
        // Dereferencing is sound here because the blank case was excluded above; an id that is no
        // number binds as text and matches no row.
        params.append(*IdParam(groupId));
    }
    sql += QStringLiteral(" ORDER BY a.group_id ASC, a.app_name ASC");

    auto table = g_Db.OpenQuery(sql, params);
    if (!table || table->RowCount() == 0)
        return list;
    const int colId = table->FieldIndex(QStringLiteral("id"));
    const int colGroupId = table->FieldIndex(QStringLiteral("group_id"));
    const int colGroupName = table->FieldIndex(QStringLiteral("group_name"));
    const int colApk = table->FieldIndex(QStringLiteral("apk_name"));
    const int colApp = table->FieldIndex(QStringLiteral("app_name"));
    const int colPackage = table->FieldIndex(QStringLiteral("package"));
    const int colVersion = table->FieldIndex(QStringLiteral("version"));
    for (table->First(); !table->Eof(); table->Next()) {
        TApkInfo info;
        info.AppId = table->FieldAsString(colId);
        info.GroupId = table->FieldAsString(colGroupId);
        info.GroupName = table->FieldAsString(colGroupName);
        info.ApkName = table->FieldAsString(colApk);
        info.AppInfo.AppName = table->FieldAsString(colApp);
        info.AppInfo.PackageName = table->FieldAsString(colPackage);
        info.AppInfo.Version = table->FieldAsString(colVersion);
        list.append(info);
    }
    return list;
}

void GetAppByPackage(const QString& packageName, TApkInfo& apkInfo)
{
    apkInfo = TApkInfo();
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_app WHERE package = ?"), {packageName});
    if (!table || table->RowCount() == 0)
        return;
    // The last row wins.
    while (table->Row() < table->RowCount() - 1)
        table->Next();
    // Only srs_app columns are read, so GroupId and GroupName stay empty.
    apkInfo.AppId = table->FieldAsString(QStringLiteral("id"));
    apkInfo.ApkName = table->FieldAsString(QStringLiteral("apk_name"));
    apkInfo.AppInfo.AppName = table->FieldAsString(QStringLiteral("app_name"));
    apkInfo.AppInfo.PackageName = table->FieldAsString(QStringLiteral("package"));
    apkInfo.AppInfo.Version = table->FieldAsString(QStringLiteral("version"));
}

TApkInfo GetAppByPackage(const QString& packageName)
{
    TApkInfo info;
    GetAppByPackage(packageName, info);
    return info;
}

bool UpdateAppGroup(const QString& appId, const QString& groupId)
{
    if (IsBlank(appId) || IsBlank(groupId))
        return false;
    // groupId is bound as the given text, as in InsertAppRecord.
    return ExecWithId(QStringLiteral("UPDATE srs_app SET group_id = ? WHERE id = ?"), {groupId}, appId);
}

bool DeleteApp(const QString& appId)
{
    return ExecWithId(QStringLiteral("DELETE FROM srs_app WHERE id = ?"), {}, appId);
}

bool DeleteGroupApps(const QString& groupId)
{
    return ExecWithId(QStringLiteral("DELETE FROM srs_app WHERE group_id = ?"), {}, groupId);
}

// ---- File library -----------------------------------------------------------------

bool AddFileRecord(const QString& fileName, const QString& fileSize)
{
    // Both fields are required; the size is stored as the given text.
    if (IsBlank(fileName) || IsBlank(fileSize))
        return false;
    return g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_file (filename, filesize) VALUES (?, ?)"),
                        {fileName, fileSize});
}

QList<TFileInfo> GetFileList()
{
    QList<TFileInfo> list;
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT *FROM srs_file ORDER BY filename ASC"));
    if (!table || table->RowCount() == 0)
        return list;
    const int colId = table->FieldIndex(QStringLiteral("id"));
    const int colName = table->FieldIndex(QStringLiteral("filename"));
    const int colSize = table->FieldIndex(QStringLiteral("filesize"));
    for (table->First(); !table->Eof(); table->Next()) {
        TFileInfo info;
        info.FileId = table->FieldAsString(colId);
        info.FileName = table->FieldAsString(colName);
        info.FileSize = table->FieldAsString(colSize);
        // Extension from the last dot, dot included; a name without one is a folder.
        const qsizetype dot = info.FileName.lastIndexOf(QLatin1Char('.'));
        // A name like "a.tar.gz" gives ".gz", "Docs" gives an empty extension, and ".bashrc" gives
        // the whole name.
        info.ResType = GetResType(dot < 0 ? QString() : info.FileName.mid(dot));
        list.append(info);
    }
    return list;
}

bool DeleteFileRecord(const QString& fileId)
{
    return ExecWithId(QStringLiteral("DELETE FROM srs_file WHERE id = ?"), {}, fileId);
}

QString FileRecordId(const QString& fileName)
{
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT id FROM srs_file WHERE filename = ?"), {fileName});
    if (!table || table->RowCount() == 0)
        return {};
    // Column 0 is id, the only selected column; with several rows of the same filename the current
    // row's id is returned.
    return table->FieldAsString(0);
}

bool UpdateFileRecordSize(const QString& fileId, const QString& fileSize)
{
    // A blank size is refused here; a blank id is refused by ExecWithId.
    if (IsBlank(fileSize))
        return false;
    return ExecWithId(QStringLiteral("UPDATE srs_file SET filesize = ? WHERE id = ?"), {fileSize}, fileId);
}

// ---- Tablet numbers ---------------------------------------------------------------

bool LoadDeviceNumbers()
{
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_device_config"));
    if (!table)
        return false;
    // An empty table is success; false only when the query cannot run.
    if (table->RowCount() == 0)
        return true;
    const int colId = table->FieldIndex(QStringLiteral("deviceid"));
    const int colNo = table->FieldIndex(QStringLiteral("device_no"));
    // Entries are set on top of what the dictionary holds; nothing is cleared first.
    for (table->First(); !table->Eof(); table->Next())
        g_DeviceNumbers.Set({table->FieldAsString(colId), table->FieldAsString(colNo)});
    return true;
}

bool SaveDeviceNumber(const QString& deviceId, const QString& deviceNo)
{
    // The number goes into the INTEGER column as a whole number ("007" is stored as 7);
    // anything else cannot be stored.
    bool isNumber = false;
    // Trimming lets " 7 " pass; "7a" or "" fails and nothing is written.
    const qint64 number = deviceNo.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return false;

    // Statement and dictionary change together: the choice between UPDATE and INSERT
    // is made from the dictionary.
    TDbLocker locker(g_Db);
    // UPDATE for a tablet the dictionary knows, INSERT otherwise, so the dictionary must be loaded
    // before the first save.
    const bool ok =
        g_DeviceNumbers.Contains(deviceId)
            ? g_Db.ExecSQL(QStringLiteral("UPDATE srs_device_config SET device_no = ? WHERE deviceid = ?"),
                           {number, deviceId})
            : g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_device_config(deviceid, device_no) VALUES (?, ?)"),
                           {deviceId, number});
    if (ok)
        g_DeviceNumbers.Set({deviceId, deviceNo});
    return ok;
}

bool ClearDeviceNumbers()
{
    TDbLocker locker(g_Db);
    const bool ok = g_Db.ExecSQL(QStringLiteral("DELETE FROM srs_device_config"));
    // The dictionary is cleared only when the DELETE succeeded, keeping both in step.
    if (ok)
        g_DeviceNumbers.Clear();
    return ok;
}

bool DeleteDeviceNumber(const QString& deviceId)
{
    TDbLocker locker(g_Db);
    const bool ok = g_Db.ExecSQL(QStringLiteral("DELETE FROM srs_device_config WHERE deviceid = ?"), {deviceId});
    if (ok)
        g_DeviceNumbers.Remove(deviceId);
    return ok;
}

// ---- APK inspection ---------------------------------------------------------------

QString AppIconFileName(const QString& iconDir, const QString& packageName)
{
    // The file name is the package's MD5 hex plus ".bmp", joined to iconDir with no separator.
    return iconDir + Md5Hex(packageName) + QStringLiteral(".bmp");
}

TAppInfo ParseApkBadging(const QString& report, const TApkIconConverter& convertIcon)
{
    static const QString kPackage = QStringLiteral("package:");
    static const QString kName = QStringLiteral("name=");
    static const QString kVersionName = QStringLiteral("versionName=");
    static const QString kLabel = QStringLiteral("application-label:");
    static const QString kIcon = QStringLiteral("application-icon");
    // The next field of the package line (platformBuildVersionName=..., compileSdkVersion=...).
    static const QRegularExpression kNextField(QStringLiteral("\\s+[A-Za-z][A-Za-z0-9_-]*="));

    TAppInfo info;
    const QStringList lines = SplitText(report, QStringLiteral("\n"));
    // Counts package, label and icon lines; icon lines that fail still count.
    int recognised = 0;
    for (QString line : lines) {
        if (line.isEmpty())
            continue;
        // Quotes are stripped first, so values come out bare: "name='com.x'" becomes "com.x".
        line.remove(QLatin1Char('\''));

        if (line.contains(kPackage)) {
            ++recognised;
            qsizetype p = line.indexOf(kName);
            if (p < 0)
                continue;
            line = line.mid(p + kName.size());
            // The package name ends at the first blank; with nothing after it, the name and
            // version stay empty.
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            if (blank < 0)
                continue;
            info.PackageName = line.left(blank);
            p = line.indexOf(kVersionName);
            if (p < 0)
                continue;
            QString version = line.mid(p + kVersionName.size());
            const QRegularExpressionMatch next = kNextField.match(version);
            if (next.hasMatch())
                version.truncate(next.capturedStart());
            info.Version = version;
            continue;
        }
        if (line.contains(kLabel)) {
            ++recognised;
            // The colon in kLabel keeps localised lines such as "application-label-de:" from
            // matching.
            info.AppName = line.mid(line.indexOf(kLabel) + kLabel.size());
            continue;
        }
        // Without a colon, kIcon matches density lines too:
        // "application-icon-160:res/mipmap/ic.png" gives "res/mipmap/ic.png".
        if (line.contains(kIcon)) {
            ++recognised;
            const QString rest = line.mid(line.indexOf(kIcon) + kIcon.size());
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString iconPath = rest.mid(colon + 1);
            // No icon cached: the next icon line gets its chance.
            if (!convertIcon || !convertIcon(iconPath, info.PackageName))
                continue;
        }
        // Reached by lines matching none of the three kinds and by an icon line whose icon
        // converted; once exactly three lines have been counted, the rest of the report is
        // skipped.
        if (recognised == 3)
            break;
    }
    return info;
}

void SetToolTimeoutMs(int timeoutMs)
{
    g_nToolTimeoutMs = timeoutMs;
}

int ToolTimeoutMs()
{
    return g_nToolTimeoutMs;
}

bool ExtractApkEntry(const QString& apkFile, const QString& entry, const QString& destDir, QString* output)
{
    // Only the last path part is kept: "res/drawable/icon.png" extracts as "icon.png", and "res/"
    // is refused as empty.
    const QString fileName = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    const QString extracted = destDir + fileName;
    // A file left by an earlier import must not pass for this APK's entry when the
    // extraction fails.
    if (QFileInfo(extracted).isFile())
        QFile::remove(extracted);
    // "--" ends the switches and -spd turns off wildcards: the entry comes from the APK
    // and must name one file, never a switch or a list file. -p- gives a password, so
    // that an encrypted entry fails instead of asking for one, and standard input is
    // empty for any other question.
    const QString text =
        RunCommand(ToolPath(QStringLiteral("7z")),
                   {QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-p-"), QStringLiteral("-spd"),
                    QStringLiteral("-o") + destDir, QStringLiteral("--"), apkFile, entry},
                   ToolTimeoutMs(), true);
    if (output)
        *output = text;
    // 7z writes "ERROR: ..." for an entry it could not extract (a wrong password among
    // them) and may leave a file of garbage behind; the runner adds "Execute error".
    const bool failed =
        text.contains(QLatin1String("ERROR"), Qt::CaseSensitive) || text.contains(QLatin1String("Execute error"));
    if (failed) {
        if (QFileInfo(extracted).isFile())
            QFile::remove(extracted);
        return false;
    }
    // Success also needs the file to exist, since 7z can report no error yet extract nothing.
    return QFileInfo(extracted).isFile();
}

TAppInfo GetApkInfo(const QString& apkFile, const QString& iconDir, QString* report)
{
    const QString badging =
        RunCommand(ToolPath(QStringLiteral("aapt")), {QStringLiteral("dump"), QStringLiteral("badging"), apkFile},
                   ToolTimeoutMs(), true);
    if (report)
        *report = badging;

    // Returns true only when both extraction and conversion succeed, which is what lets
    // ParseApkBadging try the next icon line.
    const auto convertIcon = [&](const QString& iconPath, const QString& packageName) {
        if (!ExtractApkEntry(apkFile, iconPath, iconDir))
            return false;
        // The same last path part ExtractApkEntry wrote to iconDir.
        const QString extracted = iconDir + iconPath.mid(iconPath.lastIndexOf(QLatin1Char('/')) + 1);
        // An icon that is no image (an XML drawable) is skipped, not fatal.
        return !ResizeImageToBitmap(extracted, AppIconFileName(iconDir, packageName), 32).isNull();
    };
    return ParseApkBadging(badging, convertIcon);
}

bool LoadAppIcon(const QString& iconDir, const QString& packageName, QImage* bitmap)
{
    if (!bitmap)
        return false;
    const QString file = AppIconFileName(iconDir, packageName);
    if (!QFileInfo(file).isFile())
        return false;
    QImage image;
    // On any failure the caller's image is left untouched.
    if (!image.load(file))
        return false;
    *bitmap = image;
    return true;
}
