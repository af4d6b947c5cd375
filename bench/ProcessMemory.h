// SPDX-License-Identifier: MIT
#pragma once

namespace tivor::bench {

// A figure of this process's memory from /proc/self/status, in KiB ("VmRSS:" resident now,
// "VmHWM:" resident at its highest); 0 where the system keeps no such file.
long StatusKiB(const char* key);

}  // namespace tivor::bench
