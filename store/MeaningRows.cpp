// SPDX-License-Identifier: MIT
#include "MeaningRows.h"

#include "Fold.h"

#include <algorithm>
#include <limits>

namespace tivor::store {

namespace {

// Packs folded meanings into one buffer, each closed by 0xFF, a byte valid UTF-8 never contains,
// and finds them by Id. Find searches the stretches, then the Ids within one, so Ids must ascend
// throughout; Sort brings that about.
constexpr char kEndOfKey = '\xFF';

}  // namespace

void MeaningRows::Add(qint64 id, QByteArrayView meaning) {
    ids.push_back(id);
    AppendFoldKey(meaning, &keys);
    keys.append(kEndOfKey);
    // Each end lies past the terminator: in an empty buffer, keys of 3 and 2 bytes end at 4 and 7.
    ends.push_back(static_cast<std::uint32_t>(keys.size()));
}

bool MeaningRead::Find(qint64 id, std::size_t* stretch, std::size_t* row) const {
    // The last stretch that begins at or below the Id.
    auto after = std::upper_bound(
        stretches.begin(), stretches.end(), id,
        [](qint64 wanted, const MeaningRows& s) { return wanted < s.ids.front(); });
    if (after == stretches.begin()) return false;
    // With stretches starting at 1 and 100, Id 50 stops at the second, so the one before is
    // searched.
    --after;
    const auto at = std::lower_bound(after->ids.begin(), after->ids.end(), id);
    if (at == after->ids.end() || *at != id) return false;
    *stretch = static_cast<std::size_t>(after - stretches.begin());
    *row = static_cast<std::size_t>(at - after->ids.begin());
    return true;
}

void MeaningRead::Sort() {
    bool sorted = true;
    qint64 last = std::numeric_limits<qint64>::min();
    for (const MeaningRows& s : stretches) {
        for (qint64 id : s.ids) {
            if (id < last) sorted = false;
            last = id;
        }
    }
    if (sorted) return;
    struct Row {
        qint64 id;
        QByteArrayView key;
    };
    std::vector<Row> all;
    for (const MeaningRows& s : stretches)
        for (std::size_t i = 0; i < s.size(); ++i) all.push_back({s.ids[i], s.keyAt(i)});
    // Stable, so rows with equal Ids keep their order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Row& a, const Row& b) { return a.id < b.id; });
    MeaningRows one;
    for (const Row& r : all) {
        one.ids.push_back(r.id);
        one.keys.append(r.key);
        one.keys.append(kEndOfKey);
        one.ends.push_back(static_cast<std::uint32_t>(one.keys.size()));
    }
    // The views in all point into these stretches, so they are cleared only after copying.
    stretches.clear();
    Take(std::move(one));
}

}  // namespace tivor::store
