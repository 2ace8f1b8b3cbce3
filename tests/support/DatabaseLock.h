#pragma once
// Another program holding an SQLite database: the sqlite3 shell inside an exclusive
// transaction, for the object's lifetime or until Release().
#include <QProcess>
#include <QString>

namespace testsupport {

class TDatabaseLock
{
public:
    explicit TDatabaseLock(const QString& dbFile);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

    // The lock is held (the shell answered inside its transaction).
    bool Ok() const { return m_bLocked; }
    void Release();

private:
    QProcess m_Shell;
    bool m_bLocked = false;
};

}  // namespace testsupport
