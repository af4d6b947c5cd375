// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::store {

// From now on every block of 4 MiB or more gets pages of its own from the system and gives
// them back when freed, and glibc's heaps give back what they hold free at their top. Left
// to itself, glibc raises both bounds to the size of each large block freed, so that the
// next ones come from its heaps, which then keep what is freed: a dictionary read on all
// cores left its threads' heaps holding as much again as the words, and the meanings let go
// stayed resident. (A lower bound gave back as much, but cost start-up a page fault for each
// page of every block it read into.) It sets the allocator of the whole process, so the
// program calls it once, first thing in main(), before the first large block.
void GiveLargeBlocksBack();

// Gives what the heaps hold free back to the system, after a large read has freed its rows.
void ReturnFreedMemory();

}  // namespace tivor::store
