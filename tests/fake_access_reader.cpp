// SPDX-License-Identifier: MIT
// Stands in for tivor-access-reader to show what the program does when the reader
// misbehaves: FAKE_READER=crash dies on a signal, hang never ends, short stops mid-row.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

// Ends as a crashed program does: on a signal, or on Windows with the exception's code as
// its exit code, which is what Windows gives a program that died of an access violation
// (abort() there is an ordinary exit with code 3).
[[noreturn]] void Crash() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
#endif
    std::abort();
}

int main() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const char* mode = std::getenv("FAKE_READER");
    if (mode && std::strcmp(mode, "crash") == 0) Crash();
    if (mode && std::strcmp(mode, "hang") == 0) std::this_thread::sleep_for(std::chrono::hours(1));
    std::fputs("TIVOR-ACCESS 1\nR 1 5 4\napp", stdout);  // "short": cut off mid-row
    return 0;
}
