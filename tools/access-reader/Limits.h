// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::access {

// Bounds the memory this process may take, so that libmdb on a damaged file fails for lack
// of it (and the reader stops) long before it can press on the machine. The largest value
// Access keeps (a Memo of 16 MiB) needs far less. Left alone under the sanitizers, which
// reserve large address ranges of their own, and where the platform has no such limit.
void BoundMemory();

}  // namespace tivor::access
