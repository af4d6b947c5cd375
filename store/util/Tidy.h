// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <thread>
#include <vector>

namespace tivor::store {

// Lets go of what a read of every word no longer needs (the rows as read, the words listed
// before), and gives what the heaps then hold free back to the system, on a thread of its
// own: the window lists the words meanwhile. Freeing a million rows costs some milliseconds.
//
// State: thread_ is the last release, running or done and not yet waited for; a new release
// waits for it first, and so does the destructor.
class Tidy {
public:
    Tidy() = default;
    ~Tidy();
    Tidy(const Tidy&) = delete;
    Tidy& operator=(const Tidy&) = delete;

    // What is handed over must be no one else's to change: only its last owner frees it.
    void Release(std::vector<std::shared_ptr<const void>> garbage);

private:
    std::thread thread_;
};

}  // namespace tivor::store
