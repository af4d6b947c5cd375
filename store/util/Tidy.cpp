// SPDX-License-Identifier: MIT
#include "Tidy.h"

#include "ReturnMemory.h"

namespace tivor::store {

Tidy::~Tidy() {
    if (thread_.joinable()) thread_.join();
}

void Tidy::Release(std::vector<std::shared_ptr<const void>> garbage) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([garbage = std::move(garbage)]() mutable {
        garbage.clear();
        // The rows the cores read were freed too, into their threads' heaps.
        ReturnFreedMemory();
    });
}

}  // namespace tivor::store
