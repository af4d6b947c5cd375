// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::access {

// Bounds the memory this process may take, so that libmdb on a damaged file fails for lack
// of it (and the reader stops) long before it can press on the machine. The largest value
// Access keeps (a Memo of 16 MiB) needs less. Under the sanitizers, which reserve large
// address ranges of their own, their runtime's limit on resident memory is used instead;
// where the platform has no such limit, none.
void BoundMemory();

}  // namespace tivor::access
