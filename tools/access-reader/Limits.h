// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::access {

// Bounds the memory this process may take, so that libmdb on a damaged file fails for lack
// of it (and the reader stops) long before it can press on the machine. The largest value
// Access keeps (a Memo of 16 MiB) needs less. Under the sanitizers, which reserve large
// address ranges of their own, their runtime's limit on resident memory is used instead;
// where the platform has no such limit, none.
void BoundMemory();

// Ends this process with exitCode once it has run for seconds, whatever libmdb is doing
// then. The program that started the reader stops it long before; this holds when that
// program is gone (killed, say), so that a reader looping on a damaged file never runs on
// without it.
void BoundTime(unsigned int seconds, int exitCode);

}  // namespace tivor::access
