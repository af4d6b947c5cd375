// SPDX-License-Identifier: MIT
#include "Scan.h"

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
    std::uint32_t row = 0;
    bool matched = false;
    bool counted = true;

    // The key that holds byte `offset`, searched forward from the last key counted.
    void Recount(const Keys& keys, std::uint32_t offset) {
        std::size_t lo = row;
        std::size_t step = 1;
        std::size_t hi = lo + step;
        while (hi < keys.count && keys.starts[hi] <= offset) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        if (hi > keys.count) hi = keys.count;
        while (hi - lo > 1) {  // starts[lo] <= offset < starts[hi]
            const std::size_t mid = lo + (hi - lo) / 2;
            (keys.starts[mid] <= offset ? lo : hi) = mid;
        }
        row = static_cast<std::uint32_t>(lo);
        counted = true;
    }

    void EndKey(std::vector<std::uint32_t>* rows) {
        if (matched) rows->push_back(row);
        matched = false;
        ++row;
    }
};

void ScanPortable(const char* p, const char* end, const char* needle, std::size_t m, char endOfKey,
                  Cursor* at, std::vector<std::uint32_t>* rows) {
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
                     std::vector<std::uint32_t>* rows) {
    const char* p = keys.bytes;
    const char* end = keys.bytes + keys.starts[keys.count];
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

}  // namespace

void RowsContaining(const Keys& keys, const char* needle, std::size_t m,
                    std::vector<std::uint32_t>* rows) {
    const char* p = keys.bytes;
    Cursor at;
#ifdef TIVOR_HAVE_SSE2
    p = ScanSse2(keys, needle, m, &at, rows);
    if (!at.counted) at.Recount(keys, static_cast<std::uint32_t>(p - keys.bytes));
#endif
    ScanPortable(p, keys.bytes + keys.starts[keys.count], needle, m, keys.endOfKey, &at, rows);
}

}  // namespace tivor::store
