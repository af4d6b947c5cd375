// SPDX-License-Identifier: MIT
#include "BulkInsert.h"

#include "Connection.h"
#include "Dictionary.h"

#include <sqlite3.h>


namespace tivor::store {

// Reads the connection's current cache size into old_ first, since the destructor can only put
// back what was read before the change.
BulkCache::BulkCache(sqlite3* db) : db_(db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        old_ = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    (void)Exec(db_, "PRAGMA cache_size = -262144");
}

BulkCache::~BulkCache() {
    const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(old_);
    (void)Exec(db_, restore.constData());
}

namespace {

// On an empty table max(Id) is NULL, so coalesce gives 0 and every Id then added counts as past
// it.
DbError ReadMaxId(sqlite3* db, qint64* maxId) {
    Statement max;
    DbError e = max.Prepare(db, "SELECT coalesce(max(Id), 0) FROM EngToMalay");
    if (!e && max.Step(&e)) *maxId = max.Int64(0);
    return e;
}

// Every Id past the highest before: in one write transaction, only ours.
DbError ReadIdsPast(sqlite3* db, qint64 maxId, std::vector<qint64>* ids) {
    // AUTOINCREMENT hands out rising Ids, so ascending order lists the new rows in the order they
    // were inserted.
    Statement added;
    DbError e = added.Prepare(db, "SELECT Id FROM EngToMalay WHERE Id > ? ORDER BY Id");
    if (!e) e = added.Bind(1, maxId);
    while (!e && added.Step(&e)) ids->push_back(added.Int64(0));
    return e;
}

}  // namespace

DbError InsertAllEntries(Connection& c, const std::vector<NewEntry>& entries,
                         const InsertProgress& progress, bool* cancelled,
                         std::vector<qint64>* ids) {
    *cancelled = false;
    if (ids) ids->clear();
    // Declared before the transaction begins, so the old cache size returns only after the commit
    // or rollback.
    BulkCache cache(c.db);
    // BEGIN IMMEDIATE takes the write lock here, so no other program can add rows between reading
    // maxId and reading the new Ids.
    if (DbError e = c.begin.Run()) return e;
    qint64 maxId = 0;
    DbError e = ReadMaxId(c.db, &maxId);
    // Many rows a statement: SQLite then notes the AUTOINCREMENT sequence once a statement,
    // not once a row.
    constexpr std::size_t kBatch = 256;
    auto prepare = [&c](Statement* s, std::size_t rows) {
        QByteArray sql = "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (?,?)";
        for (std::size_t i = 1; i < rows; ++i) sql += ",(?,?)";
        return s->Prepare(c.db, sql.constData());
    };
    Statement full;
    if (!e) e = prepare(&full, kBatch);
    // With 600 entries, at is 0, 256 and 512: two full batches, then one of 88 rows. Progress
    // hears 0, 256, 512 and, before the commit, 600.
    for (std::size_t at = 0; !e && at < entries.size(); at += kBatch) {
        if (progress && !progress(at)) {
            *cancelled = true;
            break;
        }
        const std::size_t rows = qMin(kBatch, entries.size() - at);
        Statement rest;
        Statement* insert = &full;
        if (rows < kBatch) {
            e = prepare(&rest, rows);
            insert = &rest;
        }
        for (std::size_t i = 0; !e && i < rows; ++i) {
            const NewEntry& entry = entries[at + i];
            // SQLite numbers parameters from 1: row 0 takes 1 and 2, row 255 takes 511 and 512.
            e = insert->Bind(int(2 * i + 1), QByteArrayView(entry.word));
            if (!e) e = insert->Bind(int(2 * i + 2), QByteArrayView(entry.meaning));
        }
        if (!e) e = insert->Run();
        if (!e && sqlite3_changes64(c.db) != qint64(rows))
            e = {SQLITE_MISMATCH, QStringLiteral("the database did not add every word"), {}};
    }
    // The last chance to cancel, as nothing can be undone after the commit.
    if (!e && !*cancelled && progress && !progress(entries.size())) *cancelled = true;
    if (!e && !*cancelled && ids) e = ReadIdsPast(c.db, maxId, ids);
    if (!e && !*cancelled) e = c.commit.Run();
    if (e || *cancelled) {
        // SQLite ends the transaction itself on some errors, such as a full disk, and a ROLLBACK
        // would then fail.
        if (c.InTransaction()) (void)c.rollback.Run();
        // The Ids may already be filled in when the commit fails, and those rows no longer exist.
        if (ids) ids->clear();
    }
    return e;
}

DbError InsertAllEntriesInto(const QString& file, const std::vector<NewEntry>& entries,
                             const InsertProgress& progress, bool* cancelled,
                             std::vector<qint64>* ids) {
    *cancelled = false;
    DbError e;
    std::unique_ptr<Connection> c = Connection::Open(file, &e);
    if (!c) return e;
    return InsertAllEntries(*c, entries, progress, cancelled, ids);
}

}  // namespace tivor::store
