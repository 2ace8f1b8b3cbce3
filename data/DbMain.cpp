/*
 * Implements the SQLite gateway TDb and TDbTable, the in-memory copy of a query result. A query is
 * compiled, bound from a QVariant list, stepped to its end and copied into a TDbTable; TStmt then
 * finalises the statement when the scope ends. Changes go through RunInTransaction, which takes
 * the recursive lock, begins a transaction, runs the statements, and then commits or rolls back.
 * Each thread keeps its own last-error record, which every statement path sets and
 * LastErrorCode/LastErrorText read. The public methods that use the connection take the lock
 * themselves, while RunStatement, BeginTransaction, Commit, Rollback and ProbeReadOnly expect
 * their caller to hold it.
 */
#include "data/DbMain.h"

#include "foundation/Log.h"

#include <QFileInfo>
#include <QIODevice>
#include <QMutexLocker>
#include <QRegularExpression>

#include <sqlite3.h>

TDb g_Db;

namespace {

// Last result of the calling thread: Code is SQLite's primary result code (0 after success), Text
// its message.
struct TLastError
{
    int Code = 0;
    QString Text;
};

TLastError& ThreadLastError()
{
    // thread_local, so each thread sees only its own failures; a new thread starts with Code 0 and
    // empty Text.
    thread_local TLastError error;
    return error;
}

void SetLastError(sqlite3* db, int rc)
{
    TLastError& error = ThreadLastError();
    // The low byte of an extended code is its primary code, e.g. SQLITE_READONLY_DBMOVED (1032) is
    // stored as SQLITE_READONLY (8).
    error.Code = rc & 0xff;
    error.Text = rc == SQLITE_OK || !db ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    // Without a connection, or when the connection gave no message, the generic text of the code
    // is used so a failure never has an empty message.
    if (rc != SQLITE_OK && error.Text.isEmpty())
        error.Text = QString::fromUtf8(sqlite3_errstr(rc));
}

// Finalises a prepared statement when the scope ends.
struct TStmt
{
    sqlite3_stmt* p = nullptr;
    ~TStmt() { sqlite3_finalize(p); }
};

// Text holding only whitespace or comments compiles to no statement, so stmt.p stays null and the
// result is false.
bool Prepare(sqlite3* db, const QByteArray& sql, TStmt& stmt)
{
    // Only the first statement of the text is compiled; the rest is ignored.
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.p, &tail) != SQLITE_OK)
        return false;
    return stmt.p != nullptr;  // a text without any statement
}

bool BindAll(sqlite3_stmt* stmt, const QVariantList& params)
{
    // The value count must equal the statement's parameter count; a missing or extra value refuses
    // the statement instead of leaving a parameter NULL.
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return false;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int n = i + 1;
        int rc;
        if (!v.isValid()) {
            rc = sqlite3_bind_null(stmt, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                // Every signed integer type and Bool is stored as a 64-bit integer; true becomes
                // 1.
                rc = sqlite3_bind_int64(stmt, n, v.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, n, qint64(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, n, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // A non-null pointer keeps an empty array a zero-length blob rather than NULL.
                rc = sqlite3_bind_blob64(stmt, n, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Any other type, including QString, is bound as its toString() text in UTF-8.
            default: {
                const QByteArray text = v.toString().toUtf8();
                // Likewise an empty text stays '' (NOT NULL columns accept it).
                rc = sqlite3_bind_text64(stmt, n, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        // Binding stops at the first failure; the caller then records the connection's error.
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Matches the declared type name exactly, case ignored; anything else, e.g. "INT", "VARCHAR(20)"
// or "DATETIME", counts as text.
TDbTable::TFieldKind KindOfDeclType(const char* declType)
{
    const QByteArray t = QByteArray(declType).toUpper();
    if (t == "INTEGER" || t == "BOOLEAN")
        return TDbTable::fkInteger;
    if (t == "NUMERIC" || t == "FLOAT" || t == "DOUBLE" || t == "REAL")
        return TDbTable::fkFloat;
    if (t == "BLOB")
        return TDbTable::fkBlob;
    return TDbTable::fkText;
}

TDbTable::TFieldKind KindOfStorage(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return TDbTable::fkInteger;
    case SQLITE_FLOAT:
        return TDbTable::fkFloat;
    case SQLITE_BLOB:
        return TDbTable::fkBlob;
    case SQLITE_TEXT:
        return TDbTable::fkText;
    default:
        return TDbTable::fkNull;
    }
}

QVariant ReadCell(sqlite3_stmt* stmt, int col, TDbTable::TFieldKind kind)
{
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL)
        return {};
    // A declared column always has a fixed kind. An fkNull kind takes each cell's own storage
    // class, so such a column can mix integers and text across rows.
    if (kind == TDbTable::fkNull)  // expression column whose first value was NULL
        kind = KindOfStorage(type);
    switch (kind) {
    case TDbTable::fkInteger:
        // SQLite converts the stored value to the requested type, so an integer column holding the
        // text "12" still reads as 12.
        return QVariant(qint64(sqlite3_column_int64(stmt, col)));
    case TDbTable::fkFloat:
        return QVariant(sqlite3_column_double(stmt, col));
    case TDbTable::fkBlob: {
        const void* data = sqlite3_column_blob(stmt, col);
        // The size is taken after fetching the data, so it describes the bytes just returned.
        const int size = sqlite3_column_bytes(stmt, col);
        return QVariant(QByteArray(static_cast<const char*>(data), size));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        // Called after sqlite3_column_text, the byte count is the length of the UTF-8 form.
        const int size = sqlite3_column_bytes(stmt, col);
        return QVariant(QString::fromUtf8(text, size));
    }
    }
}

// Whole text first, then a number with a fraction that is truncated: " 42 " gives 42, "3.9" gives
// 3, "abc" gives 0.
qint64 TextToInt64(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    return ok ? qint64(d) : 0;
}

}  // namespace

// ---- TDbTable ------------------------------------------------------------------

int TDbTable::FieldIndex(const QString& name) const
{
    // Column names are stored upper-cased, so the lookup upper-cases too; "id" and "ID" find the
    // same column.
    return int(m_ColNames.indexOf(name.toUpper()));
}

TDbTable::TFieldKind TDbTable::FieldKind(int col) const
{
    return col >= 0 && col < m_ColKinds.size() ? m_ColKinds.at(col) : fkNull;
}

// Null stands for a NULL cell (an invalid QVariant), a column out of range, or a cursor before the
// first or past the last row; the FieldAs methods turn it into their empty value.
const QVariant* TDbTable::Cell(int col) const
{
    if (m_nRow < 0 || m_nRow >= m_Rows.size())
        return nullptr;
    const auto& row = m_Rows.at(m_nRow);
    if (col < 0 || col >= row.size() || !row.at(col).isValid())
        return nullptr;
    return &row.at(col);
}

bool TDbTable::FieldIsNull(int col) const
{
    return Cell(col) == nullptr;
}

QString TDbTable::FieldAsString(int col) const
{
    const QVariant* v = Cell(col);
    if (!v)
        return {};
    switch (v->typeId()) {
    case QMetaType::LongLong:
        return QString::number(v->toLongLong());
    case QMetaType::Double:
        // Up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
        return QString::number(v->toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v->toByteArray());
    default:
        return v->toString();
    }
}

qint64 TDbTable::FieldAsInt64(int col) const
{
    const QVariant* v = Cell(col);
    if (!v)
        return 0;
    switch (v->typeId()) {
    case QMetaType::LongLong:
        return v->toLongLong();
    case QMetaType::Double:
        return qint64(v->toDouble());
    case QMetaType::QString:
        // A text cell is parsed as in TextToInt64, e.g. "7.5" gives 7; a blob gives 0.
        return TextToInt64(v->toString());
    default:
        return 0;
    }
}

double TDbTable::FieldAsDouble(int col) const
{
    const QVariant* v = Cell(col);
    if (!v)
        return 0;
    switch (v->typeId()) {
    case QMetaType::LongLong:
        return double(v->toLongLong());
    case QMetaType::Double:
        return v->toDouble();
    case QMetaType::QString:
        return v->toString().trimmed().toDouble();
    default:
        return 0;
    }
}

QByteArray TDbTable::FieldAsBlob(int col) const
{
    const QVariant* v = Cell(col);
    if (!v)
        return {};
    if (v->typeId() == QMetaType::QByteArray)
        return v->toByteArray();
    // A value that is not a blob gives its text form in UTF-8, e.g. integer 12 gives the bytes
    // "12".
    return FieldAsString(col).toUtf8();
}

// ---- TDb -------------------------------------------------------------------------

TDb::~TDb()
{
    DisconnectDb();
}

bool TDb::ConnectDb(const QString& strDbFile)
{
    QMutexLocker locker(&CSOperationDB);
    bInited = true;
    // The name is recorded before any check, so DbFileName reports the last attempted file even
    // when the connection fails.
    sDbFileName = strDbFile;
    // The recursive lock lets DisconnectDb lock again; a previous connection is closed first, so a
    // failed attempt leaves no connection at all.
    DisconnectDb();
    m_ConnectError.clear();
    if (strDbFile.isEmpty() || !QFileInfo::exists(strDbFile)) {
        m_ConnectError = QStringLiteral("no such file");
        return false;
    }
    if (!QFileInfo(strDbFile).isFile()) {
        m_ConnectError = QStringLiteral("not a file");
        return false;
    }

    // Read-write without CREATE: the program never makes a database of its own.
    sqlite3* db = nullptr;
    const QByteArray name = strDbFile.toUtf8();
    if (const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr); rc != SQLITE_OK) {
        m_ConnectError = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // sqlite3_open_v2 usually returns a handle even on failure, and it must be closed; closing
        // a null handle does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    // A short wait rides out a momentary lock by another process (a backup, a second
    // copy of the program) instead of failing the operator's action at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Opening is lazy: read the schema once so that a file that is no database
    // (or an unreadable one) is refused here.
    bool readable;
    {
        TStmt stmt;
        // count(*) always gives one row, so SQLITE_ROW proves the schema could be read.
        readable = Prepare(db, QByteArrayLiteral("SELECT count(*) FROM sqlite_master"), stmt)
                   && sqlite3_step(stmt.p) == SQLITE_ROW;
    }
    if (!readable) {
        m_ConnectError = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return false;
    }
    slDatabase = db;
    m_bInTransaction = false;
    // The probe runs only after slDatabase is set, because it writes through RunStatement on that
    // connection.
    m_bReadOnly = ProbeReadOnly();
    if (m_bReadOnly)
        KestroTrace(QStringLiteral("Database can only be read: ") + strDbFile);
    return true;
}

QString TDb::ConnectError() const
{
    QMutexLocker locker(&CSOperationDB);
    return m_ConnectError;
}

bool TDb::ProbeReadOnly()
{
    // 1 when SQLite opened the file read-only, as it does with READWRITE when the file is
    // write-protected.
    if (sqlite3_db_readonly(slDatabase, "main") == 1)
        return true;
    // Opened for writing is not yet writable: a folder that refuses the journal file,
    // or a file system mounted read-only after the open, shows only at the first
    // write. Rewriting the user version with its own value writes the header page;
    // the rollback undoes it.
    int version = 0;
    {
        TStmt stmt;
        if (!Prepare(slDatabase, QByteArrayLiteral("PRAGMA user_version"), stmt) || sqlite3_step(stmt.p) != SQLITE_ROW)
            return false;
        version = sqlite3_column_int(stmt.p, 0);
    }
    // BEGIN IMMEDIATE takes the write lock. A busy database fails with SQLITE_BUSY, which is not
    // in the list, so a locked database counts as writable.
    if (!RunStatement(QByteArrayLiteral("BEGIN IMMEDIATE"), {})) {
        const int code = LastErrorCode();
        return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_IOERR;
    }
    const bool written = RunStatement(QByteArray("PRAGMA user_version = ") + QByteArray::number(version), {});
    const int code = written ? SQLITE_OK : LastErrorCode();
    // The rollback runs only while a transaction is still open, because some errors already end
    // it.
    if (!sqlite3_get_autocommit(slDatabase))
        RunStatement(QByteArrayLiteral("ROLLBACK"), {});
    // Clears the probe's own failure, so a successful connection leaves the thread's code at 0.
    SetLastError(slDatabase, SQLITE_OK);
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_IOERR;
}

void TDb::DisconnectDb()
{
    QMutexLocker locker(&CSOperationDB);
    if (!slDatabase)
        return;
    // The autocommit check also catches a transaction that SQLite holds open while the flag says
    // none.
    if (m_bInTransaction || !sqlite3_get_autocommit(slDatabase))
        Rollback();
    sqlite3_close_v2(slDatabase);
    slDatabase = nullptr;
    m_bInTransaction = false;
}

bool TDb::IsConnected() const
{
    QMutexLocker locker(&CSOperationDB);
    return slDatabase != nullptr;
}

QString TDb::DbFileName() const
{
    QMutexLocker locker(&CSOperationDB);
    return sDbFileName;
}

bool TDb::IsReadOnly() const
{
    QMutexLocker locker(&CSOperationDB);
    // m_bReadOnly keeps its value after a disconnect, so the connection itself is checked too.
    return slDatabase && m_bReadOnly;
}

int TDb::LastErrorCode()
{
    return ThreadLastError().Code;
}

QString TDb::LastErrorText()
{
    return ThreadLastError().Text;
}

// Only SQLITE_DONE counts as success, so a statement that yields rows fails here with SQLITE_ROW
// as its code.
bool TDb::RunStatement(const QByteArray& sql, const QVariantList& params)
{
    TStmt stmt;
    if (!Prepare(slDatabase, sql, stmt) || !BindAll(stmt.p, params)) {
        // A parameter-count mismatch leaves the connection's code at SQLITE_OK, so SQLITE_ERROR is
        // recorded instead and the failure never reads as 0.
        SetLastError(slDatabase, sqlite3_errcode(slDatabase) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(slDatabase));
        return false;
    }
    const int rc = sqlite3_step(stmt.p);
    if (rc != SQLITE_DONE) {
        SetLastError(slDatabase, rc);
        sqlite3_reset(stmt.p);
        return false;
    }
    return true;
}

bool TDb::BeginTransaction()
{
    // The flag tracks only transactions begun here; a second BEGIN is refused before it reaches
    // SQLite.
    if (m_bInTransaction)  // never nested
        return false;
    if (!RunStatement(QByteArrayLiteral("BEGIN TRANSACTION"), {}))
        return false;
    m_bInTransaction = true;
    return true;
}

bool TDb::Commit()
{
    // A failed COMMIT (e.g. SQLITE_BUSY) leaves the flag set, so the caller's Rollback still ends
    // the transaction.
    const bool ok = RunStatement(QByteArrayLiteral("COMMIT"), {});
    if (ok)
        m_bInTransaction = false;
    return ok;
}

void TDb::Rollback()
{
    // SQLite may already have rolled back by itself (some errors end the transaction).
    if (!sqlite3_get_autocommit(slDatabase))
        RunStatement(QByteArrayLiteral("ROLLBACK"), {});
    // The flag is cleared even when the ROLLBACK itself failed.
    m_bInTransaction = false;
}

std::unique_ptr<TDbTable> TDb::OpenQuery(const QString& sSql, const QVariantList& params)
{
    // Returns before the lock and without touching the thread's error, so LastErrorCode still
    // shows the previous result.
    if (sSql.isEmpty())
        return nullptr;
    QMutexLocker locker(&CSOperationDB);
    if (!slDatabase) {
        ThreadLastError() = {SQLITE_MISUSE, QStringLiteral("no database connection")};
        return nullptr;
    }

    TStmt stmt;
    if (!Prepare(slDatabase, sSql.toUtf8(), stmt) || !BindAll(stmt.p, params)) {
        SetLastError(slDatabase, sqlite3_errcode(slDatabase) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(slDatabase));
        return nullptr;
    }

    auto table = std::make_unique<TDbTable>();
    const int cols = sqlite3_column_count(stmt.p);
    // Every row is read before returning; an error part-way discards the rows already copied.
    for (;;) {
        const int rc = sqlite3_step(stmt.p);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            SetLastError(slDatabase, rc);
            return nullptr;
        }
        // Declared types and storage classes are read while a row is current. A result without
        // rows therefore gets no column names, and FieldIndex gives -1.
        if (table->m_Rows.isEmpty()) {
            // Names and kinds are fixed by the first row.
            for (int c = 0; c < cols; ++c) {
                table->m_ColNames.append(QString::fromUtf8(sqlite3_column_name(stmt.p, c)).toUpper());
                const char* decl = sqlite3_column_decltype(stmt.p, c);
                // The declared type is null for an expression column, so the first row's storage
                // class decides; a NULL there gives fkNull.
                table->m_ColKinds.append(decl ? KindOfDeclType(decl) : KindOfStorage(sqlite3_column_type(stmt.p, c)));
            }
        }
        QList<QVariant> row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row.append(ReadCell(stmt.p, c, table->m_ColKinds.at(c)));
        table->m_Rows.append(std::move(row));
    }
    SetLastError(slDatabase, SQLITE_OK);
    return table;
}

bool TDb::CloseQuery(std::unique_ptr<TDbTable>& table)
{
    table.reset();
    return true;
}

bool TDb::RunInTransaction(const QString& sSql, const std::function<bool()>& statements)
{
    if (sSql.isEmpty())
        return false;
    QMutexLocker locker(&CSOperationDB);
    if (!slDatabase)
        ThreadLastError() = {SQLITE_MISUSE, QStringLiteral("no database connection")};
    bool ok = slDatabase && BeginTransaction();
    const bool begun = ok;
    // Short-circuiting keeps the statements from running when BEGIN failed, and keeps COMMIT from
    // running when they failed.
    ok = ok && statements();
    ok = ok && Commit();
    if (!ok) {
        // The rollback must not hide why the change failed.
        const TLastError error = ThreadLastError();
        if (begun)
            Rollback();
        ThreadLastError() = error;
        // Only the SQL text is traced, not the bound values.
        KestroTrace(sSql);
    } else {
        SetLastError(slDatabase, SQLITE_OK);
    }
    return ok;
}

bool TDb::ExecSQL(const QString& sSql, const QVariantList& params)
{
    // The lambda runs inside RunInTransaction's lock and transaction, with sSql and params
    // captured by reference.
    return RunInTransaction(sSql, [&] { return RunStatement(sSql.toUtf8(), params); });
}

qint64 TDb::GetLastInsertRowid()
{
    // The connection is shared, so this is the row id of the last insert by any caller. A caller
    // that needs its own id holds TDbLocker across its insert and this call.
    auto table = OpenQuery(QStringLiteral("SELECT last_insert_rowid() AS id"));
    if (!table || table->RowCount() == 0)
        return 0;
    return table->FieldAsInt64(QStringLiteral("id"));
}

bool TDb::ExecMultSQL(const QString& sSql)
{
    return RunInTransaction(sSql, [&] {
        static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
        // Each line must hold a whole statement: in "INSERT INTO t\nVALUES(1);", the first line is
        // skipped and the second runs alone and fails.
        const QStringList lines = sSql.split(kLineBreak);
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || !line.endsWith(QLatin1Char(';')))
                continue;
            if (!RunStatement(line.toUtf8(), {}))
                return false;
        }
        return true;
    });
}

void TDb::UpdateBlob(const QString& sSql, const QByteArray& BlobData)
{
    // The lock is taken so that a blob never lands inside another caller's transaction.
    QMutexLocker locker(&CSOperationDB);
    if (!slDatabase)
        throw TDbError("No database connection");
    TStmt stmt;
    if (!Prepare(slDatabase, sSql.toUtf8(), stmt))
        throw TDbError(sqlite3_errmsg(slDatabase));
    // Only the first parameter is bound; any others stay NULL.
    if (sqlite3_bind_parameter_count(stmt.p) < 1)
        throw TDbError("SQL must include a ? parameter");
    if (sqlite3_bind_blob64(stmt.p, 1, BlobData.constData(), sqlite3_uint64(BlobData.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        throw TDbError(sqlite3_errmsg(slDatabase));
    if (sqlite3_step(stmt.p) != SQLITE_DONE) {
        sqlite3_reset(stmt.p);
        throw TDbError(sqlite3_errmsg(slDatabase));
    }
}

void TDb::UpdateBlob(const QString& sSql, QIODevice* BlobData)
{
    QByteArray bytes;
    // A null stream binds an empty blob.
    if (BlobData) {
        BlobData->seek(0);
        bytes = BlobData->readAll();
    }
    UpdateBlob(sSql, bytes);
}

int TDb::Backup(sqlite3* TargetDb)
{
    QMutexLocker locker(&CSOperationDB);
    sqlite3_backup* backup =
        slDatabase && TargetDb ? sqlite3_backup_init(TargetDb, "main", slDatabase, "main") : nullptr;
    if (!backup)
        throw TDbError("Could not initialize backup");
    // -1 copies all pages in one step; SQLITE_DONE means the copy is complete.
    const int step = sqlite3_backup_step(backup, -1);
    // The backup object is always released, also after a failed step, and the source connection is
    // free again.
    const int finish = sqlite3_backup_finish(backup);
    // SQLITE_OK when every page was copied; otherwise the code that stopped it.
    return step == SQLITE_DONE ? finish : step;
}
