// SPDX-License-Identifier: MIT
#pragma once

#include "RowNumbers.h"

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

// How a scan reads the bytes: 64 at a time with AVX2 where the processor has it, 16 at a
// time with SSE2 (every x86-64), or one by one. Best picks the fastest this machine runs.
enum class ScanKernel { Best, Avx2, Sse2, Portable };

// The kernels this machine can run, fastest first (Portable always among them).
std::vector<ScanKernel> AvailableScanKernels();

// Appends to `rows` the number (from 0) of every key that holds needle[0..m). m >= 1, and
// the needle holds no end-of-key byte, so no match can run from one key into the next.
// One pass over the bytes however many keys match.
void RowsContaining(const Keys& keys, const char* needle, std::size_t m, RowNumbers* rows,
                    ScanKernel kernel = ScanKernel::Best);

// The same, with the keys split into stretches of about equal size scanned on the machine's
// cores at once, when there are enough of them to pay for it (about a megabyte a core). The
// rows come out in the same order; the calling thread waits for all of them.
void RowsContainingOnAllCores(const Keys& keys, const char* needle, std::size_t m,
                              RowNumbers* rows);

// At most this many cores for RowsContainingOnAllCores from now on (0: all of them), for
// measuring what a smaller machine would see. Call it while no scan runs.
void LimitScanCores(std::size_t cores);

}  // namespace tivor::store
