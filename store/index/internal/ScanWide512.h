// SPDX-License-Identifier: MIT
#pragma once

#include "Scan.h"

namespace tivor::store::detail {

// Whether this processor can run ScanWide512: AVX-512 (F and BW), BMI1/2 and POPCNT, with a
// PEXT that takes a few cycles (on AMD processors before Zen 3 it takes hundreds). Asked once.
bool HaveWide512Scan();

// ScanWide (ScanWide.h) with AVX-512: each 64-byte block is compared in one instruction, and
// the rows of the block's matching keys are written at once, 16 lanes compressed to those
// that matched (PEXT of the key ends' match bits tells which), instead of a step for each
// key. The same contract as ScanWide.
const char* ScanWide512(const Keys& keys, const char* needle, std::size_t m, Probes probes,
                        std::uint32_t* row, bool* matched, RowNumbers* rows);

}  // namespace tivor::store::detail
