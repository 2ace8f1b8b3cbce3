/*
 * Gives each test its own writable copy of the delivered database, connects the shared g_Db to it
 * and clears g_DeviceNumbers before and after, so no test sees another's rows or numbers. RawValue
 * and RawCount read the same file through a second, read-only SQLite connection, so checks see
 * what reached the file rather than g_Db's own view.
 */
#include "DataTestSupport.h"

#include "data/DbMain.h"
#include "usb/DeviceNumbers.h"
#include "TestSupport.h"

#include <QFile>

#include <sqlite3.h>

void DeliveredDbTest::SetUp()
{
    ASSERT_TRUE(m_TempDir.isValid());
    m_strDbFile = m_TempDir.filePath(QStringLiteral("data.db"));
    const QString delivered = testsupport::DeliveredDbFile();
    ASSERT_TRUE(QFile::copy(delivered, m_strDbFile)) << "the build delivers " << delivered.toStdString();
    // Makes the copy owner-writable whatever permissions it arrived with, so ConnectDb does not
    // meet a read-only file.
    QFile::setPermissions(m_strDbFile, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(g_Db.ConnectDb(m_strDbFile));
    g_DeviceNumbers.Clear();
}

void DeliveredDbTest::TearDown()
{
    g_Db.DisconnectDb();
    g_DeviceNumbers.Clear();
}

QString DeliveredDbTest::RawValue(const QString& sql) const
{
    sqlite3* db = nullptr;
    QString result = QStringLiteral("<error>");
    if (sqlite3_open_v2(m_strDbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                             ? QStringLiteral("<null>")
                             : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            } else if (rc == SQLITE_DONE) {
                result = QStringLiteral("<none>");
            }
        }
        sqlite3_finalize(stmt);
    }
    // Runs even when open failed, because sqlite3_open_v2 can still hand back a handle.
    sqlite3_close(db);
    return result;
}

int DeliveredDbTest::RawCount(const QString& table) const
{
    bool ok = false;
    const int n = RawValue(QStringLiteral("SELECT count(*) FROM ") + table).toInt(&ok);
    // Sentinels such as "<error>" for a missing table give -1, never a count of 0.
    return ok ? n : -1;
}
