// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <cstring>

namespace tivor::store {

// The parts of an index's digests: a hash of each row, summed (wrapping) over the rows, so that
// the same rows give the same sum in any order and a change adds or takes away its row's part.

inline std::uint64_t MixBits(std::uint64_t x) {  // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// A hash of text eight bytes at a time, each word multiplied in and rotated (several GB/s:
// a hundred megabytes of meanings are hashed at every read of them).
inline std::uint64_t HashBytes(QByteArrayView bytes) {
    std::uint64_t h = std::uint64_t(bytes.size()) * 0x9E3779B97F4A7C15u;
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    for (std::uint64_t word; n >= 8; p += 8, n -= 8) {
        std::memcpy(&word, p, 8);
        h = (h ^ (word * 0x87C37B91114253D5u)) * 0x4CF5AD432745937Fu;
        h = (h << 31) | (h >> 33);
    }
    std::uint64_t tail = 0;
    if (n > 0) std::memcpy(&tail, p, std::size_t(n));
    return MixBits(h ^ (tail * 0x87C37B91114253D5u));
}

// A row's Id and word as stored.
inline std::uint64_t RowDigest(qint64 id, QByteArrayView word) {
    return MixBits(HashBytes(word) ^ (std::uint64_t(id) * 0x9E3779B97F4A7C15u));
}

// A row's folded meaning, apart from its word: the same text as a word and as a meaning
// counts differently.
inline std::uint64_t MeaningDigest(qint64 id, QByteArrayView folded) {
    return RowDigest(~id, folded);
}

}  // namespace tivor::store
