#pragma once

#include <cstddef>

namespace tivor::store {

// First occurrence of needle[0..m) in [begin, end), or end. m >= 1.
// Uses SSE2 where the target has it (every x86-64), a portable loop elsewhere.
const char* FindBytes(const char* begin, const char* end, const char* needle, std::size_t m);

}  // namespace tivor::store
