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

const char* FindPortable(const char* begin, const char* end, const char* needle, std::size_t m) {
    const char* last = end - m;
    for (const char* p = begin; p <= last;) {
        p = static_cast<const char*>(
            std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return end;
        if (std::memcmp(p + 1, needle + 1, m - 1) == 0) return p;
        ++p;
    }
    return end;
}

#ifdef TIVOR_HAVE_SSE2
// Compares the needle's first and last byte at 16 positions at once; only positions where
// both agree are checked in full. Typical dictionary text rarely passes that filter.
const char* FindSse2(const char* begin, const char* end, const char* needle, std::size_t m) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    const char* p = begin;
    for (; p + m - 1 + 16 <= end; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = LowestBit(mask);
            if (std::memcmp(p + bit + 1, needle + 1, m - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
    }
    return FindPortable(p, end, needle, m);
}
#endif

void RowsWithBytePortable(const char* p, const char* end, char c, char endOfKey, std::uint32_t row,
                          bool matched, std::vector<std::uint32_t>* rows) {
    for (; p < end; ++p) {
        if (*p == endOfKey) {
            if (matched) rows->push_back(row);
            matched = false;
            ++row;
        } else if (*p == c) {
            matched = true;
        }
    }
}

}  // namespace

void RowsWithByte(const char* keys, std::size_t size, char c, char endOfKey,
                  std::vector<std::uint32_t>* rows) {
    const char* p = keys;
    const char* end = keys + size;
    std::uint32_t row = 0;
    bool matched = false;
#ifdef TIVOR_HAVE_SSE2
    // 16 bytes at a time: one mask of hits, one of key ends; walking the key ends in order
    // settles each key with the hits before it.
    const __m128i wanted = _mm_set1_epi8(c);
    const __m128i close = _mm_set1_epi8(endOfKey);
    for (; p + 16 <= end; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, close)));
        while (ends) {
            const unsigned upTo = (2u << LowestBit(ends)) - 1;  // this key end and all before
            if (matched || (hits & upTo)) rows->push_back(row);
            matched = false;
            ++row;
            hits &= ~upTo;
            ends &= ends - 1;
        }
        matched = matched || hits;
    }
#endif
    RowsWithBytePortable(p, end, c, endOfKey, row, matched, rows);
}

const char* FindBytes(const char* begin, const char* end, const char* needle, std::size_t m) {
    if (m == 0 || static_cast<std::size_t>(end - begin) < m) return m == 0 ? begin : end;
    if (m == 1) {
        const void* hit = std::memchr(begin, needle[0], static_cast<std::size_t>(end - begin));
        return hit ? static_cast<const char*>(hit) : end;
    }
#ifdef TIVOR_HAVE_SSE2
    return FindSse2(begin, end, needle, m);
#else
    return FindPortable(begin, end, needle, m);
#endif
}

}  // namespace tivor::store
