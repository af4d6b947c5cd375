// SPDX-License-Identifier: MIT
// Stands in for tivor-access-reader to show what the program does when the reader
// misbehaves: FAKE_READER=crash dies on a signal, hang never ends, short stops mid-row.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main() {
    const char* mode = std::getenv("FAKE_READER");
    if (mode && std::strcmp(mode, "crash") == 0) std::abort();
    if (mode && std::strcmp(mode, "hang") == 0) std::this_thread::sleep_for(std::chrono::hours(1));
    std::fputs("TIVOR-ACCESS 1\nR 1 5 4\napp", stdout);  // "short": cut off mid-row
    return 0;
}
