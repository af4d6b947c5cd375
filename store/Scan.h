#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivor::store {

// For keys laid end to end, each closed by the byte `endOfKey`: appends to `rows` the number
// (from 0) of every key that holds needle[0..m). m >= 1, and the needle holds no `endOfKey`,
// so no match can run from one key into the next. One pass over the bytes, however many
// keys match: SSE2 where the target has it (every x86-64), a portable loop elsewhere.
void RowsContaining(const char* keys, std::size_t size, const char* needle, std::size_t m,
                    char endOfKey, std::vector<std::uint32_t>* rows);

}  // namespace tivor::store
