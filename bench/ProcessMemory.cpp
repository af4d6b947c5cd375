// SPDX-License-Identifier: MIT
#include "ProcessMemory.h"

#include <fstream>
#include <string>

namespace tivor::bench {

// Reads word by word; when a line's first word isn't the key, the rest is dropped, so the key
// needs its colon.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    long value = 0;
    while (status >> word) {
        if (word == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace tivor::bench
