// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivor::store {

// Keys laid end to end, each closed by the byte `endOfKey`; starts[k] is where key k begins
// (one entry more than there are keys, the last one the total size). A scan covers the keys
// first .. first + count - 1.
struct Keys {
    const char* bytes;
    const std::uint32_t* starts;
    std::size_t count;
    char endOfKey;
    std::size_t first = 0;
};

// Appends to `rows` the number (from 0) of every key that holds needle[0..m). m >= 1, and
// the needle holds no end-of-key byte, so no match can run from one key into the next.
// One pass over the bytes however many keys match: SSE2 where the target has it (every
// x86-64), a portable loop elsewhere.
void RowsContaining(const Keys& keys, const char* needle, std::size_t m,
                    std::vector<std::uint32_t>* rows);

// The same, with the keys split into stretches of about equal size scanned on the machine's
// cores at once, when there are enough of them to pay for it (about a megabyte a core). The
// rows come out in the same order; the calling thread waits for all of them.
void RowsContainingOnAllCores(const Keys& keys, const char* needle, std::size_t m,
                              std::vector<std::uint32_t>* rows);

}  // namespace tivor::store
