// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace tivor::store {

// Meanings as one read of the table brings them: rows in ascending Id order (the table's
// own order, which reads them fastest), each meaning folded as a word is, and closed by the
// end-of-key byte. A read on several connections brings one of these for each stretch of
// Ids; the word index then lays them out in its own row order.
struct MeaningRows {
    std::vector<qint64> ids;
    QByteArray keys;
    std::vector<std::uint32_t> ends;  // of each key in keys, after its end byte
    std::uint64_t digest = 0;         // the sum of every row's MeaningDigest

    // The meaning as stored (NULL read as empty); Ids must come in ascending order.
    void Add(qint64 id, QByteArrayView meaning);
    std::size_t size() const { return ids.size(); }
    // The folded meaning of the i-th row, without its end byte.
    QByteArrayView KeyAt(std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return QByteArrayView(keys.constData() + begin, ends[i] - begin - 1);
    }
};

// The stretches of one read, in ascending Id order, and the Id's place among them.
struct MeaningRead {
    std::vector<MeaningRows> stretches;  // none of them empty

    // Adds a stretch, Ids above those before (an empty one is left out).
    void Take(MeaningRows rows) {
        if (rows.size()) stretches.push_back(std::move(rows));
    }

    // Brings its stretches into ascending Id order, as rows added one by one may not be, and
    // makes the table Find uses. Call it once all stretches are in.
    void Sort();
    // The stretch and row that hold the Id; false when none does.
    bool Find(qint64 id, std::size_t* stretch, std::size_t* row) const;
    // Once every row's place is known: the Ids and the table Find uses go, the keys stay.
    void DropIds();

private:
    void SortStretches();
    // When the Ids lie close together (as AUTOINCREMENT gives them), where each one's row is,
    // by Id from lowest_ (stretch in the high half, row in the low; kNone for none); else
    // empty, and Find searches.
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    std::vector<std::uint64_t> byId_;
    qint64 lowest_ = 0;
};

}  // namespace tivor::store
