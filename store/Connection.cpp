#include "Connection.h"

#include <sqlite3.h>

namespace tivor::store {

namespace {

// Long enough to outlast another program's commit, short enough to report a real lock.
constexpr int kBusyWaitMs = 2000;

constexpr const char* kCheckTable = "SELECT Id, Istilah, IstilahDesc FROM EngToMalay LIMIT 0";
// The NOCASE index gives this order without a sort; rows then arrive almost in listing order.
constexpr const char* kLoadWords =
    "SELECT Id, Istilah FROM EngToMalay ORDER BY Istilah COLLATE NOCASE, Id";
constexpr const char* kDelete = "Delete from EngToMalay Where Id = ?";
constexpr const char* kMeaning = "SELECT IstilahDesc FROM EngToMalay WHERE Id = ?";

}  // namespace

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
        *error = c->db ? LastError(c->db) : DbError{rc, QString::fromUtf8(sqlite3_errstr(rc))};
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, kBusyWaitMs);
    Statement check;
    DbError e = check.Prepare(c->db, kCheckTable);
    if (!e) check.Step(&e);
    if (!e) e = c->Prepare();
    if (e) {
        *error = e;
        return nullptr;
    }
    return c;
}

// close_v2 waits for the member statements, which are finalized after this body.
Connection::~Connection() { sqlite3_close_v2(db); }

DbError Connection::Prepare() {
    const std::pair<Statement*, const char*> all[] = {
        {&begin, "BEGIN IMMEDIATE"}, {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},     {&version, "PRAGMA data_version"},
        {&load, kLoadWords},         {&insert, kInsertStatement},
        {&remove, kDelete},          {&meaning, kMeaning},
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

qint64 Connection::LastInsertId() const { return sqlite3_last_insert_rowid(db); }

}  // namespace tivor::store
