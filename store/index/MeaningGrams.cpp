// SPDX-License-Identifier: MIT
#include "MeaningGrams.h"

#include <algorithm>
#include <cstring>

namespace tivor::store {

namespace {

// Above this many candidates a block is scanned instead: confirming one costs about a
// fifth of a microsecond, the scan of a block some tens of microseconds. A bucket of more
// rows than this keeps no list, as it would never be the one that decides: lists of common
// grams would hold most of the index's bytes.
constexpr std::size_t kMostCandidates = 112;
static_assert(64 * kMostCandidates < 65536, "a word's lists are numbered in 16 bits");
// The most lists a lookup intersects: after the rarest few, the rest narrow little.
constexpr std::size_t kMostLists = 4;

int PopCount(std::uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_popcountll(x);
#else
    int n = 0;
    for (; x; x &= x - 1) ++n;
    return n;
#endif
}

// Calls each(bucket) for every gram of key k of `keys`.
template <typename Each>
void ForEachGram(const Keys& keys, std::size_t k, Each each) {
    const char* p = keys.bytes + keys.starts[keys.first + k];
    const char* end = keys.bytes + keys.starts[keys.first + k + 1] - 1;  // before the end byte
    for (; end - p >= 3; ++p) each(GramBucket(p));
}

}  // namespace

std::shared_ptr<const MeaningGrams> MeaningGrams::Make(const Keys& words, const Keys& meanings) {
    auto made = std::make_shared<MeaningGrams>();
    const std::size_t rows = meanings.count;
    made->rowCount_ = rows;
    if (rows >= 0xFFFF) return made;  // not usable: always scanned
    made->usable_ = true;
    // How many rows each bucket is in; last[b] is the last row counted in it, so that a row
    // is counted once however often its grams fall there.
    std::vector<std::uint32_t> count(kBuckets, 0), last(kBuckets, ~std::uint32_t{0});
    auto countRow = [&](std::uint32_t r) {
        auto add = [&](std::uint32_t b) {
            if (last[b] != r) {
                last[b] = r;
                ++count[b];
            }
        };
        ForEachGram(words, r, add);
        ForEachGram(meanings, r, add);
    };
    for (std::uint32_t r = 0; r < rows; ++r) countRow(r);

    made->present_.assign(kBuckets / 64, 0);
    made->before_.assign(kBuckets / 64, 0);
    std::size_t listed = 0, present = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (!count[b]) continue;
        made->present_[b / 64] |= std::uint64_t{1} << (b % 64);
        ++present;
        if (count[b] > kMostCandidates) count[b] = 0;  // keeps no list
        listed += count[b];
    }
    std::uint32_t bits = 0;
    for (std::size_t w = 0; w < kBuckets / 64; ++w) {
        made->before_[w] = bits;
        bits += static_cast<std::uint32_t>(PopCount(made->present_[w]));
    }
    // Where each bucket's list begins (count[] becomes the place its next row goes).
    made->ends_.resize(present);
    made->rows_.resize(listed);
    made->base_.resize(kBuckets / 64);
    std::uint32_t at = 0;
    for (std::size_t b = 0, i = 0; b < kBuckets; ++b) {
        if (b % 64 == 0) made->base_[b / 64] = at;
        if (!(made->present_[b / 64] >> (b % 64) & 1)) continue;
        const std::uint32_t n = count[b];
        count[b] = at;
        at += n;
        made->ends_[i++] = static_cast<std::uint16_t>(at - made->base_[b / 64]);
    }
    std::fill(last.begin(), last.end(), ~std::uint32_t{0});
    std::uint16_t* out = made->rows_.data();
    for (std::uint32_t r = 0; r < rows; ++r) {
        auto put = [&](std::uint32_t b) {
            if (last[b] == r) return;
            last[b] = r;
            const std::size_t i =
                made->before_[b / 64] +
                PopCount(made->present_[b / 64] & ((std::uint64_t{1} << (b % 64)) - 1));
            if (count[b] < made->base_[b / 64] + made->ends_[i])
                out[count[b]++] = static_cast<std::uint16_t>(r);
        };
        ForEachGram(words, r, put);
        ForEachGram(meanings, r, put);
    }
    return made;
}

MeaningGrams::List MeaningGrams::ListOf(std::uint32_t bucket) const {
    List list;
    const std::uint64_t word = present_[bucket / 64];
    const std::uint64_t bit = std::uint64_t{1} << (bucket % 64);
    if (!(word & bit)) return list;
    list.present = true;
    const std::size_t first = before_[bucket / 64];
    const std::size_t i = first + PopCount(word & (bit - 1));
    const std::uint16_t* base = rows_.data() + base_[bucket / 64];
    list.begin = base + (i > first ? ends_[i - 1] : 0);
    list.end = base + ends_[i];
    return list;
}

bool MeaningGrams::ListsOf(const char* needle, std::size_t m, std::vector<List>* lists) const {
    lists->clear();
    std::uint32_t seen[64];
    std::size_t seenCount = 0;
    for (std::size_t i = 0; i + 3 <= m; ++i) {
        const std::uint32_t b = GramBucket(needle + i);
        if (std::find(seen, seen + seenCount, b) != seen + seenCount) continue;
        if (seenCount < std::size(seen)) seen[seenCount++] = b;
        const List list = ListOf(b);
        if (!list.present) return false;
        if (list.size()) lists->push_back(list);
    }
    std::sort(lists->begin(), lists->end(),
              [](const List& a, const List& b) { return a.size() < b.size(); });
    return true;
}

std::size_t MeaningGrams::Estimate(const char* needle, std::size_t m) const {
    if (!usable_ || m < 3) return SIZE_MAX;
    std::vector<List> lists;
    if (!ListsOf(needle, m, &lists)) return 0;
    if (lists.empty() || lists.front().size() > kMostCandidates) return SIZE_MAX;
    return lists.front().size();
}

bool MeaningGrams::Candidates(const char* needle, std::size_t m,
                              std::vector<std::uint16_t>* rows) const {
    rows->clear();
    if (!usable_ || m < 3) return false;
    std::vector<List> lists;
    if (!ListsOf(needle, m, &lists)) return true;  // a gram no row holds: none matches
    if (lists.empty() || lists.front().size() > kMostCandidates) return false;
    rows->assign(lists.front().begin, lists.front().end);
    // Each further list keeps the candidates it holds too.
    for (std::size_t l = 1; l < lists.size() && l < kMostLists && !rows->empty(); ++l) {
        const std::uint16_t* from = lists[l].begin;
        std::size_t kept = 0;
        for (const std::uint16_t r : *rows) {
            from = std::lower_bound(from, lists[l].end, r);
            if (from == lists[l].end) break;
            if (*from == r) (*rows)[kept++] = r;
        }
        rows->resize(kept);
    }
    return true;
}

std::size_t MeaningGrams::Bytes() const {
    return sizeof(*this) + present_.size() * 8 + before_.size() * 4 + base_.size() * 4 +
           ends_.size() * 2 + rows_.size() * 2;
}

}  // namespace tivor::store
