// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "WordIndex.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tivor::store {

// Every word of the file read again on a thread of its own, on a connection of its own, in
// one read transaction, while the words as they are known stay searchable. On one core:
// the window's searches keep the others.
//
// State: result_ is filled, and done_ set, once the read has ended, well or not; db_ is the
// thread's connection while it is open (so that it can be interrupted), guarded by mutex_
// with cancelled_ (no more reading wanted) and reading_ (a read transaction may be open;
// unlocked_ is told when it is cleared).
class Reread {
public:
    struct Result {
        std::shared_ptr<const WordIndex> index;  // null when the read failed
        bool differs = false;                    // from `known`, row for row
        DbError error;
    };
    // finished is called on the reading thread once the result is ready.
    Reread(const QString& path, std::shared_ptr<const WordIndex> known,
           std::function<void()> finished);
    // Stops the read as soon as SQLite allows, and waits for the thread.
    ~Reread();
    Reread(const Reread&) = delete;
    Reread& operator=(const Reread&) = delete;

    bool done() const { return done_; }
    // Ends the read at once, if it is still reading, and returns once the thread holds no
    // lock on the file: a write of ours would otherwise wait for the read to end. The read
    // then ends with SQLITE_INTERRUPT.
    void StopReading();
    // Once done.
    Result Take();

private:
    void Run(const QString& path);

    std::shared_ptr<const WordIndex> known_;
    std::function<void()> finished_;
    Result result_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    bool cancelled_ = false;
    bool reading_ = true;
    std::condition_variable unlocked_;
    std::thread thread_;
};

}  // namespace tivor::store
