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

// How a scan reads the bytes: 64 at a time with AVX-512 or with AVX2 where the processor has
// it, 16 at a time with SSE2 (every x86-64), or one by one. Best picks the fastest this
// machine runs.
enum class ScanKernel { Best, Avx512, Avx2, Sse2, Portable };

// The kernels this machine can run, fastest first (Portable always among them).
std::vector<ScanKernel> AvailableScanKernels();

// The two places of a needle whose bytes a scan looks for first: the rarest two in text,
// so that few places of the keys need the whole needle compared. For "eqqqqqqe" the first
// and last bytes would be found in most meanings; its q's hardly anywhere.
struct Probes {
    std::size_t first = 0, second = 0;  // first <= second < m
};
Probes ChooseProbes(const char* needle, std::size_t m);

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

// A stretch of keys whose rows are numbered from firstRow on, as one block of a larger
// whole holds them.
struct KeyBlock {
    Keys keys;
    std::uint32_t firstRow = 0;
};

// The rows whose key in `words` (all of its keys) or in one of `blocks` (which hold the same
// rows, block after block, in order) holds the needle, ascending, each once: the word and
// meaning of a row each have a key. The rows are split over the machine's cores at block
// boundaries, each stretch scanned in both and the two merged there.
void RowsContainingEitherOnAllCores(const Keys& words, const std::vector<KeyBlock>& blocks,
                                    const char* needle, std::size_t m, RowNumbers* rows);

// At most this many cores for RowsContainingOnAllCores from now on (0: all of them), for
// measuring what a smaller machine would see. Call it while no scan runs.
void LimitScanCores(std::size_t cores);

}  // namespace tivor::store
