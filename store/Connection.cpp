// SPDX-License-Identifier: MIT
#include "Connection.h"

#include <sqlite3.h>

#include <atomic>

namespace tivor::store {

namespace {

// Long enough to outlast another program's commit, short enough to report a real lock.
std::atomic<int> gLockWaitMs{2000};
std::atomic<qint64> gPassBytes{qint64{96} << 20};

constexpr const char* kCheckTable = "SELECT Id, Istilah, IstilahDesc FROM EngToMalay LIMIT 0";
constexpr const char* kIdColumn =
    "SELECT (SELECT upper(type) = 'INTEGER' AND pk = 1 FROM pragma_table_info('EngToMalay') "
    "        WHERE name = 'Id' COLLATE NOCASE),"
    "       (SELECT count(*) FROM pragma_table_info('EngToMalay') WHERE pk > 0),"
    "       (SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'EngToMalay')";
// The NOCASE index gives this order without a sort; rows then arrive almost in listing order.
constexpr const char* kLoadWords =
    "SELECT Id, Istilah FROM EngToMalay ORDER BY Istilah COLLATE NOCASE, Id";
constexpr const char* kInsertReturningId =
    "Insert into EngToMalay(Istilah,IstilahDesc)Values(?,?) RETURNING Id";
constexpr const char* kDelete = "Delete from EngToMalay Where Id = ?";
constexpr const char* kEntry = "SELECT Istilah, IstilahDesc FROM EngToMalay WHERE Id = ?";

}  // namespace

void SetLockWait(int milliseconds) { gLockWaitMs = milliseconds; }
int LockWait() { return gLockWaitMs; }
void SetPassBytes(qint64 bytes) { gPassBytes = qMax<qint64>(1, bytes); }
qint64 PassBytes() { return gPassBytes; }

const char* const kInsertStatement = "Insert into EngToMalay(Istilah,IstilahDesc)Values(?,?)";
const char* const kSchemaStatements =
    "CREATE TABLE EngToMalay ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, Istilah TEXT, IstilahDesc TEXT);"
    "CREATE INDEX EngToMalay_Istilah ON EngToMalay (Istilah COLLATE NOCASE);";

std::unique_ptr<Connection> Connection::Open(const QString& path, DbError* error) {
    // Memory statistics take a global lock on every allocation SQLite makes, which shows
    // when a million words are read at start. Only possible before SQLite is first used.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
    std::unique_ptr<Connection> c(new Connection);
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &c->db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *error = c->db ? LastError(c->db) : DbError{rc, QString::fromUtf8(sqlite3_errstr(rc)), {}};
        return nullptr;
    }
    c->WaitForLocks(true);
    Statement check;
    DbError e = check.Prepare(c->db, kCheckTable);
    if (!e) check.Step(&e);
    if (!e) e = c->CheckIdColumn();
    if (!e) e = c->Prepare();
    if (e) {
        *error = e;
        return nullptr;
    }
    return c;
}

// close_v2 waits for the member statements, which are finalized after this body.
Connection::~Connection() { sqlite3_close_v2(db); }

// With any other Id a saved word can get no Id, or the Id of a deleted one, and a later
// Delete would remove a word the user never chose. Such a file is refused, never changed.
DbError Connection::CheckIdColumn() {
    Statement check;
    DbError e = check.Prepare(db, kIdColumn);
    if (e || !check.Step(&e)) return e;
    const bool integerKey = check.Int64(0) == 1 && check.Int64(1) == 1;
    const bool autoIncrement = QString::fromUtf8(check.Bytes(2))
                                   .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    if (integerKey && autoIncrement) return {};
    return {SQLITE_MISMATCH,
            QStringLiteral("EngToMalay.Id is not INTEGER PRIMARY KEY AUTOINCREMENT"),
            QStringLiteral(
                "Tivor needs the database to give every new word an Id that no other word "
                "has had, and this file's table cannot promise that. Nothing in the file was "
                "changed. Make a new dictionary with \"tivor-makedb New.mdb\" and copy the "
                "words into it, then use that file as Tivor.mdb.")};
}

DbError Connection::Prepare() {
    const std::pair<Statement*, const char*> all[] = {
        {&begin, "BEGIN IMMEDIATE"}, {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},     {&version, "PRAGMA data_version"},
        {&load, kLoadWords},         {&insert, kInsertReturningId},
        {&remove, kDelete},          {&entry, kEntry},
    };
    for (const auto& [statement, sql] : all) {
        if (DbError e = statement->Prepare(db, sql)) return e;
    }
    return {};
}

bool Connection::FileMoved() const {
    int moved = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

bool Connection::InTransaction() const { return !sqlite3_get_autocommit(db); }

void Connection::WaitForLocks(bool wait) { sqlite3_busy_timeout(db, wait ? LockWait() : 0); }

}  // namespace tivor::store
