// SPDX-License-Identifier: MIT
#include "RowNumbers.h"

#include <mutex>
#include <new>
#include <vector>

namespace tivor::store::detail {

namespace {

// Blocks of 64 KiB and more come in powers of two, so that a block freed fits any later
// request of its class; at most kKeptBytes of them are kept.
constexpr std::size_t kSmallest = std::size_t{64} << 10;
constexpr std::size_t kKeptBytes = std::size_t{48} << 20;

std::size_t ClassBytes(std::size_t bytes) {
    std::size_t size = kSmallest;
    while (size < bytes) size *= 2;
    return size;
}

// State: kept_ the blocks free for the taking, with their sizes; keptBytes_ their sum.
class Kept {
public:
    void* Take(std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->second != size) continue;
            void* block = it->first;
            keptBytes_ -= size;
            kept_.erase(it);
            return block;
        }
        return nullptr;
    }
    bool Give(void* block, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keptBytes_ + size > kKeptBytes) return false;
        kept_.emplace_back(block, size);
        keptBytes_ += size;
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<void*, std::size_t>> kept_;
    std::size_t keptBytes_ = 0;
};

// Never destroyed: results held by objects that outlive it give their blocks back to it.
Kept& Blocks() {
    static Kept* kept = new Kept;
    return *kept;
}

}  // namespace

void* TakeRowBlock(std::size_t bytes) {
    if (bytes < kSmallest) return ::operator new(bytes);
    const std::size_t size = ClassBytes(bytes);
    if (void* block = Blocks().Take(size)) return block;
    return ::operator new(size);
}

void GiveRowBlock(void* block, std::size_t bytes) {
    if (bytes < kSmallest || !Blocks().Give(block, ClassBytes(bytes))) ::operator delete(block);
}

}  // namespace tivor::store::detail
