// SPDX-License-Identifier: MIT
// Stands in for tivor-access-reader to show what the program does when the reader
// misbehaves, by FAKE_READER:
//   crash     dies on a signal
//   hang      never ends, says nothing
//   short     stops mid-row
//   warnings  writes FAKE_READER_BYTES (1 GiB unless set) of warnings on stderr, as libmdb
//             does on some damaged files, then one good row
//   babble    writes warnings on stderr without end, and no row
//   rows      writes rows without end, past the count it declared
//   line      writes one line without end
//   lock      takes the conversion's lock of the file it is given, as a start of Tivor
//             converting it does, says "locked" and waits to be killed
#include "AccessLock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Ends as a crashed program does: on a signal, or on Windows with the exception's code as
// its exit code, which is what Windows gives a program that died of an access violation
// (abort() there is an ordinary exit with code 3).
[[noreturn]] void Crash() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
#endif
    std::abort();
}

// Writes about bytes of libmdb's warnings to stderr (without end when bytes is 0).
void Warn(unsigned long long bytes) {
    std::string chunk;
    while (chunk.size() < (1u << 16)) chunk += "Warning: page 3 from map doesn't match\n";
    for (unsigned long long written = 0; bytes == 0 || written < bytes; written += chunk.size()) {
        if (std::fwrite(chunk.data(), 1, chunk.size(), stderr) != chunk.size()) return;
    }
}

bool Is(const char* mode, const char* name) { return mode && std::strcmp(mode, name) == 0; }

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const char* mode = std::getenv("FAKE_READER");
    if (Is(mode, "lock") && argc == 2) {
        const tivor::exchange::ConversionLock lock(QString::fromLocal8Bit(argv[1]));
        std::puts(lock.Held() ? "locked" : "not locked");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::hours(1));
        return 0;
    }
    if (Is(mode, "crash")) Crash();
    if (Is(mode, "hang")) std::this_thread::sleep_for(std::chrono::hours(1));
    if (Is(mode, "babble")) Warn(0);
    if (Is(mode, "warnings")) {
        const char* bytes = std::getenv("FAKE_READER_BYTES");
        Warn(bytes ? std::strtoull(bytes, nullptr, 10) : 1ull << 30);
        std::fputs("TIVOR-ACCESS 2\nN 1\nR 1 5 4 0\napplekataE 1\n", stdout);
        return 0;
    }
    if (Is(mode, "rows")) {
        std::fputs("TIVOR-ACCESS 2\nN 1000\n", stdout);
        for (long id = 1; std::printf("R %ld 2 0 0\nab", id) > 0; ++id) {
        }
        return 0;
    }
    if (Is(mode, "line")) {
        std::fputs("TIVOR-ACCESS 2\nN 1\nR 1 ", stdout);
        while (std::fputs("1111111111111111", stdout) >= 0) {
        }
        return 0;
    }
    std::fputs("TIVOR-ACCESS 2\nN 1\nR 1 5 4 0\napp", stdout);  // "short": cut off mid-row
    return 0;
}
