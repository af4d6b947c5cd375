// SPDX-License-Identifier: MIT
#include "ScanWide.h"

#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TIVOR_WIDE_SCAN 1
#endif

namespace tivor::store::detail {

#ifdef TIVOR_WIDE_SCAN

bool HaveWideScan() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("popcnt");
    }();
    return have;
}

namespace {

#define TIVOR_WIDE __attribute__((target("avx2,bmi,popcnt")))

// Bit j set where byte p[j] equals the byte in `wanted`, for 64 bytes.
TIVOR_WIDE inline std::uint64_t Equal64(const char* p, __m256i wanted) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, wanted)));
    const auto h = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, wanted)));
    return (std::uint64_t{h} << 32) | l;
}

// Keeps the candidates (both probe bytes in place) that are whole matches; a needle of one
// or two bytes is all probes.
TIVOR_WIDE inline std::uint64_t Verified(std::uint64_t candidates, const char* p,
                                         const char* needle, std::size_t m) {
    if (m <= 2) return candidates;
    std::uint64_t whole = 0;
    for (; candidates; candidates = _blsr_u64(candidates)) {
        const unsigned j = static_cast<unsigned>(_tzcnt_u64(candidates));
        if (std::memcmp(p + j, needle, m) == 0) whole |= std::uint64_t{1} << j;
    }
    return whole;
}

}  // namespace

TIVOR_WIDE const char* ScanWide(const Keys& keys, const char* needle, std::size_t m, Probes probes,
                                std::uint32_t* row, bool* matched, RowNumbers* rows) {
    const char* p = keys.bytes + keys.starts[keys.first];
    const char* end = keys.bytes + keys.starts[keys.first + keys.count];
    const std::size_t a = probes.first, b = probes.second;
    const __m256i first = _mm256_set1_epi8(needle[a]);
    const __m256i second = _mm256_set1_epi8(needle[b]);
    const __m256i close = _mm256_set1_epi8(keys.endOfKey);
    std::uint32_t base = *row;  // the key that holds p[0]
    unsigned char carry = *matched ? 1 : 0;
    // Room for every key, and one more: each key end of a block is written to the next
    // place, which only a match keeps, so one place past the last row kept may be written.
    const std::size_t had = rows->size();
    rows->resize(had + keys.count + 1);
    std::uint32_t* out = rows->data() + had;
    for (; static_cast<std::size_t>(end - p) >= 64 + m - 1; p += 64) {
        std::uint64_t found = Equal64(p + a, first);
        if (b != a) found &= Equal64(p + b, second);
        const std::uint64_t ends = Equal64(p, close);
        if (!found && !carry) {  // the common case for a rare term: only count the keys
            base += static_cast<std::uint32_t>(_mm_popcnt_u64(ends));
            continue;
        }
        found = Verified(found, p, needle, m);
        // A match never holds a key end, so within each run of non-end bits the sum carries
        // from the lowest match into the end bit that closes the run, and no further.
        unsigned long long sum = 0;
        carry = _addcarry_u64(carry, ~ends, found, &sum);
        const std::uint64_t hits = sum & ends;
        const auto keysHere = static_cast<std::uint32_t>(_mm_popcnt_u64(ends));
        if (keysHere <= 8) {
            // The usual block: a fixed eight steps, without a branch that guesses wrong
            // at every other block, as a loop over the matches would.
            std::uint64_t e = ends;
            for (std::uint32_t k = 0; k < 8; ++k) {
                const unsigned bit = static_cast<unsigned>(_tzcnt_u64(e)) & 63;
                const std::uint64_t live = e != 0;
                *out = base + k;
                out += (hits >> bit) & live;
                e = _blsr_u64(e);
            }
        } else {
            for (std::uint64_t hit = hits; hit; hit = _blsr_u64(hit)) {
                const std::uint64_t below = _blsmsk_u64(hit) >> 1;  // bits under the lowest hit
                *out++ = base + static_cast<std::uint32_t>(_mm_popcnt_u64(ends & below));
            }
        }
        base += keysHere;
    }
    rows->resize(static_cast<std::size_t>(out - rows->data()));
    *row = base;
    *matched = carry != 0;
    return p;
}

#else

bool HaveWideScan() { return false; }

const char* ScanWide(const Keys& keys, const char*, std::size_t, Probes, std::uint32_t*, bool*,
                     RowNumbers*) {
    return keys.bytes + keys.starts[keys.first];
}

#endif

}  // namespace tivor::store::detail
