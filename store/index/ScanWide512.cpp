// SPDX-License-Identifier: MIT
#include "ScanWide512.h"

#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define TIVOR_WIDE512_SCAN 1
#endif

namespace tivor::store::detail {

#ifdef TIVOR_WIDE512_SCAN

namespace {

// AMD's family from CPUID leaf 1 (base family 0xF plus the extended family).
unsigned AmdFamily() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned base = (eax >> 8) & 0xF;
    return base == 0xF ? base + ((eax >> 20) & 0xFF) : base;
}

}  // namespace

bool HaveWide512Scan() {
    static const bool have = [] {
        __builtin_cpu_init();
        const bool slowPext = __builtin_cpu_is("amd") && AmdFamily() < 0x19;
        return !slowPext && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return have;
}

namespace {

#define TIVOR_WIDE512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

TIVOR_WIDE512 inline std::uint64_t Equal64(const char* p, __m512i wanted) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), wanted);
}

// Keeps the candidates (both probe bytes in place) that are whole matches.
TIVOR_WIDE512 inline std::uint64_t Verified(std::uint64_t candidates, const char* p,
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

TIVOR_WIDE512 const char* ScanWide512(const Keys& keys, const char* needle, std::size_t m,
                                      Probes probes, std::uint32_t* row, bool* matched,
                                      RowNumbers* rows) {
    const char* p = keys.bytes + keys.starts[keys.first];
    const char* end = keys.bytes + keys.starts[keys.first + keys.count];
    const std::size_t a = probes.first, b = probes.second;
    const __m512i first = _mm512_set1_epi8(needle[a]);
    const __m512i second = _mm512_set1_epi8(needle[b]);
    const __m512i close = _mm512_set1_epi8(keys.endOfKey);
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    std::uint32_t base = *row;  // the key that holds p[0]
    unsigned char carry = *matched ? 1 : 0;
    // Room for every key, and sixteen more: a block writes all sixteen lanes, of which only
    // those that matched are kept.
    const std::size_t had = rows->size();
    rows->resize(had + keys.count + 16);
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
        // As in ScanWide: each match carries into the end of its key, and no further.
        unsigned long long sum = 0;
        carry = _addcarry_u64(carry, ~ends, found, &sum);
        const std::uint64_t hits = sum & ends;
        const auto keysHere = static_cast<std::uint32_t>(_mm_popcnt_u64(ends));
        if (keysHere <= 16) {
            // Bit k: the block's k-th key matched.
            const auto keyHits = static_cast<__mmask16>(_pext_u64(hits, ends));
            const __m512i rowsHere = _mm512_add_epi32(_mm512_set1_epi32(int(base)), lanes);
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(keyHits, rowsHere));
            out += _mm_popcnt_u32(keyHits);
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

bool HaveWide512Scan() { return false; }

const char* ScanWide512(const Keys& keys, const char*, std::size_t, Probes, std::uint32_t*, bool*,
                        RowNumbers*) {
    return keys.bytes + keys.starts[keys.first];
}

#endif

}  // namespace tivor::store::detail
