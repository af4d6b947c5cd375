// SPDX-License-Identifier: MIT
#include "Limits.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TIVOR_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TIVOR_SANITIZED 1
#endif

#if !defined(_WIN32) && !defined(TIVOR_SANITIZED)
#include <sys/resource.h>
#endif

#if defined(TIVOR_SANITIZED)
// The sanitizers' own bound instead: their runtime stops the process once it holds this
// much (shadow memory and all), checked by a thread of theirs.
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
// libmdb's faults on damaged files are its own (it is not built with the sanitizer): they
// end the reader on the signal, as in a plain build, so that the program sees a crash.
extern "C" const char* __asan_default_options() {
    return "hard_rss_limit_mb=1024:handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}
#endif
#if defined(__SANITIZE_THREAD__) || (defined(__has_feature) && __has_feature(thread_sanitizer))
extern "C" const char* __tsan_default_options() {
    return "hard_rss_limit_mb=1024:handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}
#endif
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tivor::access {

void BoundMemory() {
#if !defined(_WIN32) && !defined(TIVOR_SANITIZED)
    // About 10 MB for the program and its libraries, and at most 64 MB for the longest
    // value (its 16 MiB as stored, and up to three bytes of UTF-8 for each).
    constexpr rlim_t kAddressSpace = rlim_t{96} << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kAddressSpace) return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kAddressSpace) return;
    limit.rlim_cur = kAddressSpace;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

void BoundTime(unsigned int seconds, int exitCode) {
    std::thread([seconds, exitCode] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::_Exit(exitCode);
    }).detach();
}

}  // namespace tivor::access
