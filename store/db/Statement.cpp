// SPDX-License-Identifier: MIT
#include "Statement.h"

#include <QByteArray>

#include <sqlite3.h>

namespace tivor::store {

// Thin layer over SQLite's C calls that turns result codes into DbError values, with the code and
// message taken from the connection. A Statement is prepared once, then bound, stepped and reset
// for each use, and it finalizes its handle when destroyed. LastError reads the connection's most
// recent result, so it has to be called before another call on that connection replaces it.
DbError LastError(sqlite3* db) {
    if (!db) return {SQLITE_NOMEM, QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)), {}};
    const int code = sqlite3_errcode(db);
    return {code == SQLITE_OK ? SQLITE_ERROR : code, QString::fromUtf8(sqlite3_errmsg(db)), {}};
}

DbError Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return LastError(db);
    return {};
}

std::optional<long long> ReadPragma(sqlite3* db, const char* name) {
    const QByteArray sql = QByteArray("PRAGMA ") + name;
    sqlite3_stmt* stmt = nullptr;
    std::optional<long long> value;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    // Reached on failure too: after a failed prepare stmt is null, which finalize accepts.
    sqlite3_finalize(stmt);
    return value;
}

void SetPragma(sqlite3* db, const char* name, long long value) {
    const QByteArray sql = QByteArray("PRAGMA ") + name + " = " + QByteArray::number(value);
    (void)Exec(db, sql.constData());
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

DbError Statement::Prepare(sqlite3* db, const char* sql) {
    db_ = db;
    // Preparing again replaces the earlier statement; on first use this is a harmless call with
    // null.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
        return LastError(db);
    return {};
}

namespace {

DbError BindText(sqlite3* db, sqlite3_stmt* stmt, int index, QByteArrayView utf8,
                 void (*keep)(void*)) {
    // A null pointer would bind NULL; an empty word is empty text.
    static const char kEmpty[] = "";
    const char* data = utf8.data() ? utf8.data() : kEmpty;
    if (sqlite3_bind_text64(stmt, index, data, static_cast<sqlite3_uint64>(utf8.size()), keep,
                            SQLITE_UTF8) != SQLITE_OK)
        return LastError(db);
    return {};
}

}  // namespace

DbError Statement::Bind(int index, QByteArrayView utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so a temporary may be passed.
    return BindText(db_, stmt_, index, utf8, SQLITE_TRANSIENT);
}

DbError Statement::BindKept(int index, QByteArrayView utf8) {
    return BindText(db_, stmt_, index, utf8, SQLITE_STATIC);
}

DbError Statement::Bind(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return LastError(db_);
    return {};
}

DbError Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return LastError(db_);
    return {};
}

bool Statement::Step(DbError* error) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE leaves *error alone, which lets callers loop on Step and test the error once
    // afterwards.
    if (rc != SQLITE_DONE) *error = LastError(db_);
    return false;
}

DbError Statement::Run() {
    DbError error;
    // The reset also clears the bindings, so parameters must be bound anew before each Run.
    ResetOnExit reset(*this);
    while (Step(&error)) {
    }
    return error;
}

void Statement::Reset() {
    if (!stmt_) return;  // never prepared
    // Returns the last step's failure again, which Step has already reported.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

qint64 Statement::Int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::IsNull(int column) const {
    // Ask this before Bytes on the same column: after a type conversion SQLite leaves the type
    // undefined.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QByteArrayView Statement::Bytes(int column) const {
    // Text is fetched before its length, because fetching may convert the value to UTF-8 and
    // change the byte count. The view lasts only until the next step or reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    return QByteArrayView(text, sqlite3_column_bytes(stmt_, column));
}

}  // namespace tivor::store
