// SPDX-License-Identifier: MIT
#include "MeaningRows.h"

#include "Fold.h"
#include "RowDigest.h"

#include <algorithm>
#include <limits>

namespace tivor::store {

namespace {

// Collects rows of Id and folded meaning into one byte buffer per stretch, then answers where an
// Id's row lies. Sort puts the rows in order and, if the Ids are dense enough, fills a table that
// Find reads with one lookup; otherwise Find runs two binary searches, first over the stretches,
// then within one. Both ways rest on Sort having run, and DropIds ends the use of Find.
constexpr char kEndOfKey = '\xFF';

}  // namespace

// The digest is summed here, while the folded bytes are still in the cache.
void MeaningRows::Add(qint64 id, QByteArrayView meaning) {
    ids.push_back(id);
    const qsizetype start = keys.size();
    AppendFoldKey(meaning, &keys);
    // Taken before the end byte goes on, so the digest covers the folded text alone.
    digest += MeaningDigest(id, QByteArrayView(keys.constData() + start, keys.size() - start));
    keys.append(kEndOfKey);
    ends.push_back(static_cast<std::uint32_t>(keys.size()));
}

bool MeaningRead::Find(qint64 id, std::size_t* stretch, std::size_t* row) const {
    if (!byId_.empty()) {
        // Unsigned, so an Id below lowest_ wraps to a huge offset and the one bound check turns it
        // away too.
        const std::uint64_t offset = std::uint64_t(id) - std::uint64_t(lowest_);
        if (offset >= byId_.size() || byId_[offset] == kNone) return false;
        *stretch = static_cast<std::size_t>(byId_[offset] >> 32);
        *row = static_cast<std::size_t>(byId_[offset] & 0xFFFFFFFFu);
        return true;
    }
    // The last stretch that begins at or below the Id.
    auto after = std::upper_bound(
        stretches.begin(), stretches.end(), id,
        [](qint64 wanted, const MeaningRows& s) { return wanted < s.ids.front(); });
    if (after == stretches.begin()) return false;
    // With stretches beginning at 1, 100 and 200, Id 150 stops at 200 and steps back to 100.
    --after;
    const auto at = std::lower_bound(after->ids.begin(), after->ids.end(), id);
    if (at == after->ids.end() || *at != id) return false;
    *stretch = static_cast<std::size_t>(after - stretches.begin());
    *row = static_cast<std::size_t>(at - after->ids.begin());
    return true;
}

void MeaningRead::DropIds() {
    // Swapping with an empty vector gives the memory back, which clear() would not. From here
    // size() is 0, while KeyAt still works from ends.
    std::vector<std::uint64_t>().swap(byId_);
    for (MeaningRows& s : stretches) std::vector<qint64>().swap(s.ids);
}

void MeaningRead::Sort() {
    SortStretches();
    byId_.clear();
    std::size_t rows = 0;
    for (const MeaningRows& s : stretches) rows += s.size();
    if (rows == 0) return;
    lowest_ = stretches.front().ids.front();
    const std::uint64_t span =
        std::uint64_t(stretches.back().ids.back()) - std::uint64_t(lowest_) + 1;
    // 1,000 rows get a table for a span of up to 5,024 Ids; sparser ones would waste eight bytes a
    // gap.
    if (span > 4 * std::uint64_t(rows) + 1024) return;
    byId_.assign(static_cast<std::size_t>(span), kNone);
    for (std::size_t k = 0; k < stretches.size(); ++k)
        for (std::size_t i = 0; i < stretches[k].size(); ++i)
            byId_[std::uint64_t(stretches[k].ids[i]) - std::uint64_t(lowest_)] =
                std::uint64_t(k) << 32 | i;
}

void MeaningRead::SortStretches() {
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
        for (std::size_t i = 0; i < s.size(); ++i) all.push_back({s.ids[i], s.KeyAt(i)});
    std::stable_sort(all.begin(), all.end(),
                     [](const Row& a, const Row& b) { return a.id < b.id; });
    MeaningRows one;
    // The digest is a sum, so reordering leaves it unchanged and nothing is hashed again.
    for (const MeaningRows& s : stretches) one.digest += s.digest;
    for (const Row& r : all) {
        one.ids.push_back(r.id);
        one.keys.append(r.key);
        one.keys.append(kEndOfKey);
        one.ends.push_back(static_cast<std::uint32_t>(one.keys.size()));
    }
    // Only now, as the keys in `all` are views into these stretches' bytes.
    stretches.clear();
    Take(std::move(one));
}

}  // namespace tivor::store
