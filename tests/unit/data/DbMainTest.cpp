// TDb against real SQLite files: copies of the delivered database and scratch tables.
#include "DataTestSupport.h"

#include "DatabaseLock.h"
#include "data/DbMain.h"
#include "FileSystemFaults.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Fixture for TDb tests that need the delivered database; all setup and teardown come from
// DeliveredDbTest.
class DbMainTest : public DeliveredDbTest
{
};

// Gives an empty array when the file cannot be opened. Tests compare these bytes before and after
// to prove a call left a file untouched.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Uses a local TDb, not g_Db. ConnectDb must fail, without creating or changing anything, for a
// missing path, a file that is not SQLite, a folder and an empty string. DbFileName still reports
// the requested path after a failure.
TEST(DbConnectTest, NeverCreatesADatabaseAndRefusesFilesThatAreNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDb db;

    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_FALSE(db.ConnectDb(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(db.IsConnected());
    EXPECT_EQ(db.DbFileName(), missing);

    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Readable text, not a SQLite header, so only the content marks this file as no database.
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(db.ConnectDb(text));
    EXPECT_EQ(FileBytes(text), QByteArray(4096, 'x'));

    EXPECT_FALSE(db.ConnectDb(dir.path()));
    EXPECT_FALSE(db.ConnectDb(QString()));

    // Without a connection every call fails quietly.
    EXPECT_EQ(db.OpenQuery(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_FALSE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    EXPECT_FALSE(db.ExecMultSQL(QStringLiteral("CREATE TABLE t (a);")));
    EXPECT_EQ(db.GetLastInsertRowid(), 0);
    // UpdateBlob is the one call here that reports failure by throwing TDbError instead of
    // returning false or null.
    EXPECT_THROW(db.UpdateBlob(QStringLiteral("UPDATE t SET a = ?"), QByteArray("x")), TDbError);
}

// OpenQuery reads every row into the table and finalises the statement before returning.
TEST_F(DbMainTest, QueryResultsAreCompleteCopies)
{
    auto none = g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_app"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->RowCount(), 0);
    EXPECT_TRUE(none->Eof());
    // With no rows the table has no column names either, so even "id" is not found.
    EXPECT_EQ(none->FieldIndex(QStringLiteral("id")), -1);  // no rows, no columns
    EXPECT_EQ(none->FieldAsString(0), QString());

    auto config = g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_config ORDER BY cfg_type"));
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->RowCount(), 2);
    // The statement is finalised already: the database accepts a change meanwhile.
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("UPDATE srs_config SET cfg_value = '5' WHERE cfg_type = 2")));
    config->Next();
    // ORDER BY cfg_type puts cfg_type 2 in the second row. One Next reaches it, and it still reads
    // "100" rather than the "5" just written.
    EXPECT_EQ(config->FieldAsString(QStringLiteral("cfg_value")), QStringLiteral("100"));
    config->Next();
    EXPECT_TRUE(config->Eof());
    // CloseQuery takes the pointer by reference and sets it to null.
    EXPECT_TRUE(g_Db.CloseQuery(config));
    EXPECT_EQ(config, nullptr);
}

TEST_F(DbMainTest, BadQueriesGiveNoTable)
{
    // Each case must give nullptr: empty or blank SQL, a syntax error, a missing table, a comment
    // with no statement, and a mismatch between ? parameters and values in either direction.
    const QList<QPair<QString, QVariantList>> cases = {
        {QString(), {}},
        {QStringLiteral("SELEC * FROM srs_config"), {}},
        {QStringLiteral("SELECT * FROM no_such_table"), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("-- only a comment"), {}},
        {QStringLiteral("SELECT * FROM srs_config WHERE cfg_type = ?"), {}},  // parameter without value
        {QStringLiteral("SELECT * FROM srs_config"), {QVariant(1)}},          // value without parameter
    };
    for (const auto& [sql, params] : cases)
        EXPECT_EQ(g_Db.OpenQuery(sql, params), nullptr) << sql.toStdString();
}

TEST_F(DbMainTest, ColumnNamesIgnoreCase)
{
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT cfg_type AS Id, cfg_value FROM srs_config WHERE cfg_type = 2"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->RowCount(), 1);
    for (const char* name : {"id", "ID", "Id", "iD"})
        EXPECT_EQ(table->FieldIndex(QString::fromLatin1(name)), 0) << name;
    EXPECT_EQ(table->FieldIndex(QStringLiteral("CFG_VALUE")), 1);
    // The alias replaces the source name, so cfg_type is no longer a column of the result.
    EXPECT_EQ(table->FieldIndex(QStringLiteral("cfg_type")), -1);
    EXPECT_EQ(table->FieldAsInt64(QStringLiteral("ID")), 2);
    EXPECT_EQ(table->FieldAsString(QStringLiteral("nothing")), QString());
}

// Declared types decide the kind: INTEGER and BOOLEAN give integer, REAL and NUMERIC float, BLOB
// blob, VARCHAR and TEXT text. An expression has no declared type and takes the storage class of
// its first row. A bare NULL column gives fkNull.
TEST_F(DbMainTest, KindsFollowDeclaredTypesAndNullReadsAsEmpty)
{
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral(
        "CREATE TABLE kinds (i INTEGER, b BOOLEAN, r REAL, n NUMERIC, blob BLOB, t VARCHAR (20), x TEXT)")));
    ASSERT_TRUE(g_Db.ExecSQL(
        QStringLiteral("INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {qint64(1) << 40, true, 2.5, 7, QByteArray("\x00\x01\xff", 3), QStringLiteral("42"), QStringLiteral("text")}));
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO kinds VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)")));

    auto table = g_Db.OpenQuery(QStringLiteral("SELECT *, i + 1 AS expr, NULL AS empty FROM kinds ORDER BY rowid"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->RowCount(), 2);
    const auto col = [&](const char* name) { return table->FieldIndex(QString::fromLatin1(name)); };

    EXPECT_EQ(table->FieldKind(col("i")), TDbTable::fkInteger);
    EXPECT_EQ(table->FieldKind(col("b")), TDbTable::fkInteger);
    EXPECT_EQ(table->FieldKind(col("r")), TDbTable::fkFloat);
    EXPECT_EQ(table->FieldKind(col("n")), TDbTable::fkFloat);
    EXPECT_EQ(table->FieldKind(col("blob")), TDbTable::fkBlob);
    EXPECT_EQ(table->FieldKind(col("t")), TDbTable::fkText);
    EXPECT_EQ(table->FieldKind(col("x")), TDbTable::fkText);
    EXPECT_EQ(table->FieldKind(col("expr")), TDbTable::fkInteger);  // storage class of the first row
    EXPECT_EQ(table->FieldKind(col("empty")), TDbTable::fkNull);

    EXPECT_EQ(table->FieldAsInt64(col("i")), qint64(1) << 40);
    EXPECT_EQ(table->FieldAsString(col("i")), QStringLiteral("1099511627776"));
    EXPECT_EQ(table->FieldAsInt64(col("b")), 1);
    EXPECT_DOUBLE_EQ(table->FieldAsDouble(col("r")), 2.5);
    EXPECT_EQ(table->FieldAsString(col("r")), QStringLiteral("2.5"));
    EXPECT_EQ(table->FieldAsBlob(col("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(table->FieldAsString(col("t")), QStringLiteral("42"));
    EXPECT_EQ(table->FieldAsInt64(col("t")), 42);
    // "text" does not parse as a number and reads as 0.
    EXPECT_EQ(table->FieldAsInt64(col("x")), 0);
    EXPECT_EQ(table->FieldAsInt64(col("expr")), (qint64(1) << 40) + 1);

    // The second row is all NULL. Every column, the computed one included, must report null, an
    // empty string and 0.
    table->Next();
    for (const char* name : {"i", "b", "r", "n", "blob", "t", "x", "expr", "empty"}) {
        EXPECT_TRUE(table->FieldIsNull(col(name))) << name;
        EXPECT_EQ(table->FieldAsString(col(name)), QString()) << name;
        EXPECT_EQ(table->FieldAsInt64(col(name)), 0) << name;
    }
}

TEST_F(DbMainTest, TextTravelsAsUtf8)
{
    // Mixes CJK, quotes, a Latin-1 letter and an emoji that takes four UTF-8 bytes, so every
    // encoding width is exercised. The same string is also bound as a WHERE parameter.
    const QString text = QString::fromUtf8("设备 Tom's \"tablet\" ü 😀");
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_file (filename, filesize) VALUES (?, '1K')"), {text}));
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT filename FROM srs_file WHERE filename = ?"), {text});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->RowCount(), 1);
    EXPECT_EQ(table->FieldAsString(0), text);
    // Another SQLite client sees the same characters.
    EXPECT_EQ(RawValue(QStringLiteral("SELECT hex(filename) FROM srs_file")),
              QString::fromLatin1(text.toUtf8().toHex().toUpper()));
}

// Each ExecSQL commits by itself, and another connection sees the change at once. A failed
// statement returns false and leaves the file bytes unchanged.
TEST_F(DbMainTest, StatementsCommitOnTheirOwnAndChangeNothingOnFailure)
{
    // A WHERE that matches nothing is still a success.
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("UPDATE srs_config SET cfg_value = 'x' WHERE cfg_type = 99")));
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("DELETE FROM srs_app WHERE id = 5")));

    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('Games')")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 1);  // committed, seen by another connection

    // A UNIQUE violation fails and leaves the file as it was, byte for byte.
    const QByteArray before = FileBytes(m_strDbFile);
    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('Games')")));
    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_config (cfg_type, cfg_value) VALUES (1, 'x')")));
    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app (group_id) VALUES (1)")));  // NOT NULL
    EXPECT_EQ(FileBytes(m_strDbFile), before);

    // Neither a failed statement nor a query leaves a transaction open behind it.
    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("SELECT * FROM srs_config")));
    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("UPDATE nowhere SET a = 1")));
    EXPECT_FALSE(g_Db.ExecSQL(QString()));
    // This insert must commit and show as 2 rows elsewhere. That only happens if none of the
    // failures above left a transaction open.
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('Tools')")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 2);
}

TEST_F(DbMainTest, OnlyTheFirstStatementRuns)
{
    // Only the text up to the first statement's end is run. The rest is dropped and the call still
    // returns true.
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('one'); "
                                            "INSERT INTO srs_app_group (group_name) VALUES ('two')")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 1);
    EXPECT_EQ(RawValue(QStringLiteral("SELECT group_name FROM srs_app_group")), QStringLiteral("one"));

    // A value can never become a second statement.
    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES (?)"),
                             {QStringLiteral("x'); DELETE FROM srs_config; --")}));
    EXPECT_EQ(RawCount(QStringLiteral("srs_config")), 2);
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 2);
}

TEST_F(DbMainTest, LastInsertRowid)
{
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_file (filename, filesize) VALUES ('a', '1B')")));
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_file (filename, filesize) VALUES ('b', '1B')")));
    // srs_file starts empty here, so the second insert gets rowid 2.
    EXPECT_EQ(g_Db.GetLastInsertRowid(), 2);
}

TEST_F(DbMainTest, ScriptRunsLinesEndingInSemicolonAsOneTransaction)
{
    // Split on CR and LF, then trimmed. 'a' and 'b' end in ';' and run. The 'skipped' line lacks
    // ';' and is dropped, not joined to the next line; joined, it would be a syntax error that
    // undoes everything. 'c' runs, giving "a,b,c".
    const QString script = QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('a');\r\n"
                                          "   INSERT INTO srs_app_group (group_name) VALUES ('b');   \n"
                                          "INSERT INTO srs_app_group (group_name) VALUES ('skipped')\r"
                                          "\n"
                                          "INSERT INTO srs_app_group (group_name) VALUES ('c');");
    EXPECT_TRUE(g_Db.ExecMultSQL(script));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT group_concat(group_name, ',') FROM "
                                      "(SELECT group_name FROM srs_app_group ORDER BY id)")),
              QStringLiteral("a,b,c"));

    // The first failing line undoes the lines before it.
    EXPECT_FALSE(g_Db.ExecMultSQL(QStringLiteral("INSERT INTO srs_app_group (group_name) VALUES ('d');\n"
                                                 "INSERT INTO srs_app_group (group_name) VALUES ('a');\n")));
    EXPECT_EQ(RawCount(QStringLiteral("srs_app_group")), 3);
    // An empty script is a failure, not an empty success.
    EXPECT_FALSE(g_Db.ExecMultSQL(QString()));
}

TEST_F(DbMainTest, BlobsAndBackup)
{
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("CREATE TABLE pictures (id INTEGER PRIMARY KEY, data BLOB)")));
    ASSERT_TRUE(g_Db.ExecSQL(QStringLiteral("INSERT INTO pictures (id) VALUES (1)")));

    // Ten bytes with zeros at the end, so the stored length shows whether any were cut off.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x00", 10);
    QBuffer stream;
    stream.setData(bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(4);  // read from the start whatever the position
    g_Db.UpdateBlob(QStringLiteral("UPDATE pictures SET data = ? WHERE id = 1"), &stream);
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT data FROM pictures"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->FieldAsBlob(0), bytes);

    try {
        // An UPDATE without a ? is refused with this exact message.
        g_Db.UpdateBlob(QStringLiteral("UPDATE pictures SET data = x'00'"), bytes);
        ADD_FAILURE() << "no exception";
    } catch (const TDbError& e) {
        EXPECT_STREQ(e.what(), "SQL must include a ? parameter");
    }
    // A statement that cannot be prepared throws as well.
    EXPECT_THROW(g_Db.UpdateBlob(QStringLiteral("UPDATE nowhere SET data = ?"), bytes), TDbError);

    // Backup copies the whole connected database into an empty in-memory one. The blob must arrive
    // at its full 10 bytes.
    sqlite3* target = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &target), SQLITE_OK);
    EXPECT_EQ(g_Db.Backup(target), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(target, "SELECT length(data) FROM pictures", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), bytes.size());
    sqlite3_finalize(stmt);
    sqlite3_close(target);

    try {
        // A null target fails at backup setup and throws.
        g_Db.Backup(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const TDbError& e) {
        EXPECT_STREQ(e.what(), "Could not initialize backup");
    }
}

// Another program holding the database: statements fail after the short busy wait,
// and work again once it lets go.
TEST_F(DbMainTest, DatabaseLockedByAnotherProcess)
{
    testsupport::TDatabaseLock lock(m_strDbFile);
    ASSERT_TRUE(lock.Ok()) << "sqlite3 shell";

    EXPECT_FALSE(g_Db.ExecSQL(QStringLiteral("UPDATE srs_config SET cfg_value = '7' WHERE cfg_type = 2")));
    // LastErrorCode is static and keeps the code of the last failed call. Here the lock makes it
    // SQLITE_BUSY.
    EXPECT_EQ(TDb::LastErrorCode(), SQLITE_BUSY) << TDb::LastErrorText().toStdString();
    EXPECT_EQ(g_Db.OpenQuery(QStringLiteral("SELECT * FROM srs_config")), nullptr);
    EXPECT_EQ(TDb::LastErrorCode(), SQLITE_BUSY);

    lock.Release();

    EXPECT_TRUE(g_Db.ExecSQL(QStringLiteral("UPDATE srs_config SET cfg_value = '7' WHERE cfg_type = 2")));
    // A successful call resets LastErrorCode to SQLITE_OK.
    EXPECT_EQ(TDb::LastErrorCode(), SQLITE_OK);
    EXPECT_EQ(RawValue(QStringLiteral("SELECT cfg_value FROM srs_config WHERE cfg_type = 2")), QStringLiteral("7"));
}

// A database that can only be read is found when it is connected, not by the first
// change that fails; reading it works as usual.
TEST(DbReadOnlyTest, ADatabaseThatCanOnlyBeReadIsFoundAtConnection)
{
    // Three ways a database ends up read-only: the file, its folder, or the whole file system.
    enum TWhat { wFile, wFolder, wMount };
    const struct
    {
        const char* Name;
        TWhat What;
    } cases[] = {
        {"file write-protected", wFile}, {"folder write-protected", wFolder}, {"read-only file system", wMount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(folder));
        std::unique_ptr<testsupport::TSmallDisk> disk;
        if (c.What == wMount) {
            // A 4 MiB (4 << 20 bytes) file system mounted on the folder. When it cannot be made
            // here, the case is reported and skipped, not failed.
            disk = std::make_unique<testsupport::TSmallDisk>(folder, 4 << 20);
            if (!disk->Ok()) {
                std::cout << "[ SKIPPED  ] " << c.Name << ": " << disk->Why().toStdString() << std::endl;
                continue;
            }
        }
        const QString file = folder + QStringLiteral("/data.db");
        ASSERT_TRUE(QFile::copy(testsupport::DeliveredDbFile(), file));
        // Owner-writable, so the first connection below finds a writable file whatever the
        // delivered file's permissions.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = FileBytes(file);

        // Writable: the probe changes nothing.
        {
            TDb db;
            ASSERT_TRUE(db.ConnectDb(file));
            EXPECT_FALSE(db.IsReadOnly());
        }
        EXPECT_EQ(FileBytes(file), before);

        std::unique_ptr<testsupport::TReadOnlyPath> lock;
        if (c.What == wMount) {
            ASSERT_TRUE(disk->MakeReadOnly());
        } else {
            // Protects the file itself or its folder, depending on the case. A platform that
            // cannot do this skips the case.
            lock = std::make_unique<testsupport::TReadOnlyPath>(c.What == wFile ? file : folder);
            if (!lock->Ok()) {
                std::cout << "[ SKIPPED  ] " << c.Name << ": " << lock->Why().toStdString() << std::endl;
                continue;
            }
        }
        TDb db;
        ASSERT_TRUE(db.ConnectDb(file));
        EXPECT_TRUE(db.IsReadOnly());
        auto table = db.OpenQuery(QStringLiteral("SELECT cfg_value FROM srs_config WHERE cfg_type = 2"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->FieldAsString(0), QStringLiteral("100"));
        // Reading works, but a change still fails with an error code. The file must end up byte
        // for byte as before.
        EXPECT_FALSE(db.ExecSQL(QStringLiteral("UPDATE srs_config SET cfg_value = '7' WHERE cfg_type = 2")));
        EXPECT_NE(TDb::LastErrorCode(), SQLITE_OK);
        db.DisconnectDb();
        EXPECT_EQ(FileBytes(file), before);
    }
}

// The lock serialises statements and queries from several threads on one connection.
TEST_F(DbMainTest, StatementsFromSeveralThreads)
{
    // 4 threads × 50 rows must give 200 rows in total when the lock serialises every call.
    constexpr int kThreads = 4;
    constexpr int kRows = 50;
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic_int failures = 0;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value so each thread writes its own names. failures is shared and
        // atomic.
        threads.emplace_back(QThread::create([t, &failures] {
            for (int i = 0; i < kRows; ++i) {
                if (!g_Db.ExecSQL(QStringLiteral("INSERT INTO srs_file (filename, filesize) VALUES (?, '0')"),
                                  {QStringLiteral("t%1-%2").arg(t).arg(i)}))
                    ++failures;
                auto table = g_Db.OpenQuery(QStringLiteral("SELECT count(*) AS n FROM srs_file"));
                // This thread's own i + 1 inserts have committed before its query, so the count
                // can never be lower.
                if (!table || table->FieldAsInt64(QStringLiteral("n")) < i + 1)
                    ++failures;
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(RawCount(QStringLiteral("srs_file")), kThreads * kRows);
}
