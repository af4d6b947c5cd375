// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::store {

// From now on every block of 128 KiB or more gets pages of its own from the system and gives
// them back when freed. Left to itself, glibc raises that bound to the size of each such
// block freed, so that the next ones come from its heaps, which keep what is freed: a
// dictionary read on all cores then left its threads' heaps holding as much again as the
// words, and the meanings let go stayed resident. Search results, allocated at every key,
// keep their own blocks (RowNumbers.h). Called once, before the first large block.
void GiveLargeBlocksBack();

// Gives what the heaps hold free back to the system, after a large read has freed its rows.
void ReturnFreedMemory();

}  // namespace tivor::store
