// The library's queries on copies of the delivered database.
#include "DataTestSupport.h"

#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "foundation/Format.h"

#include <QFile>
#include <QSet>

namespace {

// Each test works on a copy of the delivered database through g_Db, with RawValue and RawCount
// reading it directly and m_TempDir as scratch space.
class AppBusinessTest : public DeliveredDbTest
{
protected:
    // Writes an srs_app row directly with bound parameters, bypassing AddApp and its APK reading,
    // so the library queries can be tried on chosen rows; version defaults to "1.0".
    void InsertApp(int groupId, const QString& apk, const QString& label, const QString& package,
                   const QString& version = QStringLiteral("1.0"))
    {
        // ASSERT in a void helper returns only from the helper; the calling test continues after a
        // failed insert.
        ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app (group_id, apk_name, app_name, version, package) "
                                                "VALUES (?, ?, ?, ?, ?)"),
                                 {groupId, apk, label, version, package}));
    }
    // Finds a group by exact name through GetGroupList; an empty result means no group has that
    // name, which the tests use to show a rename or deletion took effect.
    QString GroupIdOf(const QString& name)
    {
        for (const TGroupInfo& g : GetGroupList())
            if (g.GroupName == name)
                return g.GroupId;
        return {};
    }
};

// Reduces a list to its names so order and content are checked in one comparison.
QStringList ApkNames(const QList<TApkInfo>& list)
{
    QStringList names;
    for (const TApkInfo& a : list)
        names << a.ApkName;
    return names;
}

QStringList GroupNames(const QList<TGroupInfo>& list)
{
    QStringList names;
    for (const TGroupInfo& g : list)
        names << g.GroupName;
    return names;
}

}  // namespace

// The file the build delivers: its schema, page size and the two setting rows.
TEST_F(AppBusinessTest, DeliveredDatabase)
{
    // Page size 1024, UTF-8 text and user_version 0 are the delivered file's settings.
    EXPECT_EQ(RawValue(QStringLiteral("PRAGMA page_size")), QStringLiteral("1024"));
    EXPECT_EQ(RawValue(QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-8"));
    EXPECT_EQ(RawValue(QStringLiteral("PRAGMA user_version")), QStringLiteral("0"));

    // Every table with its columns as "name type notnull pk", in order.
    const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("srs_config"), QStringLiteral("cfg_type INTEGER 0 1|cfg_value VARCHAR (500) 0 0")},
        {QStringLiteral("srs_app_group"), QStringLiteral("id INTEGER 0 1|group_name VARCHAR (50) 1 0")},
        {QStringLiteral("srs_app"), QStringLiteral("id INTEGER 0 1|group_id INTEGER 1 0|apk_name VARCHAR (255) 1 0|"
                                                   "app_name VARCHAR (50) 1 0|version VARCHAR (30) 1 0|"
                                                   "package VARCHAR (50) 1 0")},
        {QStringLiteral("srs_file"),
         QStringLiteral("id INTEGER 0 1|filename VARCHAR (300) 0 0|filesize VARCHAR (30) 1 0")},
        {QStringLiteral("srs_device_config"),
         QStringLiteral("id INTEGER 0 1|deviceid VARCHAR( 100 ) 0 0|device_no INTEGER 0 0")},
    };
    // Each column renders as "name type notnull pk", joined with '|', so one comparison checks
    // names, declared type text with its spacing (as in "VARCHAR( 100 )"), NOT NULL, primary key
    // and column order.
    for (const auto& [table, columns] : tables) {
        EXPECT_EQ(
            RawValue(QStringLiteral("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk, '|') "
                                    "FROM pragma_table_info('%1')")
                         .arg(table)),
            columns)
            << table.toStdString();
    }
    // sqlite_sequence appears because the tables use AUTOINCREMENT.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                      "WHERE type = 'table' ORDER BY name)")),
              QStringLiteral("sqlite_sequence,srs_app,srs_app_group,srs_config,srs_device_config,srs_file"));

    // Named indexes with their uniqueness and column.
    EXPECT_EQ(
        RawValue(QStringLiteral("SELECT group_concat(x, ',') FROM (SELECT m.name || ':' || l.\"unique\" || ':' || "
                                "(SELECT group_concat(name) FROM pragma_index_info(m.name)) AS x FROM sqlite_master m "
                                "JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name "
                                "WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.name)")),
        QStringLiteral("idx_srs_apk:1:apk_name,idx_srs_app_group:1:group_name,idx_srs_app_group_id:0:group_id,"
                       "idx_srs_config:1:cfg_type,idx_srs_device_config_no:0:device_no"));
    // AUTOINCREMENT keys and the UNIQUE columns of srs_file and srs_device_config.
    for (const char* table : {"srs_app_group", "srs_app", "srs_file", "srs_device_config"})
        EXPECT_TRUE(
            RawValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(table)))
                .contains(QStringLiteral("AUTOINCREMENT")))
            << table;
    // srs_file has no named index, so its one unique index comes from its UNIQUE column; likewise
    // for srs_device_config, whose named index on device_no is not unique.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT count(*) FROM pragma_index_list('srs_file') WHERE \"unique\" = 1")),
              QStringLiteral("1"));
    EXPECT_EQ(
        RawValue(QStringLiteral("SELECT count(*) FROM pragma_index_list('srs_device_config') WHERE \"unique\" = 1")),
        QStringLiteral("1"));

    // The delivered file holds exactly two settings rows, types 1 and 2.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT group_concat(cfg_type || '=' || cfg_value, ',') FROM srs_config")),
              QStringLiteral("1=9561dccd3b6d9ac7dce360c0a273f332,2=100"));
    // Every user table, and sqlite_sequence, starts empty.
    for (const char* table : {"srs_app_group", "srs_app", "srs_file", "srs_device_config", "sqlite_sequence"})
        EXPECT_EQ(RawCount(QLatin1String(table)), 0) << table;
}

// The id is trimmed, so " 2 " finds row 2; an unknown, non-numeric or empty id gives an empty
// string.
TEST_F(AppBusinessTest, Settings)
{
    EXPECT_EQ(GetSysConfig(QStringLiteral("2")), QStringLiteral("100"));
    EXPECT_EQ(GetSysConfig(QStringLiteral(" 2 ")), QStringLiteral("100"));
    EXPECT_EQ(GetSysConfig(QStringLiteral("9")), QString());
    EXPECT_EQ(GetSysConfig(QStringLiteral("two")), QString());
    EXPECT_EQ(GetSysConfig(QString()), QString());

    EXPECT_TRUE(UpdateSysConfig(QStringLiteral("2"), QStringLiteral("8")));
    EXPECT_EQ(GetSysConfig(QStringLiteral("2")), QStringLiteral("8"));
    // An id with no row still returns true; the count of 2 at 825 shows it only updates and never
    // inserts.
    EXPECT_TRUE(UpdateSysConfig(QStringLiteral("9"), QStringLiteral("x")));  // no such row: still true
    EXPECT_EQ(RawCount(QStringLiteral("srs_config")), 2);                    // and nothing inserted
    // A blank id is refused with false.
    EXPECT_FALSE(UpdateSysConfig(QStringLiteral(" "), QStringLiteral("x")));
    // A value with quotes is stored as typed.
    EXPECT_TRUE(UpdateSysConfig(QStringLiteral("2"), QStringLiteral("it's")));
    EXPECT_EQ(GetSysConfig(QStringLiteral("2")), QStringLiteral("it's"));
    // An id that is no number matches no row rather than becoming SQL.
    EXPECT_TRUE(UpdateSysConfig(QStringLiteral("1 OR 1=1"), QStringLiteral("x")));
    EXPECT_EQ(GetSysConfig(QStringLiteral("1")), QStringLiteral("9561dccd3b6d9ac7dce360c0a273f332"));
}

// Only the exact text matches: a leading or trailing space, a wrong digit, the empty string and
// the stored setting-1 value itself all fail.
TEST_F(AppBusinessTest, PasswordCheckAndChange)
{
    const QList<QPair<QString, bool>> cases = {
        {QStringLiteral("416203"), true},
        {QStringLiteral("416203 "), false},
        {QStringLiteral(" 416203"), false},
        {QStringLiteral("416204"), false},
        {QString(), false},
        {QStringLiteral("9561dccd3b6d9ac7dce360c0a273f332"), false},
    };
    for (const auto& [password, expected] : cases)
        EXPECT_EQ(CheckPassword(password), expected) << "'" << password.toStdString() << "'";

    // A wrong old password gives false and leaves setting 1 as delivered.
    EXPECT_FALSE(ModifyPassword(QStringLiteral("wrong"), QStringLiteral("secret")));
    EXPECT_EQ(GetSysConfig(QStringLiteral("1")), QStringLiteral("9561dccd3b6d9ac7dce360c0a273f332"));

    // After the change the new text matches and the old one no longer does.
    EXPECT_TRUE(ModifyPassword(QStringLiteral("416203"), QStringLiteral("new pass")));
    EXPECT_TRUE(CheckPassword(QStringLiteral("new pass")));
    EXPECT_FALSE(CheckPassword(QStringLiteral("416203")));
    // Only the digest is stored.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT cfg_value FROM srs_config WHERE cfg_type = 1")),
              Md5Hex(QStringLiteral("new pass")));

    // Without setting 1 no password matches.
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("DELETE FROM srs_config WHERE cfg_type = 1")));
    // With the row deleted no input matches, the empty string included.
    EXPECT_FALSE(CheckPassword(QStringLiteral("new pass")));
    EXPECT_FALSE(CheckPassword(QString()));
}

// Names sort by byte value: "A", "T" and "Z" before "a" and "b", and the multi-byte UTF-8 name
// last.
TEST_F(AppBusinessTest, GroupsSortByteWiseAndKeepApostrophes)
{
    for (const char* name : {"b", "Tom's games", "A", "a", "中文", "Z"})
        EXPECT_TRUE(AddGroup(QString::fromUtf8(name))) << name;
    EXPECT_EQ(GroupNames(GetGroupList()), QStringList({"A", "Tom's games", "Z", "a", "b", QString::fromUtf8("中文")}));

    // Blank names and names that exist already are refused.
    for (const char* name : {"", "   ", "a", "Tom's games"})
        EXPECT_FALSE(AddGroup(QString::fromUtf8(name))) << name;
    // Still six rows: each refused add inserted nothing.
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 6);

    const QString id = GroupIdOf(QStringLiteral("Tom's games"));
    ASSERT_FALSE(id.isEmpty());
    // A rename keeps the id; a name taken by another group, an empty id or a blank name give
    // false, while an unknown id gives true.
    EXPECT_TRUE(UpdateGroup(id, QStringLiteral("Tom's \"best\" games")));
    EXPECT_EQ(GroupIdOf(QStringLiteral("Tom's \"best\" games")), id);
    EXPECT_FALSE(UpdateGroup(id, QStringLiteral("a")));  // the name exists
    EXPECT_FALSE(UpdateGroup(QString(), QStringLiteral("x")));
    EXPECT_FALSE(UpdateGroup(id, QStringLiteral(" ")));
    EXPECT_TRUE(UpdateGroup(QStringLiteral("999"), QStringLiteral("x")));  // no such group

    // A blank id is refused; an unknown or non-numeric id returns true and deletes nothing; the id
    // is trimmed, so " id " with spaces deletes.
    EXPECT_FALSE(DeleteGroup(QStringLiteral(" ")));
    EXPECT_TRUE(DeleteGroup(QStringLiteral("999")));
    EXPECT_TRUE(DeleteGroup(QStringLiteral("1 OR 1=1")));  // matches nothing
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 6);
    EXPECT_TRUE(DeleteGroup(QStringLiteral(" ") + id + QStringLiteral(" ")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 5);
    EXPECT_TRUE(GroupIdOf(QStringLiteral("Tom's \"best\" games")).isEmpty());
}

// The ids 1, 2 and 3 follow from sqlite_sequence starting empty and the groups being added in this
// order.
TEST_F(AppBusinessTest, AppListByGroup)
{
    ASSERT_TRUE(AddGroup(QStringLiteral("one")));    // id 1
    ASSERT_TRUE(AddGroup(QStringLiteral("two")));    // id 2
    ASSERT_TRUE(AddGroup(QStringLiteral("three")));  // id 3
    InsertApp(3, QStringLiteral("z.apk"), QStringLiteral("Zebra"), QStringLiteral("com.z"));
    InsertApp(0, QStringLiteral("loose.apk"), QStringLiteral("Loose"), QStringLiteral("com.loose"));
    InsertApp(3, QStringLiteral("b.apk"), QStringLiteral("Bee"), QStringLiteral("com.b"));
    InsertApp(1, QStringLiteral("c.apk"), QStringLiteral("Cat"), QStringLiteral("com.c"));
    InsertApp(3, QStringLiteral("a.apk"), QStringLiteral("ant"), QStringLiteral("com.a"));  // lower case after upper

    // The full list orders by group id, then by app name byte-wise within a group, so in group 3
    // "Bee" and "Zebra" come before "ant".
    const QStringList all = {"loose.apk", "c.apk", "b.apk", "z.apk", "a.apk"};
    // "0", empty, blank and " 0 " all mean every group; other ids are trimmed; "3 OR 1=1" matches
    // no group.
    const QList<QPair<QString, QStringList>> cases = {
        {QStringLiteral("0"), all},
        {QString(), all},
        {QStringLiteral("   "), all},
        {QStringLiteral(" 0 "), all},
        {QStringLiteral("3"), {"b.apk", "z.apk", "a.apk"}},
        {QStringLiteral(" 3 "), {"b.apk", "z.apk", "a.apk"}},
        {QStringLiteral("1"), {"c.apk"}},
        {QStringLiteral("2"), {}},
        {QStringLiteral("3 OR 1=1"), {}},
    };
    for (const auto& [group, expected] : cases)
        EXPECT_EQ(ApkNames(GetLibraryAppList(group)), expected) << "'" << group.toStdString() << "'";

    // Each entry joins the group's id and name with the app's texts and carries a non-empty AppId.
    const QList<TApkInfo> three = GetLibraryAppList(QStringLiteral("3"));
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].GroupId, QStringLiteral("3"));
    EXPECT_EQ(three[0].GroupName, QStringLiteral("three"));
    EXPECT_EQ(three[0].AppInfo.AppName, QStringLiteral("Bee"));
    EXPECT_EQ(three[0].AppInfo.PackageName, QStringLiteral("com.b"));
    EXPECT_EQ(three[0].AppInfo.Version, QStringLiteral("1.0"));
    EXPECT_FALSE(three[0].AppId.isEmpty());

    // An app whose group is gone is still listed, without group name.
    ASSERT_TRUE(DeleteGroup(QStringLiteral("1")));
    // After group 1 is deleted, c.apk is still listed with GroupId "1" and an empty GroupName; the
    // group-0 app has no name either.
    const QList<TApkInfo> list = GetLibraryAppList(QStringLiteral("0"));
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[1].ApkName, QStringLiteral("c.apk"));
    EXPECT_EQ(list[1].GroupId, QStringLiteral("1"));
    EXPECT_EQ(list[1].GroupName, QString());
    EXPECT_EQ(list[0].GroupName, QString());  // group 0
}

// Both com.same rows match; the one inserted later, id 2, is the one returned.
TEST_F(AppBusinessTest, AppByPackageTakesTheLastRow)
{
    InsertApp(0, QStringLiteral("first.apk"), QStringLiteral("First"), QStringLiteral("com.same"), QStringLiteral("1"));
    InsertApp(2, QStringLiteral("second.apk"), QStringLiteral("Second"), QStringLiteral("com.same"),
              QStringLiteral("2"));
    InsertApp(0, QStringLiteral("other.apk"), QStringLiteral("Other"), QStringLiteral("com.other"));

    TApkInfo info;
    // A value set beforehand shows the lookup overwrites every field, leaving the group fields
    // empty.
    info.GroupName = QStringLiteral("stale");
    GetAppByPackage(QStringLiteral("com.same"), info);
    EXPECT_EQ(info.ApkName, QStringLiteral("second.apk"));
    EXPECT_EQ(info.AppId, QStringLiteral("2"));
    EXPECT_EQ(info.AppInfo.AppName, QStringLiteral("Second"));
    EXPECT_EQ(info.AppInfo.PackageName, QStringLiteral("com.same"));
    EXPECT_EQ(info.AppInfo.Version, QStringLiteral("2"));
    // Empty although the row's group_id is 2: this lookup fills no group fields.
    EXPECT_EQ(info.GroupId, QString());
    EXPECT_EQ(info.GroupName, QString());

    // A missing package clears what the earlier call filled in.
    GetAppByPackage(QStringLiteral("com.missing"), info);
    EXPECT_EQ(info.AppId, QString());
    EXPECT_EQ(info.ApkName, QString());
    EXPECT_EQ(info.AppInfo.PackageName, QString());
    // The quoted input is bound as a value and matches no package.
    EXPECT_EQ(GetAppByPackage(QStringLiteral("com.other' OR '1'='1")).AppId, QString());
}

TEST_F(AppBusinessTest, MovingAndDeletingApps)
{
    InsertApp(1, QStringLiteral("a.apk"), QStringLiteral("A"), QStringLiteral("com.a"));
    InsertApp(1, QStringLiteral("b.apk"), QStringLiteral("B"), QStringLiteral("com.b"));
    InsertApp(2, QStringLiteral("c.apk"), QStringLiteral("C"), QStringLiteral("com.c"));

    // An empty app id or a blank group id is refused.
    EXPECT_FALSE(UpdateAppGroup(QString(), QStringLiteral("2")));
    EXPECT_FALSE(UpdateAppGroup(QStringLiteral("1"), QStringLiteral(" ")));
    EXPECT_TRUE(UpdateAppGroup(QStringLiteral("1"), QStringLiteral("2")));
    // The group id is stored as an integer, as the list's order needs.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT typeof(group_id) FROM srs_app WHERE id = 1")), QStringLiteral("integer"));
    EXPECT_EQ(ApkNames(GetLibraryAppList(QStringLiteral("2"))), QStringList({"a.apk", "c.apk"}));

    EXPECT_FALSE(DeleteApp(QString()));
    // An id with no row still returns true.
    EXPECT_TRUE(DeleteApp(QStringLiteral("42")));
    EXPECT_TRUE(DeleteApp(QStringLiteral("3")));
    // b.apk in group 1 comes before a.apk, now in group 2.
    EXPECT_EQ(ApkNames(GetLibraryAppList(QString())), QStringList({"b.apk", "a.apk"}));

    // A blank group id is refused; group 2 now holds only a.apk, as c.apk was deleted at 978.
    EXPECT_FALSE(DeleteGroupApps(QStringLiteral("  ")));
    EXPECT_TRUE(DeleteGroupApps(QStringLiteral("2")));
    EXPECT_EQ(ApkNames(GetLibraryAppList(QString())), QStringList({"b.apk"}));
}

// A blank APK name returns false before any file work, and no row is added.
TEST_F(AppBusinessTest, AddAppRefusesBlankNamesBeforeAnyWork)
{
    EXPECT_FALSE(AddApp(QStringLiteral("1"), QStringLiteral("  "), m_TempDir.path() + QLatin1Char('/')));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app")), 0);
}

TEST_F(AppBusinessTest, FileLibrary)
{
    const QList<QPair<QString, QString>> files = {
        {QStringLiteral("movie.MP4"), QStringLiteral("1.50M")},
        {QStringLiteral("Notes.txt"), QStringLiteral("12B")},
        {QStringLiteral("folder"), QStringLiteral("0")},
        {QString::fromUtf8("报告.pdf"), QStringLiteral("3.00K")},
        {QStringLiteral("Bob's.tar.gz"), QStringLiteral("1B")},
    };
    for (const auto& [name, size] : files)
        EXPECT_TRUE(AddFileRecord(name, size)) << name.toStdString();
    // The same name again fails on the UNIQUE column; a blank name or an empty size is refused.
    EXPECT_FALSE(AddFileRecord(QStringLiteral("folder"), QStringLiteral("0")));  // UNIQUE
    EXPECT_FALSE(AddFileRecord(QStringLiteral(" "), QStringLiteral("0")));
    EXPECT_FALSE(AddFileRecord(QStringLiteral("x.txt"), QString()));

    const QList<TFileInfo> list = GetFileList();
    QStringList names;
    for (const TFileInfo& f : list)
        names << f.FileName;
    // Sorted byte-wise by name: "B" < "N" < "f" < "m", with the UTF-8 name last.
    EXPECT_EQ(names, QStringList({"Bob's.tar.gz", "Notes.txt", "folder", "movie.MP4", QString::fromUtf8("报告.pdf")}));
    ASSERT_EQ(list.size(), 5);
    // The type comes from the last extension, ".gz" for "Bob's.tar.gz"; upper-case "MP4" still
    // gives rtVideo, and the extension-less "folder" row is rtFolder.
    EXPECT_EQ(list[0].ResType, GetResType(QStringLiteral(".gz")));
    EXPECT_EQ(list[1].ResType, rtTxt);
    EXPECT_EQ(list[2].ResType, rtFolder);
    EXPECT_EQ(list[2].FileSize, QStringLiteral("0"));
    EXPECT_EQ(list[3].ResType, rtVideo);
    EXPECT_EQ(list[3].FileSize, QStringLiteral("1.50M"));
    EXPECT_EQ(list[4].ResType, rtPdf);

    EXPECT_FALSE(DeleteFileRecord(QString()));
    // Rows are deleted by the FileId the list returns.
    EXPECT_TRUE(DeleteFileRecord(list[2].FileId));
    EXPECT_EQ(GetFileList().size(), 4);
}

TEST_F(AppBusinessTest, DeviceNumbersFollowTheTable)
{
    // First save inserts, the next one updates the same row.
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("R52N"), QStringLiteral("3")));
    // The dictionary follows every successful save, keeping the text as given: "007" stays "007"
    // while the table stores the integer 7.
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("R52N")), QStringLiteral("3"));
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("R52N"), QStringLiteral("007")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 1);
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("R52N")), QStringLiteral("007"));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT device_no FROM srs_device_config WHERE deviceid = 'R52N'")),
              QStringLiteral("7"));
    // Serials compare exactly; two tablets may share a number.
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("r52n"), QStringLiteral("7")));
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("emulator-5554's"), QStringLiteral("12")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 3);

    // A number that is no whole number changes nothing.
    for (const char* bad : {"", "  ", "abc", "1.5", "7; DELETE FROM srs_device_config"})
        EXPECT_FALSE(SaveDeviceNumber(QStringLiteral("R52N"), QString::fromUtf8(bad))) << bad;
    // None of the refused saves touched the entry.
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("R52N")), QStringLiteral("007"));

    // At start-up the dictionary is filled from the table: the stored integer.
    g_DeviceNumbers.Clear();
    // Reloading takes the stored integers, so "007" comes back as "7".
    EXPECT_TRUE(LoadDeviceNumbers());
    EXPECT_EQ(g_DeviceNumbers.Count(), 3);
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("R52N")), QStringLiteral("7"));
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("r52n")), QStringLiteral("7"));
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("emulator-5554's")), QStringLiteral("12"));

    // One tablet's number goes, row and entry; the others keep theirs and their order;
    // the next save inserts again.
    EXPECT_TRUE(DeleteDeviceNumber(QStringLiteral("r52n")));
    // A serial never numbered still deletes with true.
    EXPECT_TRUE(DeleteDeviceNumber(QStringLiteral("never-numbered")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 2);
    ASSERT_EQ(g_DeviceNumbers.Count(), 2);
    // The remaining entries keep their order: the emulator serial stays after R52N.
    EXPECT_EQ(g_DeviceNumbers.Entries()[1].DeviceId, QStringLiteral("emulator-5554's"));
    EXPECT_FALSE(g_DeviceNumbers.Contains(QStringLiteral("r52n")));
    // With its row gone, saving "r52n" inserts again, giving three rows.
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("r52n"), QStringLiteral("8")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 3);

    // Clearing empties both the table and the dictionary.
    EXPECT_TRUE(ClearDeviceNumbers());
    EXPECT_EQ(g_DeviceNumbers.Count(), 0);
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 0);
    EXPECT_TRUE(SaveDeviceNumber(QStringLiteral("R52N"), QStringLiteral("1")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_device_config")), 1);
}

TEST_F(AppBusinessTest, FailedDeviceNumberStatementLeavesTheDictionary)
{
    // The table holds a serial the dictionary does not know: the insert fails (UNIQUE)
    // and the dictionary stays as it was.
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_device_config (deviceid, device_no) VALUES ('S1', 4)")));
    // The insert fails on the UNIQUE serial, so the dictionary gets no "S1" entry and the table
    // keeps 4.
    EXPECT_FALSE(SaveDeviceNumber(QStringLiteral("S1"), QStringLiteral("5")));
    EXPECT_FALSE(g_DeviceNumbers.Contains(QStringLiteral("S1")));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT device_no FROM srs_device_config")), QStringLiteral("4"));

    // Without a database nothing changes either, and nothing is loaded.
    g_DeviceNumbers.Set({QStringLiteral("S2"), QStringLiteral("9")});
    g_Db.DisconnectDb();
    EXPECT_FALSE(SaveDeviceNumber(QStringLiteral("S2"), QStringLiteral("10")));
    EXPECT_FALSE(ClearDeviceNumbers());
    EXPECT_EQ(g_DeviceNumbers.NumberText(QStringLiteral("S2")), QStringLiteral("9"));
    g_DeviceNumbers.Clear();
    // Loading fails without a database, and the dictionary stays empty.
    EXPECT_FALSE(LoadDeviceNumbers());
    EXPECT_EQ(g_DeviceNumbers.Count(), 0);
}

// The group added first exists, yet after DisconnectDb every read comes back empty and every write
// returns false.
TEST_F(AppBusinessTest, WithoutDatabaseEverythingComesBackEmpty)
{
    ASSERT_TRUE(AddGroup(QStringLiteral("g")));
    g_Db.DisconnectDb();
    EXPECT_EQ(GetSysConfig(QStringLiteral("1")), QString());
    EXPECT_FALSE(CheckPassword(QStringLiteral("416203")));
    EXPECT_FALSE(ModifyPassword(QStringLiteral("416203"), QStringLiteral("x")));
    EXPECT_FALSE(AddGroup(QStringLiteral("h")));
    EXPECT_TRUE(GetGroupList().isEmpty());
    EXPECT_TRUE(GetLibraryAppList(QString()).isEmpty());
    EXPECT_TRUE(GetFileList().isEmpty());
    EXPECT_EQ(GetAppByPackage(QStringLiteral("com.a")).AppId, QString());
}

// ToolPath looks in the tools folder first, then on PATH, and otherwise returns the bare name.
TEST(ToolPathTest, ToolsFolderFirstThenPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tools = dir.path() + QLatin1Char('/');
    const QString own = tools + QStringLiteral("aapt");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the file's existence and permissions matter to the lookup; the script line is never
        // run.
        f.write("#!/bin/sh\n");
    }
    // Made readable, writable and executable by its owner before the lookup.
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    SetToolsDir(tools);
    EXPECT_EQ(GetToolsDir(), tools);
    EXPECT_EQ(ToolPath(QStringLiteral("aapt")), own);
    // Not in the tools folder: the one on PATH.
    EXPECT_TRUE(ToolPath(QStringLiteral("7z")).endsWith(QStringLiteral("/7z")));
    EXPECT_NE(ToolPath(QStringLiteral("7z")), tools + QStringLiteral("7z"));
    // Unknown everywhere: the bare name (starting it then fails quietly).
    EXPECT_EQ(ToolPath(QStringLiteral("no-such-tool-here")), QStringLiteral("no-such-tool-here"));
    SetToolsDir(QString());
    // With the tools folder cleared, the copy in the temporary folder is no longer chosen.
    EXPECT_NE(ToolPath(QStringLiteral("aapt")), own);
}
