// SPDX-License-Identifier: MIT
// The writes that Undo, Redo and Update Word send: rows turned back into what they were, each
// only while the file still holds what Tivor wrote or showed.
#include "Dictionary.h"

#include "BulkCache.h"
#include "Connection.h"
#include "Fold.h"
#include "Reloader.h"

#include <sqlite3.h>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tivor::store {

namespace {

// Only while the row still holds what it held when Tivor read or wrote it; the casts give
// the text that reading it gave, whatever the value's type, and NULL stays NULL. A column is
// set only when ?6 (the word) or ?7 (the meaning) says it changes: one left alone keeps its
// value exactly, type and all.
constexpr const char* kRewriteShown =
    "UPDATE EngToMalay SET Istilah = CASE WHEN ?6 THEN ?4 ELSE Istilah END, "
    "IstilahDesc = CASE WHEN ?7 THEN ?5 ELSE IstilahDesc END WHERE Id = ?1 "
    "AND CAST(Istilah AS TEXT) IS ?2 COLLATE BINARY "
    "AND CAST(IstilahDesc AS TEXT) IS ?3 COLLATE BINARY";
// A row put back under its own Id only while no other row has taken it.
constexpr const char* kPutBack =
    "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) SELECT ?1, ?2, ?3 "
    "WHERE NOT EXISTS (SELECT 1 FROM EngToMalay WHERE Id = ?1)";

// Past this many rows, the words are read again after the write rather than patched one by
// one (each removal moves every word after it).
constexpr std::size_t kMostPatched = 64;

DbError BindText(Statement& s, int index, const QByteArray& utf8) {
    return utf8.isNull() ? s.BindNull(index) : s.Bind(index, QByteArrayView(utf8));
}

// Whether a value becomes another: NULL and empty text are two values.
bool Differs(const QByteArray& a, const QByteArray& b) {
    return a.isNull() != b.isNull() || a != b;
}

// Binds Id, word and meaning as ?1, ?2, ?3 and runs the statement; *changed is whether it
// changed a row.
DbError RunForRow(sqlite3* db, Statement& s, const Dictionary::Row& row, bool* changed) {
    DbError e = s.Bind(1, row.id);
    if (!e) e = BindText(s, 2, row.word);
    if (!e) e = BindText(s, 3, row.meaning);
    if (!e) e = s.Run();
    *changed = !e && sqlite3_changes64(db) > 0;
    return e;
}

QString Listed(const QByteArray& word) {
    return QString::fromUtf8(TrimSpaces(QByteArrayView(word)));
}

}  // namespace

DbError Dictionary::ChangeRows(const std::vector<Row>& from, const std::vector<Row>& to,
                               const QString& refused) {
    if (DbError e = ReadyToWrite(refused)) return Explained(e);
    const Row* stood = nullptr;
    bool taken = false;
    DbError e;
    {
        Reloader::Pause pause(*reloader_);  // its read lock would hold up our commit
        // An import taken back or made again touches rows all over the file.
        std::optional<BulkCache> cache;
        if (from.size() + to.size() > kMostPatched) cache.emplace(c_->db);
        e = c_->Begin();
        if (!e) e = ChangeRowsInTransaction(*c_, from, to, &stood, &taken);
        if (!e && !stood) e = c_->Commit();
        if (e || stood) {
            // A failed COMMIT may leave the transaction open; nothing is half done.
            if (c_->InTransaction()) (void)c_->rollback.Run();
            if (e.code == SQLITE_READONLY) state_ = FileState::kReadOnly;
        }
    }
    if (e) return Explained(e);
    if (stood) return RefusedAt(*stood, taken, refused);
    LearnChangedRows(from, to);
    AfterOwnWrite();
    return {};
}

DbError Dictionary::RefusedAt(const Row& stood, bool taken, const QString& refused) {
    // The row as it is now is taken in; if it cannot be read, the background read finds it.
    Entry now;
    if (ReadEntry(stood.id, &now)) ReadAllInBackground();
    const QString word = Listed(stood.word);
    const QString why =
        taken ? QStringLiteral(
                    "Another program has given the Id of \"%1\" to a word of its "
                    "own, so %2.")
                    .arg(word, refused)
              : QStringLiteral("Another program has changed or removed \"%1\", so %2.")
                    .arg(word, refused);
    return {DbError::kChangedElsewhere,
            why + QStringLiteral(" The list now shows the words as the file holds them."),
            {}};
}

DbError Dictionary::ChangeRowsInTransaction(Connection& c, const std::vector<Row>& from,
                                            const std::vector<Row>& to, const Row** stood,
                                            bool* taken) {
    Statement rewrite, putBack;
    DbError e = rewrite.Prepare(c.db, kRewriteShown);
    if (!e) e = putBack.Prepare(c.db, kPutBack);
    if (e) return e;
    // Rows on both sides are rewritten; the others are removed or put back.
    std::unordered_map<qint64, const Row*> toById;
    std::unordered_set<qint64> fromIds;
    if (!from.empty() && !to.empty()) {
        for (const Row& row : to) toById.emplace(row.id, &row);
        for (const Row& row : from) fromIds.insert(row.id);
    }
    bool changed = false;
    for (const Row& row : from) {
        const auto both = toById.find(row.id);
        if (both == toById.end()) {
            e = RunForRow(c.db, c.remove, row, &changed);
        } else {
            const Row& now = *both->second;
            e = BindText(rewrite, 4, now.word);
            if (!e) e = BindText(rewrite, 5, now.meaning);
            if (!e) e = rewrite.Bind(6, qint64(Differs(row.word, now.word)));
            if (!e) e = rewrite.Bind(7, qint64(Differs(row.meaning, now.meaning)));
            if (!e) e = RunForRow(c.db, rewrite, row, &changed);
        }
        if (e) return e;
        if (!changed) {
            *stood = &row;
            return {};
        }
    }
    for (const Row& row : to) {
        if (fromIds.count(row.id)) continue;
        if (DbError failed = RunForRow(c.db, putBack, row, &changed)) return failed;
        if (!changed) {
            *stood = &row;
            *taken = true;
            return {};
        }
    }
    return {};
}

DbError Dictionary::PutBackUnderNewId(const Row& row, qint64* newId) {
    if (DbError e =
            ReadyToWrite(QStringLiteral("\"%1\" was not brought back").arg(Listed(row.word))))
        return Explained(e);
    // Word and meaning as they were stored, NULL as NULL; the database gives the Id.
    Statement& insert = c_->insert;
    DbError e = BindText(insert, 1, row.word);
    if (!e) e = BindText(insert, 2, row.meaning);
    qint64 id = 0, changes = 0;
    if (!e) e = Write(insert, &changes, &id);
    if (e) return Explained(e);
    *newId = id;
    Learn({true, id, row.word, MeaningKept(row)});
    AfterOwnWrite();
    return {};
}

// A row's meaning goes with it into the words while the meanings are searched.
QByteArray Dictionary::MeaningKept(const Row& row) const {
    return meaningsWanted_ ? row.meaning : QByteArray();
}

void Dictionary::LearnChangedRows(const std::vector<Row>& from, const std::vector<Row>& to) {
    if (from.size() + to.size() > kMostPatched) {
        // Added rows alone are merged in one pass at the next search; removals are not.
        if (from.empty()) {
            ApplyChanges();  // so that nothing else waits to be made with them
            for (const Row& row : to) Learn({true, row.id, row.word, MeaningKept(row)});
            return;
        }
        if (DbError e = Reload()) {
            // Read whole at the next search, rather than patched a row at a time.
            Q_UNUSED(e);
            words_.reset();
            DropChanges();
        }
        return;
    }
    // A row rewritten is removed, then added with its new word.
    for (const Row& row : from) Learn({false, row.id, {}, {}});
    for (const Row& row : to) Learn({true, row.id, row.word, MeaningKept(row)});
}

}  // namespace tivor::store
