// SPDX-License-Identifier: MIT
#pragma once

#include "RawBuffer.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tivor::store {

namespace detail {

// Blocks of memory for search results, kept when freed for the next search to take again (a
// few dozen megabytes at most): a block the system gives afresh costs a page fault for every
// four kilobytes written, and giving it back costs every core a flush of its address cache,
// which at a million rows cost a key more than its scan. Small blocks go to the heap.
void* TakeRowBlock(std::size_t bytes);
void GiveRowBlock(void* block, std::size_t bytes);

}  // namespace detail

// Leaves the elements a vector grows by unset (resize without a value) instead of zeroing
// them, as LeftUnset does, from blocks kept between searches: the scan sizes its output for
// every row at once and writes only the rows it keeps, and zeroing four bytes a row costs a
// rare term more than its whole scan. Its memory is kept from one search to the next.
template <typename T>
struct UninitialisedAllocator : LeftUnset<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(detail::TakeRowBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::GiveRowBlock(p, n * sizeof(T)); }
};

// Rows of the word index, as a search finds them.
using RowNumbers = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

}  // namespace tivor::store
