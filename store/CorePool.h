// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tivor::store {

// Worker threads kept for the life of the program, one per core beside the caller's, so
// that a keystroke pays for waking them, not for starting them. Work handed to them must be
// a pure function of what the caller holds still until Run returns.
//
// Each worker sleeps on a bell of its own, which the caller rings: woken threads do not
// queue for one lock, and the caller starts on the tasks at once, the workers joining as
// they wake. Tasks are taken and counted without the lock. A thread that has just finished
// stays awake a few tens of microseconds (a worker for the next batch of the same search,
// as a scan's rows are gathered by another; the caller for the last tasks on other cores)
// before it sleeps.
//
// State, under mutex_: task_ is the batch being run (null between batches and once all its
// tasks are done), tasks_ its number of tasks, inside_ how many workers are taking its tasks
// now, batch_ counts batches so that a worker woken late knows its batch has gone. Beside
// it, atomics read by the taking threads: next_ the first task not yet taken, done_ how many
// have finished. A bell's batch is the last batch its worker was called to, stopping that
// the pool is going (under the bell's mutex). mode is, for its own thread only, how that
// thread's batches run: on the workers, alone while an Alone lives there, on threads of
// their own while an OwnThreads does.
class CorePool {
public:
    static CorePool& Instance();
    ~CorePool();
    CorePool(const CorePool&) = delete;
    CorePool& operator=(const CorePool&) = delete;

    // The caller and the workers together; 1 on a thread that works alone.
    std::size_t Cores() const { return mode_ == Mode::Alone ? 1 : workers_.size() + 1; }

    // While one lives, the thread that made it runs every task itself, one after another:
    // work in the background leaves the cores to the window's own searches, which would
    // otherwise wait for its turn.
    class Alone {
    public:
        Alone() : before_(mode_) { mode_ = Mode::Alone; }
        ~Alone() { mode_ = before_; }
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;

    private:
        int before_;
    };
    // While one lives, the thread that made it runs its batches on as many threads as the
    // pool has cores, started for each batch: background work that the user waits for
    // (meanings being read) uses every core without taking the workers' turn from the
    // window's searches, which would wait for a whole batch.
    class OwnThreads {
    public:
        OwnThreads() : before_(mode_) { mode_ = Mode::OwnThreads; }
        ~OwnThreads() { mode_ = before_; }
        OwnThreads(const OwnThreads&) = delete;
        OwnThreads& operator=(const OwnThreads&) = delete;

    private:
        int before_;
    };

    // Runs task(0) .. task(tasks - 1) on the workers and the calling thread (on at most
    // `threads` of them, 0 for all), and returns once all are done. Callers on other threads
    // wait their turn; a task must not call Run.
    void Run(std::size_t tasks, const std::function<void(std::size_t)>& task,
             std::size_t threads = 0);

private:
    CorePool();
    // Takes tasks of the current batch, which has `tasks`, until none is left.
    void Work(const std::function<void(std::size_t)>& task, std::size_t tasks);
    // Joins batch `batch` if it is still open and takes its tasks.
    void Join(std::uint64_t batch);
    void Loop(std::size_t worker);
    // Calls the first `workers` workers to batch `batch`.
    void Ring(std::size_t workers, std::uint64_t batch);
    // The next batch worker `worker` is called to after `seen`, 0 once the pool stops.
    std::uint64_t WaitForBell(std::size_t worker, std::uint64_t seen);
    // Waits, under `lock`, until every task is done and every worker gone, then closes.
    void Finish(std::unique_lock<std::mutex>& lock);

    struct Mode {
        enum { Shared, Alone, OwnThreads };
    };
    void RunOnOwnThreads(std::size_t tasks, const std::function<void(std::size_t)>& task,
                         std::size_t threads);

    struct Bell {
        std::mutex mutex;
        std::condition_variable rung;
        std::atomic<std::uint64_t> batch{0};
        bool stopping = false;
    };

    static thread_local int mode_;

    std::vector<std::unique_ptr<Bell>> bells_;
    std::vector<std::thread> workers_;
    std::mutex turn_;  // held by the caller for a whole batch
    std::mutex mutex_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t tasks_ = 0, inside_ = 0;
    std::uint64_t batch_ = 0;
    std::atomic<std::size_t> next_{0}, done_{0};
};

// Splits 0..count into about equal ranges, one task each on the pool's cores, each given
// [begin, end); small counts (below minPerCore a core) stay on the calling thread.
void ForRangesOnAllCores(std::size_t count, std::size_t minPerCore,
                         const std::function<void(std::size_t begin, std::size_t end)>& range);

// std::sort over the pool's cores: stretches sorted at once, then merged pairwise, each
// round's merges at once. Not stable, like std::sort.
template <typename T, typename Less>
void SortOnAllCores(std::vector<T>& items, Less less) {
    const std::size_t n = items.size();
    const std::size_t parts = std::min(CorePool::Instance().Cores(), n / 16384);
    if (parts < 2) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    auto bound = [&](std::size_t i) { return items.begin() + std::ptrdiff_t(n * i / parts); };
    CorePool::Instance().Run(parts,
                             [&](std::size_t i) { std::sort(bound(i), bound(i + 1), less); });
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        CorePool::Instance().Run(pairs, [&](std::size_t p) {
            const std::size_t first = 2 * width * p;
            const std::size_t middle = std::min(first + width, parts);
            const std::size_t last = std::min(first + 2 * width, parts);
            if (middle < last) std::inplace_merge(bound(first), bound(middle), bound(last), less);
        });
    }
}

}  // namespace tivor::store
