// SPDX-License-Identifier: MIT
#pragma once

#include "Scan.h"

namespace tivor::store::detail {

// Whether this processor can run ScanWide (AVX2, BMI1 and POPCNT), asked once.
bool HaveWideScan();

// Scans 64 bytes at a time from the first key of `keys` while a whole block and the needle's
// tail fit before the last key's end. Candidates are the places where the needle's two
// probe bytes are found in place. Every block settles all its keys at once: the match
// bits are added to the inverted key-end mask, so each match carries up to its key's end,
// and a carry out of the block means the key that goes on has matched. Appends the matching
// rows and returns where it stopped; *row is then the key that holds that byte and *matched
// whether that key has matched so far.
const char* ScanWide(const Keys& keys, const char* needle, std::size_t m, Probes probes,
                     std::uint32_t* row, bool* matched, RowNumbers* rows);

}  // namespace tivor::store::detail
