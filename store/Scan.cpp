// SPDX-License-Identifier: MIT
#include "Scan.h"

#include "CorePool.h"
#include "ScanWide.h"

#include <algorithm>
#include <cstring>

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
// the first and last bytes are already known to agree.
bool AnyMatch(unsigned candidates, const char* p, const char* needle, std::size_t m) {
    if (m <= 2) return candidates != 0;
    for (; candidates; candidates &= candidates - 1)
        if (std::memcmp(p + LowestBit(candidates) + 1, needle + 1, m - 2) == 0) return true;
    return false;
}

// 16 positions at a time: a mask of candidates (first and last byte of the needle in place)
// and a mask of key ends. Walking the key ends in order settles each key with the
// candidates before it; a key that has matched skips the rest of its candidates.
const char* ScanSse2(const Keys& keys, const char* needle, std::size_t m, Cursor* at,
                     RowNumbers* rows) {
    const char* p = keys.bytes + keys.starts[keys.first];
    const char* end = keys.bytes + keys.starts[keys.first + keys.count];
    const char endOfKey = keys.endOfKey;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    const __m128i close = _mm_set1_epi8(endOfKey);
    for (; static_cast<std::size_t>(end - p) >= 16 + m - 1; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        unsigned candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (!candidates && !at->matched) {
            at->counted = false;  // nothing here for any key: skip without counting
            continue;
        }
        if (!at->counted) at->Recount(keys, static_cast<std::uint32_t>(p - keys.bytes));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, close)));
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

}  // namespace

void LimitScanCores(std::size_t cores) { coreLimit = cores; }

std::vector<ScanKernel> AvailableScanKernels() {
    std::vector<ScanKernel> kernels;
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
    if (kernel == ScanKernel::Best || (kernel == ScanKernel::Avx2 && !detail::HaveWideScan()))
        kernel = best;
    const char* p = keys.bytes + keys.starts[keys.first];
    Cursor at;
    at.row = static_cast<std::uint32_t>(keys.first);
    if (kernel == ScanKernel::Avx2) {
        p = detail::ScanWide(keys, needle, m, &at.row, &at.matched, rows);
#ifdef TIVOR_HAVE_SSE2
    } else if (kernel == ScanKernel::Sse2) {
        p = ScanSse2(keys, needle, m, &at, rows);
        if (!at.counted) at.Recount(keys, static_cast<std::uint32_t>(p - keys.bytes));
#endif
    }
    ScanPortable(p, keys.bytes + keys.starts[keys.first + keys.count], needle, m, keys.endOfKey,
                 &at, rows);
}

void RowsContainingOnAllCores(const Keys& keys, const char* needle, std::size_t m,
                              RowNumbers* rows) {
    constexpr std::size_t kBytesPerCore = std::size_t{1} << 20;
    const std::size_t bytes = keys.starts[keys.first + keys.count] - keys.starts[keys.first];
    CorePool& pool = CorePool::Instance();
    std::size_t parts = std::min(pool.cores(), bytes / kBytesPerCore);
    if (coreLimit) parts = std::min(parts, coreLimit);
    if (parts < 2) {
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
    pool.Run(parts, [&](std::size_t i) {
        // Filled through a vector of the worker's own: vectors side by side in `found` share
        // cache lines, and every row added would pull the line from the other cores.
        RowNumbers mine;
        mine.reserve(stretch[i].count + 1);
        RowsContaining(stretch[i], needle, m, &mine);
        found[i] = std::move(mine);
    });
    std::size_t total = rows->size();
    for (const auto& f : found) total += f.size();
    rows->reserve(total);
    for (const auto& f : found) rows->insert(rows->end(), f.begin(), f.end());
}

}  // namespace tivor::store
