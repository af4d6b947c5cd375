// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tivor::store {

// Leaves the elements a vector grows by uninitialised (resize without a value) instead of
// zeroing them: the scan sizes its output for every row at once and writes only the rows it
// keeps, and zeroing four bytes a row costs a rare term more than its whole scan.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Rows of the word index, as a search finds them.
using RowNumbers = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

}  // namespace tivor::store
