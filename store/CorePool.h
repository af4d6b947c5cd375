// SPDX-License-Identifier: MIT
#pragma once

#include "RawBuffer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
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

namespace detail {

// How many of a's items come first among the first d of a and b merged (a's first on ties,
// as std::merge takes them): the merge's output can so be cut anywhere and each piece
// merged apart.
template <typename It, typename Less>
std::size_t TakenFromFirst(It a, std::size_t na, It b, std::size_t nb, std::size_t d, Less& less) {
    std::size_t lo = d > nb ? d - nb : 0, hi = std::min(d, na);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        if (!less(b[std::ptrdiff_t(d - i - 1)], a[std::ptrdiff_t(i)]))
            lo = i + 1;  // a[i] goes before b[d - i - 1]: more of a is taken
        else
            hi = i;
    }
    return lo;
}

}  // namespace detail

// std::sort of items[0 .. n) over the pool's cores: stretches sorted at once, then merged
// pairwise into a second buffer and back, each round on every core (a pair's merge cut into
// pieces when there are fewer pairs than cores, as in the last rounds). Not stable, like
// std::sort.
template <typename T, typename Less>
void SortOnAllCores(T* items, std::size_t n, Less less) {
    CorePool& pool = CorePool::Instance();
    const std::size_t parts = std::min(pool.Cores(), n / 16384);
    if (parts < 2) {
        std::sort(items, items + n, less);
        return;
    }
    auto bound = [&](std::size_t i) { return n * i / parts; };
    pool.Run(parts,
             [&](std::size_t i) { std::sort(items + bound(i), items + bound(i + 1), less); });
    RawBuffer<T> scratch(n);
    T* from = items;
    T* to = scratch.data();
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        const std::size_t pieces = std::max<std::size_t>(1, parts / pairs);
        pool.Run(pairs * pieces, [&](std::size_t task) {
            const std::size_t p = task / pieces, piece = task % pieces;
            const std::size_t first = bound(2 * width * p);
            const std::size_t middle = bound(std::min(2 * width * p + width, parts));
            const std::size_t last = bound(std::min(2 * width * (p + 1), parts));
            const std::size_t na = middle - first, nb = last - middle, total = na + nb;
            const std::size_t d0 = total * piece / pieces, d1 = total * (piece + 1) / pieces;
            const T* a = from + first;
            const T* b = from + middle;
            const std::size_t i0 = detail::TakenFromFirst(a, na, b, nb, d0, less);
            const std::size_t i1 = detail::TakenFromFirst(a, na, b, nb, d1, less);
            std::merge(std::make_move_iterator(a + i0), std::make_move_iterator(a + i1),
                       std::make_move_iterator(b + (d0 - i0)),
                       std::make_move_iterator(b + (d1 - i1)), to + first + d0, less);
        });
        std::swap(from, to);
    }
    if (from != items) {
        ForRangesOnAllCores(n, 16384, [&](std::size_t begin, std::size_t end) {
            std::move(from + begin, from + end, items + begin);
        });
    }
}

}  // namespace tivor::store
