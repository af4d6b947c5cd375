// SPDX-License-Identifier: MIT
// What the making of the suggestions' words and the search among them share: characters read
// from folded keys, and a word's letter signature. Private to those two files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tivor::store::suggest {

// Words and terms of more characters take no part: a term that long is no typing slip.
constexpr std::size_t kMaxChars = 64;

// The code point that begins at p (valid UTF-8, as folded keys are); *bytes its length.
inline char32_t DecodeAt(const unsigned char* p, std::size_t* bytes) {
    const unsigned char b = p[0];
    if (b < 0x80) return *bytes = 1, b;
    if (b < 0xE0) return *bytes = 2, char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
    if (b < 0xF0)
        return *bytes = 3, char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return *bytes = 4, char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                           char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

// One bit for each character a word holds: a-z have a bit each, every other character one of
// the 38 others by a hash. An edit sets or clears at most one bit, or a change one of each,
// so two words d edits apart differ in at most 2d bits: most words are ruled out by that alone.
inline std::uint64_t LetterBit(char32_t c) {
    if (c >= 'a' && c <= 'z') return std::uint64_t{1} << (c - 'a');
    return std::uint64_t{1} << (26 + (std::uint32_t(c) * 0x9E3779B1u >> 16) % 38);
}

}  // namespace tivor::store::suggest
