// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tivor::store {

// Room for n items of a plain type, not cleared: each item is written before it is read,
// and the pages are then first touched by the cores that fill them. Clearing a large buffer
// costs a page fault a page on one core (tens of milliseconds for a million rows).
template <typename T>
class RawBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "only plain items may be written into storage that was never cleared");

public:
    explicit RawBuffer(std::size_t n)
        : data_(static_cast<T*>(::operator new(n * sizeof(T)))), size_(n) {}
    T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) const { return data_.get()[i]; }

private:
    struct Free {
        void operator()(T* p) const { ::operator delete(p); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_;
};

// An allocator whose resize() leaves new plain items unset instead of clearing them, for
// vectors whose every new item is written next, by the cores that fill them.
template <typename T>
struct LeftUnset : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = LeftUnset<U>;
    };
    LeftUnset() = default;
    template <typename U>
    LeftUnset(const LeftUnset<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UnsetVector = std::vector<T, LeftUnset<T>>;

}  // namespace tivor::store
