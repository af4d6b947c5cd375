// SPDX-License-Identifier: MIT
#include "StoredEntries.h"

#include "Connection.h"
#include "Entries.h"
#include "Fold.h"

#include <QHash>

#include <unordered_map>
#include <unordered_set>

namespace tivor::store {

namespace {

// A pair is its word and meaning as listed, kept apart by a byte no UTF-8 text holds.
QByteArray Pair(QByteArrayView word, QByteArrayView meaning) {
    return TrimSpaces(word).toByteArray() + '\xFF' + TrimSpaces(meaning).toByteArray();
}

std::size_t PairHash(QByteArrayView word, QByteArrayView meaning) {
    return qHashMulti(0, TrimSpaces(word), TrimSpaces(meaning));
}

struct ViewHash {
    std::size_t operator()(QByteArrayView v) const noexcept { return qHash(v); }
};

}  // namespace

DbError FindStoredIn(const QString& file, const std::vector<NewEntry>& entries,
                     std::vector<bool>* stored) {
    stored->assign(entries.size(), false);
    std::unordered_set<std::size_t> wanted;
    wanted.reserve(entries.size());
    for (const NewEntry& entry : entries) wanted.insert(PairHash(entry.word, entry.meaning));
    DbError e;
    std::unique_ptr<Connection> c = Connection::Open(file, &e);
    if (!c) return e;
    if (DbError begun = c->beginRead.Run()) return begun;
    // Only a row whose hash some entry shares is kept, and then read again whole.
    std::unordered_multimap<std::size_t, qint64> rows;
    Statement all;
    e = all.Prepare(c->db, "SELECT Id, Istilah, IstilahDesc FROM EngToMalay");
    while (!e && all.Step(&e)) {
        const std::size_t hash = PairHash(all.Bytes(1), all.Bytes(2));
        if (wanted.count(hash)) rows.emplace(hash, all.Int64(0));
    }
    std::unordered_set<QByteArray, ViewHash> held;
    Statement& entry = c->entry;
    for (auto it = rows.begin(); !e && it != rows.end(); ++it) {
        ResetOnExit reset(entry);
        e = entry.Bind(1, it->second);
        if (!e && entry.Step(&e)) held.insert(Pair(entry.Bytes(0), entry.Bytes(1)));
    }
    if (c->InTransaction()) (void)c->rollback.Run();  // read only: nothing to keep
    if (e) return e;
    for (std::size_t i = 0; i < entries.size(); ++i)
        (*stored)[i] = !held.insert(Pair(entries[i].word, entries[i].meaning)).second;
    return {};
}

}  // namespace tivor::store
