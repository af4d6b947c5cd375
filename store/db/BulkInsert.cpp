// SPDX-License-Identifier: MIT
#include "BulkInsert.h"

#include "BulkCache.h"
#include "Connection.h"
#include "Entries.h"
#include "IndexSort.h"

#include <sqlite3.h>

#include <algorithm>

namespace tivor::store {

namespace {

// The SQL that made the word index, or nothing when the file has none; and how many rows it has.
DbError ReadIndexAndCount(sqlite3* db, QByteArray* indexSql, qint64* rows) {
    Statement index, count;
    DbError e = index.Prepare(db,
                              "SELECT sql FROM sqlite_master "
                              "WHERE type = 'index' AND name = 'EngToMalay_Istilah'");
    if (!e && index.Step(&e)) *indexSql = index.Bytes(0).toByteArray();
    if (!e) e = count.Prepare(db, "SELECT count(*) FROM EngToMalay");
    if (!e && count.Step(&e)) *rows = count.Int64(0);
    return e;
}

// Adds the rows, and for an import at least as large as the dictionary makes the word index
// again afterwards, from the file's own SQL: one sort of every key costs less than placing
// each new key at a random place of the index (1M shuffled rows into an empty dictionary
// took 5.4 s, and 3.5 s so). All inside the caller's transaction, so a failure or a cancel
// leaves the index as it was. A file with rules of its own keeps its index throughout.
DbError InsertRowsWithIndex(Connection& c, const std::vector<NewEntry>& entries,
                            const InsertProgress& progress, bool* cancelled,
                            std::vector<qint64>* ids) {
    QByteArray indexSql;
    qint64 rows = 0;
    DbError e;
    if (!c.hasOwnRules) e = ReadIndexAndCount(c.db, &indexSql, &rows);
    const bool remake = !e && !indexSql.isEmpty() && qint64(entries.size()) >= rows;
    if (remake) e = Exec(c.db, "DROP INDEX EngToMalay_Istilah");
    if (!e) e = InsertRows(c.db, c.hasOwnRules, entries, progress, cancelled, ids);
    if (e || *cancelled || !remake) return e;
    // Only the first statement of the text, the one SQLite itself made the index from.
    Statement create;
    e = create.Prepare(c.db, indexSql.constData());
    IndexSort sort(c.db);
    return e ? e : sort.Explained(create.Run());
}

}  // namespace

DbError InsertRows(sqlite3* db, bool ownRules, const std::vector<NewEntry>& entries,
                   const InsertProgress& progress, bool* cancelled, std::vector<qint64>* ids) {
    *cancelled = false;
    std::vector<qint64> given;  // the Ids so far, in the entries' order
    given.reserve(entries.size());
    // Many rows a statement: SQLite then notes the AUTOINCREMENT sequence once a statement,
    // not once a row.
    constexpr std::size_t kBatch = 256;
    auto prepare = [db, ownRules](Statement* s, std::size_t rows) {
        QByteArray sql = "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (?,?)";
        for (std::size_t i = 1; i < rows; ++i) sql += ",(?,?)";
        // Only a file with rules of its own needs to be told each Id (below).
        if (ownRules) sql += " RETURNING Id";
        return s->Prepare(db, sql.constData());
    };
    Statement full;
    DbError e = prepare(&full, kBatch);
    std::vector<qint64> batchIds;
    for (std::size_t at = 0; !e && at < entries.size(); at += kBatch) {
        if (progress && !progress(at)) {
            *cancelled = true;
            return {};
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
            // The entries outlive both statements.
            e = insert->BindKept(int(2 * i + 1), QByteArrayView(entry.word));
            if (!e) e = insert->BindKept(int(2 * i + 2), QByteArrayView(entry.meaning));
        }
        batchIds.clear();
        if (!e && !ownRules) {
            // AUTOINCREMENT gives each new row a higher Id than any before it, and nothing
            // else adds rows inside our transaction: the Ids are the ones up to the last.
            e = insert->Run();
            const qint64 last = sqlite3_last_insert_rowid(db);
            for (qint64 id = last - qint64(rows) + 1; !e && id <= last; ++id)
                batchIds.push_back(id);
        } else if (!e) {
            // A trigger may add rows in between. RETURNING gives the Ids in no set order, but
            // in ascending order they are the rows' own (each higher than any before it).
            ResetOnExit reset(*insert);
            while (insert->Step(&e)) batchIds.push_back(insert->Int64(0));
            std::sort(batchIds.begin(), batchIds.end());
        }
        if (!e && (sqlite3_changes64(db) != qint64(rows) || batchIds.size() != rows))
            e = {SQLITE_MISMATCH, QStringLiteral("the database did not add every word"), {}};
        if (!e) given.insert(given.end(), batchIds.begin(), batchIds.end());
    }
    if (!e && !*cancelled && ids) *ids = std::move(given);
    return e;
}

DbError InsertAllEntries(Connection& c, const std::vector<NewEntry>& entries,
                         const InsertProgress& progress, bool* cancelled,
                         std::vector<qint64>* ids) {
    *cancelled = false;
    BulkCache cache(c.db);
    if (DbError e = c.Begin()) return e;
    std::vector<qint64> given;
    DbError e = InsertRowsWithIndex(c, entries, progress, cancelled, &given);
    // The last chance to cancel: past it the words go in.
    if (!e && !*cancelled && progress && !progress(entries.size())) *cancelled = true;
    if (!e && !*cancelled) e = c.Commit();
    if (e || *cancelled) {
        e = c.Explained(e);  // asked before the rollback ends the transaction
        if (c.InTransaction()) (void)c.rollback.Run();
        return e;
    }
    if (ids) *ids = std::move(given);
    return e;
}

DbError InsertAllEntriesInto(const WorkFile& file, const std::vector<NewEntry>& entries,
                             const InsertProgress& progress, bool* cancelled,
                             std::vector<qint64>* ids) {
    *cancelled = false;
    DbError e;
    std::unique_ptr<Connection> c = Connection::OpenForWork(file, &e);
    if (!c) return e;
    return InsertAllEntries(*c, entries, progress, cancelled, ids);
}

}  // namespace tivor::store
