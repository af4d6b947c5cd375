#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivor::store {

// First occurrence of needle[0..m) in [begin, end), or end. m >= 1.
// Uses SSE2 where the target has it (every x86-64), a portable loop elsewhere.
const char* FindBytes(const char* begin, const char* end, const char* needle, std::size_t m);

// For keys laid end to end, each closed by `endOfKey`: appends to `rows` the number of
// every key that holds the byte `c` (c != endOfKey). One pass, whatever the share of hits.
void RowsWithByte(const char* keys, std::size_t size, char c, char endOfKey,
                  std::vector<std::uint32_t>* rows);

}  // namespace tivor::store
