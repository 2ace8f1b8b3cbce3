#pragma once
// A private copy of the delivered database for each test, connected through g_Db.
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct sqlite3;

// Copies the delivered database into a temporary folder and connects g_Db to the copy;
// disconnects and empties g_DeviceNumbers afterwards.
class DeliveredDbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One value of a query run on a separate connection (NULL reads as "<null>").
    QString RawValue(const QString& sql) const;
    // Number of rows of a table, read on a separate connection.
    int RawCount(const QString& table) const;

    QTemporaryDir m_TempDir;
    QString m_strDbFile;
};
