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

namespace tivor::access {

void BoundMemory() {
#if !defined(_WIN32) && !defined(TIVOR_SANITIZED)
    constexpr rlim_t kAddressSpace = rlim_t{256} << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kAddressSpace) return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kAddressSpace) return;
    limit.rlim_cur = kAddressSpace;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace tivor::access
