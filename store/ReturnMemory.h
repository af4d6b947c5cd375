// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::store {

// Gives the memory freed since back to the system where the C library keeps it for later
// (glibc keeps freed blocks of a few megabytes in its heaps): the hundred megabytes of
// meanings let go should leave the program's resident size as it was without them.
void ReturnFreedMemory();

}  // namespace tivor::store
