// SPDX-License-Identifier: MIT
#include "CorePool.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace tivor::store {

// Hands out numbered tasks to a fixed set of threads and the thread that asked. Run publishes a
// batch under mutex_ and wakes workers; Loop sees the new batch number and enters Work, where the
// caller takes tasks as well, and whoever finishes the last task signals the caller. The calling
// thread's mode_ can divert Run to a plain loop or to threads started for that batch; neither
// takes turn_ or touches the shared batch state.
thread_local int CorePool::mode_ = CorePool::Mode::Shared;

CorePool& CorePool::Instance() {
    static CorePool pool;
    return pool;
}

CorePool::CorePool() {
    // The cores this process may run on, not all the machine has: a container or a CPU
    // affinity mask may allow only some.
    const int cores = QThread::idealThreadCount();
    // One core is left to the caller: 8 cores give 7 workers, 64 give 31, and 1 gives none, so Run
    // then does everything on the calling thread.
    const unsigned helpers = cores > 1 ? std::min(unsigned(cores) - 1, 31u) : 0u;
    for (unsigned i = 0; i < helpers; ++i) workers_.emplace_back([this] { Loop(); });
}

CorePool::~CorePool() {
    {
        // Set under the mutex so that a worker between testing its wait condition and falling
        // asleep cannot miss the wake-up, which would hang the join.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void CorePool::Run(std::size_t tasks, const std::function<void(std::size_t)>& task,
                   std::size_t threads) {
    if (tasks == 0) return;
    if (mode_ == Mode::Alone) {
        for (std::size_t i = 0; i < tasks; ++i) task(i);
        return;
    }
    if (mode_ == Mode::OwnThreads) {
        RunOnOwnThreads(tasks, task, threads);
        return;
    }
    std::lock_guard<std::mutex> turn(turn_);
    // The caller counts as one thread: with 7 workers, threads = 4 and 3 tasks, min(3, 7, 2) wakes
    // 2.
    const std::size_t helpers =
        std::min({threads ? threads - 1 : workers_.size(), workers_.size(), tasks - 1});
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        tasks_ = tasks;
        next_ = 0;
        done_ = 0;
        helpers_ = helpers;
        joined_ = 0;
        ++batch_;
    }
    if (helpers == workers_.size()) {
        wake_.notify_all();
    } else {
        for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
    }
    Work();
    std::unique_lock<std::mutex> lock(mutex_);
    // Having no task left to take is not enough: workers may still be inside theirs, using the
    // caller's function.
    finished_.wait(lock, [this] { return done_ == tasks_; });
    // A worker that wakes late finds null here and leaves, instead of calling a function that may
    // be gone.
    task_ = nullptr;
}

void CorePool::RunOnOwnThreads(std::size_t tasks, const std::function<void(std::size_t)>& task,
                               std::size_t threads) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < tasks; i = next++) task(i);
    };
    std::vector<std::thread> helpers;
    // Run has already returned for zero tasks, so the subtraction cannot wrap; 3 tasks on 8 cores
    // start 2 threads.
    const std::size_t count =
        std::min({tasks, workers_.size() + 1, threads ? threads : workers_.size() + 1}) - 1;
    helpers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

void CorePool::Work() {
    for (;;) {
        std::size_t mine;
        const std::function<void(std::size_t)>* task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!task_ || next_ >= tasks_) return;
            mine = next_++;
            task = task_;
        }
        (*task)(mine);
        std::lock_guard<std::mutex> lock(mutex_);
        if (++done_ == tasks_) finished_.notify_one();
    }
}

void CorePool::Loop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing batch numbers lets a worker that was busy or not yet waiting when the
            // wake-up came still notice the batch.
            wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_) return;
            seen = batch_;
            if (joined_ >= helpers_) continue;  // the batch has all the threads it may have
            ++joined_;
        }
        Work();
    }
}

void ForRangesOnAllCores(std::size_t count, std::size_t minPerCore,
                         const std::function<void(std::size_t begin, std::size_t end)>& range) {
    CorePool& pool = CorePool::Instance();
    // 100000 items at 16384 a core make 6 parts on 8 cores, the first two being [0, 16666) and
    // [16666, 33333). A count of 0 still calls range once, with (0, 0).
    const std::size_t parts = std::max<std::size_t>(
        1, std::min(pool.Cores(), count / std::max<std::size_t>(1, minPerCore)));
    if (parts == 1) {
        range(0, count);
        return;
    }
    pool.Run(parts, [&](std::size_t i) { range(count * i / parts, count * (i + 1) / parts); });
}

}  // namespace tivor::store
