// SPDX-License-Identifier: MIT
#include "Scan.h"

#include "CorePool.h"
#include "ScanWide.h"
#include "ScanWide512.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#ifdef _MSC_VER
#include <intrin.h>
#endif

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TIVOR_HAVE_SSE2 1
#endif

namespace tivor::store {

namespace {

#ifdef _MSC_VER
int LowestBit(unsigned mask) {
    unsigned long index = 0;
    _BitScanForward(&index, mask);
    return static_cast<int>(index);
}
#else
int LowestBit(unsigned mask) { return __builtin_ctz(mask); }
#endif

// The scan's state between blocks: which key it is in, and whether that key matched yet.
// While no candidate turns up the scan does not count keys; the key is found again from
// its offset when one does.
struct Cursor {
    std::uint32_t row = 0;  // absolute, like the offsets
    bool matched = false;
    bool counted = true;

    // The key that holds byte `offset`, searched forward from the last key counted.
    void Recount(const Keys& keys, std::uint32_t offset) {
        std::size_t lo = row;
        std::size_t step = 1;
        std::size_t hi = lo + step;
        const std::size_t last = keys.first + keys.count;
        while (hi < last && keys.starts[hi] <= offset) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        if (hi > last) hi = last;
        while (hi - lo > 1) {  // starts[lo] <= offset < starts[hi]
            const std::size_t mid = lo + (hi - lo) / 2;
            (keys.starts[mid] <= offset ? lo : hi) = mid;
        }
        row = static_cast<std::uint32_t>(lo);
        counted = true;
    }

    void EndKey(RowNumbers* rows) {
        if (matched) rows->push_back(row);
        matched = false;
        ++row;
    }
};

void ScanPortable(const char* p, const char* end, const char* needle, std::size_t m, char endOfKey,
                  Cursor* at, RowNumbers* rows) {
    for (; p < end; ++p) {
        if (*p == endOfKey)
            at->EndKey(rows);
        else if (!at->matched && *p == needle[0] && static_cast<std::size_t>(end - p) >= m &&
                 std::memcmp(p, needle, m) == 0)
            at->matched = true;
    }
}

#ifdef TIVOR_HAVE_SSE2
// Whether any of the candidate positions (bits of `candidates`, from p) is a whole match;
// the probe bytes are already known to agree, which for one or two bytes is all of them.
bool AnyMatch(unsigned candidates, const char* p, const char* needle, std::size_t m) {
    if (m <= 2) return candidates != 0;
    for (; candidates; candidates &= candidates - 1)
        if (std::memcmp(p + LowestBit(candidates), needle, m) == 0) return true;
    return false;
}

// 16 positions at a time: a mask of candidates (the needle's probe bytes in place) and a
// mask of key ends. Walking the key ends in order settles each key with the candidates
// before it; a key that has matched skips the rest of its candidates.
const char* ScanSse2(const Keys& keys, const char* needle, std::size_t m, Probes probes, Cursor* at,
                     RowNumbers* rows) {
    const char* p = keys.bytes + keys.starts[keys.first];
    const char* end = keys.bytes + keys.starts[keys.first + keys.count];
    const char endOfKey = keys.endOfKey;
    const __m128i first = _mm_set1_epi8(needle[probes.first]);
    const __m128i second = _mm_set1_epi8(needle[probes.second]);
    const __m128i close = _mm_set1_epi8(endOfKey);
    for (; static_cast<std::size_t>(end - p) >= 16 + m - 1; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + probes.first));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + probes.second));
        unsigned candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        if (!candidates && !at->matched) {
            at->counted = false;  // nothing here for any key: skip without counting
            continue;
        }
        if (!at->counted) at->Recount(keys, static_cast<std::uint32_t>(p - keys.bytes));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, close)));
        while (ends) {
            const unsigned upTo = (2u << LowestBit(ends)) - 1;  // this key end and all before
            if (!at->matched) at->matched = AnyMatch(candidates & upTo, p, needle, m);
            at->EndKey(rows);
            candidates &= ~upTo;
            ends &= ends - 1;
        }
        if (!at->matched) at->matched = AnyMatch(candidates, p, needle, m);
    }
    return p;
}
#endif

std::size_t coreLimit = 0;

constexpr std::size_t kBytesPerCore = std::size_t{1} << 20;

// How many cores a scan of this many bytes takes (1: the calling thread alone), and in how
// many stretches: several for each core, about a quarter of a megabyte each, taken as the
// cores come free, so that a core the system gives to another program for a moment holds up
// only a small stretch, which the others take over.
struct Split {
    std::size_t cores = 1, stretches = 1;
};
Split SplitFor(std::uint64_t bytes, std::size_t most) {
    Split split;
    split.cores = static_cast<std::size_t>(
        std::min<std::uint64_t>({CorePool::Instance().Cores(), bytes / kBytesPerCore, most}));
    if (coreLimit) split.cores = std::min(split.cores, coreLimit);
    split.cores = std::max<std::size_t>(split.cores, 1);
    if (split.cores < 2) return split;
    split.stretches = static_cast<std::size_t>(std::min<std::uint64_t>(
        {4 * std::uint64_t(split.cores), std::max<std::uint64_t>(split.cores, bytes >> 18), most}));
    return split;
}

// The stretches' rows laid end to end after those `rows` holds, copied on the cores at once
// when they are many: a million rows are four megabytes, which one core copies in about the
// time the whole scan takes on all of them.
void Gather(const std::vector<RowNumbers>& found, RowNumbers* rows, std::size_t cores) {
    std::vector<std::size_t> at(found.size() + 1, rows->size());
    for (std::size_t i = 0; i < found.size(); ++i) at[i + 1] = at[i] + found[i].size();
    rows->resize(at.back());
    std::uint32_t* out = rows->data();
    auto copy = [&](std::size_t i) {
        if (!found[i].empty())
            std::memcpy(out + at[i], found[i].data(), found[i].size() * sizeof(std::uint32_t));
    };
    constexpr std::size_t kRowsWorthSharing = std::size_t{1} << 16;
    if (at.back() - at.front() < kRowsWorthSharing) {
        for (std::size_t i = 0; i < found.size(); ++i) copy(i);
        return;
    }
    CorePool::Instance().Run(found.size(), copy, cores);
}

// How common each byte is in folded dictionary text, higher for more common: letters by
// their frequency in English and the Latin-script languages of dictionaries, the space and
// punctuation of meanings, and UTF-8's lead and continuation bytes as the scripts met here
// use them. Only the order matters.
struct ByteRanks {
    unsigned char rank[256];
    ByteRanks() {
        for (int c = 0; c < 256; ++c) rank[c] = c >= 0x80 ? 40 : 10;
        const char* const byFrequency = " etaoinsrhldcumfpgwybvk,.;-()'jxqz";
        unsigned char r = 255;
        for (const char* c = byFrequency; *c; ++c, r = static_cast<unsigned char>(r - 6))
            rank[static_cast<unsigned char>(*c)] = r;
        for (int c = '0'; c <= '9'; ++c) rank[c] = 60;
        for (int c = 0x80; c < 0xC0; ++c) rank[c] = 90;  // continuation bytes
        rank[0xC3] = 110;                                // Latin letters with accents
        rank[0xE3] = 110;                                // kana
    }
};

}  // namespace

Probes ChooseProbes(const char* needle, std::size_t m) {
    if (m <= 2) return {0, m - 1};
    static const ByteRanks ranks;
    auto rank = [&](std::size_t i) { return ranks.rank[static_cast<unsigned char>(needle[i])]; };
    // The rarest byte, then the rarest other one; ties go to the ends, which are farthest
    // apart and so least likely to agree by chance together.
    std::size_t best = m - 1, next = 0;
    for (std::size_t i = 0; i < m; ++i)
        if (rank(i) < rank(best)) best = i;
    bool haveNext = false;
    for (std::size_t i = 0; i < m; ++i) {
        if (i == best) continue;
        if (!haveNext || rank(i) < rank(next)) {
            next = i;
            haveNext = true;
        }
    }
    return {std::min(best, next), std::max(best, next)};
}

void LimitScanCores(std::size_t cores) { coreLimit = cores; }

std::vector<ScanKernel> AvailableScanKernels() {
    std::vector<ScanKernel> kernels;
    if (detail::HaveWide512Scan()) kernels.push_back(ScanKernel::Avx512);
    if (detail::HaveWideScan()) kernels.push_back(ScanKernel::Avx2);
#ifdef TIVOR_HAVE_SSE2
    kernels.push_back(ScanKernel::Sse2);
#endif
    kernels.push_back(ScanKernel::Portable);
    return kernels;
}

void RowsContaining(const Keys& keys, const char* needle, std::size_t m, RowNumbers* rows,
                    ScanKernel kernel) {
    if (keys.count == 0) return;
    static const ScanKernel best = AvailableScanKernels().front();
    if (kernel == ScanKernel::Best || (kernel == ScanKernel::Avx2 && !detail::HaveWideScan()) ||
        (kernel == ScanKernel::Avx512 && !detail::HaveWide512Scan()))
        kernel = best;
    const char* p = keys.bytes + keys.starts[keys.first];
    Cursor at;
    at.row = static_cast<std::uint32_t>(keys.first);
    const Probes probes = ChooseProbes(needle, m);
    if (kernel == ScanKernel::Avx512) {
        p = detail::ScanWide512(keys, needle, m, probes, &at.row, &at.matched, rows);
    } else if (kernel == ScanKernel::Avx2) {
        p = detail::ScanWide(keys, needle, m, probes, &at.row, &at.matched, rows);
#ifdef TIVOR_HAVE_SSE2
    } else if (kernel == ScanKernel::Sse2) {
        p = ScanSse2(keys, needle, m, probes, &at, rows);
        if (!at.counted) at.Recount(keys, static_cast<std::uint32_t>(p - keys.bytes));
#endif
    }
    ScanPortable(p, keys.bytes + keys.starts[keys.first + keys.count], needle, m, keys.endOfKey,
                 &at, rows);
}

void RowsContainingOnAllCores(const Keys& keys, const char* needle, std::size_t m,
                              RowNumbers* rows) {
    const std::size_t bytes = keys.starts[keys.first + keys.count] - keys.starts[keys.first];
    const Split split = SplitFor(bytes, keys.count);
    const std::size_t parts = split.stretches;
    if (split.cores < 2) {
        // Room for every row up front: pages are only touched as rows are found, and a term
        // that matches most words never pays for the vector growing.
        rows->reserve(rows->size() + keys.count + 1);
        RowsContaining(keys, needle, m, rows);
        return;
    }
    // Stretches of about equal bytes, cut at key boundaries.
    std::vector<Keys> stretch(parts, keys);
    std::size_t from = keys.first;
    const std::size_t end = keys.first + keys.count;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::uint32_t target =
            static_cast<std::uint32_t>(keys.starts[keys.first] + bytes * (i + 1) / parts);
        std::size_t to = i + 1 == parts
                             ? end
                             : static_cast<std::size_t>(
                                   std::upper_bound(keys.starts + from, keys.starts + end, target) -
                                   keys.starts);
        stretch[i].first = from;
        stretch[i].count = to - from;
        from = to;
    }
    std::vector<RowNumbers> found(parts);
    CorePool::Instance().Run(
        parts,
        [&](std::size_t i) {
            // Filled through a vector of the worker's own: vectors side by side in `found`
            // share cache lines, and every row added would pull the line from the other cores.
            RowNumbers mine;
            mine.reserve(stretch[i].count + 1);
            RowsContaining(stretch[i], needle, m, &mine);
            found[i] = std::move(mine);
        },
        split.cores);
    Gather(found, rows, split.cores);
}

void RowsContainingEitherOnAllCores(const Keys& words, const std::vector<KeyBlock>& blocks,
                                    const char* needle, std::size_t m, RowNumbers* rows) {
    const std::size_t n = blocks.size();
    auto rowsEnd = [&](std::size_t b) { return blocks[b].firstRow + blocks[b].keys.count; };
    // Bytes up to each block, its rows' words included: the stretches are cut by them.
    std::vector<std::uint64_t> upTo(n + 1, 0);
    for (std::size_t b = 0; b < n; ++b) {
        const Keys& k = blocks[b].keys;
        upTo[b + 1] = upTo[b] + (k.starts[k.first + k.count] - k.starts[k.first]) +
                      (words.starts[rowsEnd(b)] - words.starts[blocks[b].firstRow]);
    }
    const Split split = SplitFor(upTo[n], std::max<std::size_t>(n, 1));
    const std::size_t parts = split.stretches;
    std::vector<std::size_t> cut(parts + 1, n);
    cut[0] = 0;
    for (std::size_t i = 1; i < parts; ++i)
        cut[i] = static_cast<std::size_t>(
            std::lower_bound(upTo.begin(), upTo.end(), upTo[n] * i / parts) - upTo.begin());
    // Blocks b0 .. b1 - 1: the words of their rows, then each block, merged.
    auto scan = [&](std::size_t b0, std::size_t b1, RowNumbers* out) {
        if (b0 >= b1) return;
        Keys inWords = words;
        inWords.first = blocks[b0].firstRow;
        inWords.count = rowsEnd(b1 - 1) - inWords.first;
        RowNumbers byWord, byMeaning;
        byWord.reserve(inWords.count + 1);
        byMeaning.reserve(inWords.count + (b1 - b0) + 1);
        RowsContaining(inWords, needle, m, &byWord);
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t from = byMeaning.size();
            RowsContaining(blocks[b].keys, needle, m, &byMeaning);
            const std::uint32_t shift =
                blocks[b].firstRow - static_cast<std::uint32_t>(blocks[b].keys.first);
            for (std::size_t i = from; i < byMeaning.size(); ++i) byMeaning[i] += shift;
        }
        out->reserve(out->size() + byWord.size() + byMeaning.size());
        std::set_union(byWord.begin(), byWord.end(), byMeaning.begin(), byMeaning.end(),
                       std::back_inserter(*out));
    };
    if (split.cores < 2) {
        scan(0, n, rows);
        return;
    }
    std::vector<RowNumbers> found(parts);
    CorePool::Instance().Run(
        parts,
        [&](std::size_t i) {
            RowNumbers mine;  // the worker's own, as in RowsContainingOnAllCores
            scan(cut[i], cut[i + 1], &mine);
            found[i] = std::move(mine);
        },
        split.cores);
    Gather(found, rows, split.cores);
}

}  // namespace tivor::store
