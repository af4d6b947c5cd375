// SPDX-License-Identifier: MIT
#include "ListingWalk.h"

#include "Connection.h"
#include "WordIndex.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tivor::store {

// The listing order is the index's (folded words), which SQL cannot give, and looking up
// a million rows one by one costs a million B-tree descents. Instead the table is read
// straight through in Id order, a few times if it is large: each pass keeps the rows of
// one stretch of listing positions, which then go out in order.
DbError WalkInListingOrder(sqlite3* db, const WordIndex& words, qint64 fileBytes,
                           const EntryVisitor& visit) {
    const std::size_t n = words.size();
    std::vector<std::pair<qint64, std::uint32_t>> byId(n);  // (Id, listing position)
    for (std::size_t row = 0; row < n; ++row)
        byId[row] = {words.IdAt(row), static_cast<std::uint32_t>(row)};
    std::sort(byId.begin(), byId.end());
    const qint64 kPassBytes = PassBytes();
    const std::size_t passes =
        static_cast<std::size_t>(qMax<qint64>(1, (fileBytes + kPassBytes - 1) / kPassBytes));
    const std::size_t stretch = (n + passes - 1) / qMax<std::size_t>(passes, 1);
    Statement rows;
    if (DbError e = rows.Prepare(db, "SELECT Id, Istilah, IstilahDesc FROM EngToMalay ORDER BY Id"))
        return e;
    // One block of text for a whole stretch, not two allocations a row.
    QByteArray text;
    std::vector<qsizetype> at;  // per position of the stretch: word start, meaning start, end
    for (std::size_t lo = 0; lo < n; lo += stretch) {
        const std::size_t hi = qMin(n, lo + stretch);
        text.clear();
        text.reserve(qMin<qint64>(fileBytes, kPassBytes));
        at.assign(3 * (hi - lo), -1);
        std::size_t next = 0;  // into byId, in step with the Ids read
        DbError e;
        {
            ResetOnExit reset(rows);
            while (rows.Step(&e)) {
                const qint64 id = rows.Int64(0);
                while (next < n && byId[next].first < id) ++next;
                if (next == n) break;
                if (byId[next].first != id) continue;
                const std::size_t pos = byId[next].second;
                if (pos < lo || pos >= hi) continue;
                qsizetype* slot = &at[3 * (pos - lo)];
                slot[0] = text.size();
                text.append(rows.Bytes(1));
                slot[1] = text.size();
                text.append(rows.Bytes(2));
                slot[2] = text.size();
            }
        }
        if (e) return e;
        for (std::size_t i = 0; i < hi - lo; ++i) {
            const qsizetype* slot = &at[3 * i];
            if (slot[0] < 0) continue;
            const QByteArrayView word(text.constData() + slot[0], slot[1] - slot[0]);
            const QByteArrayView meaning(text.constData() + slot[1], slot[2] - slot[1]);
            if (!visit(word, meaning)) return {};
        }
    }
    return {};
}

DbError ForEachEntryOf(const QString& file, const EntryVisitor& visit) {
    DbError e;
    std::unique_ptr<Connection> c = Connection::Open(file, &e);
    if (!c) return e;
    if (DbError begun = c->beginRead.Run()) return begun;
    WordIndex::Builder words;
    {
        ResetOnExit reset(c->load);
        while (c->load.Step(&e)) words.Add(c->load.Int64(0), c->load.Bytes(1));
    }
    if (!e) {
        const std::shared_ptr<const WordIndex> index = words.Finish();
        e = index ? WalkInListingOrder(c->db, *index, QFileInfo(file).size(), visit)
                  : WordsTooLarge(QDir::toNativeSeparators(file));
    }
    if (c->InTransaction()) (void)c->rollback.Run();  // read only: nothing to keep
    return e;
}

}  // namespace tivor::store
