#pragma once
// The one gateway to the program's SQLite database (data/data.db beside the program).
// Every statement and query runs under one recursive lock; every change runs in a
// transaction of its own; errors come back as "no table" or false, never as
// exceptions (UpdateBlob and Backup, which have no caller in the program, throw).
// Values reach SQLite as bound parameters, text as UTF-8.
#include <QByteArray>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
class QIODevice;

// A complete in-memory copy of one query's result. The statement is finalised
// before the caller gets the table, so no statement stays open while the rows
// are walked.
class TDbTable
{
public:
    // Kind of a column, fixed by its declared type (or, for an expression, by the
    // storage class of its value in the first row).
    enum TFieldKind { fkInteger, fkFloat, fkBlob, fkText, fkNull };

    int RowCount() const { return int(m_Rows.size()); }
    int ColCount() const { return int(m_ColNames.size()); }

    // Row cursor: starts on the first row.
    void First() { m_nRow = 0; }
    void Next() { ++m_nRow; }
    bool Eof() const { return m_nRow >= RowCount(); }
    int Row() const { return m_nRow; }

    // Index of a column by name, case ignored; -1 when the result has no such column
    // (a result without rows has no columns at all).
    int FieldIndex(const QString& name) const;
    TFieldKind FieldKind(int col) const;
    bool FieldIsNull(int col) const;

    // Values of the current row. NULL reads as empty text / 0 / empty bytes; so does a
    // column index out of range or a cursor past the last row.
    QString FieldAsString(int col) const;
    qint64 FieldAsInt64(int col) const;
    double FieldAsDouble(int col) const;
    QByteArray FieldAsBlob(int col) const;

    // The same by column name.
    QString FieldAsString(const QString& name) const { return FieldAsString(FieldIndex(name)); }
    qint64 FieldAsInt64(const QString& name) const { return FieldAsInt64(FieldIndex(name)); }

private:
    friend class TDb;
    const QVariant* Cell(int col) const;

    QStringList m_ColNames;  // upper-cased
    QList<TFieldKind> m_ColKinds;
    QList<QList<QVariant>> m_Rows;  // an invalid QVariant is NULL
    int m_nRow = 0;
};

// Raised only by UpdateBlob and Backup.
class TDbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TDb
{
public:
    // How long a statement waits for a lock held by another connection or process
    // before it fails as busy.
    static constexpr int kBusyTimeoutMs = 500;

    TDb() = default;
    ~TDb();
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;

    // Opens an existing database file for reading and writing. Never creates a file:
    // a missing file, or one that is no SQLite database, gives false and no connection.
    // A file that can only be read (the file or its folder write-protected, a read-only
    // file system) is connected all the same and IsReadOnly() tells it.
    bool ConnectDb(const QString& strDbFile);
    // Why the last ConnectDb failed, in SQLite's words where it answered ("file is not a
    // database", "unable to open database file"); empty after a success.
    QString ConnectError() const;
    // Rolls back an open transaction and closes the connection.
    void DisconnectDb();
    bool IsConnected() const;
    QString DbFileName() const;
    // Connected, but no change can be stored: found at connection by a write that is
    // rolled back at once. (A database locked by another program at that moment counts
    // as writable.)
    bool IsReadOnly() const;

    // SQLite's primary result code of the calling thread's last failed statement or
    // query (SQLITE_BUSY, SQLITE_READONLY, SQLITE_CONSTRAINT, ...), 0 after a success;
    // with its message. Per thread, so a worker's failure is not overwritten by the
    // user-interface thread's next query.
    static int LastErrorCode();
    static QString LastErrorText();

    // Runs a query (the first statement of sSql) with the values bound to its '?'
    // parameters in order and returns a full copy of its result; none on any error
    // (empty text, no connection, bad SQL, busy database). A query without rows gives a
    // table with 0 rows.
    std::unique_ptr<TDbTable> OpenQuery(const QString& sSql, const QVariantList& params = {});
    // Releases a table; always true.
    bool CloseQuery(std::unique_ptr<TDbTable>& table);

    // Runs the first statement of sSql with bound values inside a transaction of its
    // own. True when the statement completed (also when it changed no row); on any
    // error the transaction is rolled back, the SQL text goes to the trace and the
    // result is false.
    bool ExecSQL(const QString& sSql, const QVariantList& params = {});

    // Row id of the last successful INSERT on this connection; 0 without a result.
    qint64 GetLastInsertRowid();

    // Script runner: in one transaction, every trimmed line that ends in ';' is one
    // statement; other lines are skipped. False (rolled back, script to the trace) on
    // the first error.
    bool ExecMultSQL(const QString& sSql);

    // Binds BlobData to the single '?' of sSql and runs it. Throws TDbError.
    void UpdateBlob(const QString& sSql, const QByteArray& BlobData);
    // The same with the whole content of a stream, read from its start.
    void UpdateBlob(const QString& sSql, QIODevice* BlobData);

    // Online copy of this database ("main") into the target connection's "main", all
    // pages in one step. Returns SQLite's result code; throws TDbError when the backup
    // cannot start.
    int Backup(sqlite3* TargetDb);

    // The statement lock, for a caller that must run several statements as one step.
    void Lock() { CSOperationDB.lock(); }
    void Unlock() { CSOperationDB.unlock(); }

private:
    bool RunStatement(const QByteArray& sql, const QVariantList& params);
    // Runs the statements in a transaction of their own under the statement lock:
    // committed when they succeed, else rolled back with sSql to the trace.
    // False for an empty sSql or without a connection.
    bool RunInTransaction(const QString& sSql, const std::function<bool()>& statements);
    bool BeginTransaction();
    bool Commit();
    void Rollback();
    bool ProbeReadOnly();

    bool bInited = false;
    QString sDbFileName;
    mutable QRecursiveMutex CSOperationDB;
    sqlite3* slDatabase = nullptr;
    bool m_bInTransaction = false;
    bool m_bReadOnly = false;
    QString m_ConnectError;
};

// Holds the statement lock for a scope.
class TDbLocker
{
public:
    explicit TDbLocker(TDb& db) : m_Db(db) { m_Db.Lock(); }
    ~TDbLocker() { m_Db.Unlock(); }
    TDbLocker(const TDbLocker&) = delete;
    TDbLocker& operator=(const TDbLocker&) = delete;

private:
    TDb& m_Db;
};

// The program's one database gateway.
extern TDb g_Db;
