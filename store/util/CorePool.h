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
// that a keystroke pays for waking them, not for starting them; each is started by the
// first batch that needs it. Work handed to them must be a pure function of what the caller
// holds still until Run returns.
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
// the pool is going (under the bell's mutex). workers_ grows under turn_ only. mode is, for its own
// thread only, how that thread's batches run: on the workers, alone while an Alone lives there, on
// threads of their own while an OwnThreads does.
class CorePool {
public:
    static CorePool& Instance();
    ~CorePool();
    CorePool(const CorePool&) = delete;
    CorePool& operator=(const CorePool&) = delete;

    // The caller and the workers together; 1 on a thread that works alone.
    std::size_t Cores() const { return mode_ == Mode::Alone ? 1 : helpers_ + 1; }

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

    // Starts workers, under turn_, until there are `count`.
    void StartWorkers(std::size_t count);

    std::size_t helpers_ = 0;  // the workers there may be: one per core beside the caller's
    std::vector<std::unique_ptr<Bell>> bells_;  // one per worker: how it is called to a batch
    std::vector<std::thread> workers_;          // started as batches first need them
    std::mutex turn_;                           // held by the caller for a whole batch
    std::mutex mutex_;                          // guards the batch's fields below
    std::condition_variable finished_;  // for the caller: the last task done, the last worker out
    const std::function<void(std::size_t)>* task_ = nullptr;  // the batch's task; null: none open
    std::size_t tasks_ = 0;                                   // how many tasks the open batch has
    std::size_t inside_ = 0;                                  // workers still inside the open batch
    std::uint64_t batch_ = 0;                                 // the number of the batch last opened
    std::atomic<std::size_t> next_{0};                        // the batch's next task to take
    std::atomic<std::size_t> done_{0};                        // and how many of its tasks are done
};

// Splits 0..count into about equal ranges, one task each on the pool's cores, each given
// [begin, end); small counts (below minPerCore a core) stay on the calling thread.
void ForRangesOnAllCores(std::size_t count, std::size_t minPerCore,
                         const std::function<void(std::size_t begin, std::size_t end)>& range);

// std::sort of items[0 .. n) over the pool's cores, without merging: items sampled at even
// steps give splitters that cut the items into several buckets a core, each item finds its
// bucket by a binary search among them, is moved there, and the buckets are sorted each on
// its own, every item of a bucket before every one of the next. Not stable, like std::sort.
// Many equal items make one large bucket: right, only slower.
template <typename T, typename Less>
void SortOnAllCores(T* items, std::size_t n, Less less) {
    CorePool& pool = CorePool::Instance();
    const std::size_t pieces = std::min(pool.Cores(), n / 16384);
    if (pieces < 2) {
        std::sort(items, items + n, less);
        return;
    }
    constexpr std::size_t kBucketsPerCore = 4, kSamplesPerBucket = 32;
    const std::size_t buckets = pieces * kBucketsPerCore;
    std::vector<T> splitters;
    {
        std::vector<T> sample;
        const std::size_t samples = buckets * kSamplesPerBucket;
        sample.reserve(samples);
        for (std::size_t k = 0; k < samples; ++k) sample.push_back(items[n * k / samples]);
        std::sort(sample.begin(), sample.end(), less);
        for (std::size_t b = 1; b < buckets; ++b)
            splitters.push_back(sample[b * kSamplesPerBucket]);
    }
    // A piece's items, counted by bucket; then where each piece's share of a bucket begins.
    auto pieceBound = [&](std::size_t p) { return n * p / pieces; };
    RawBuffer<std::uint32_t> bucketOf(n);
    std::vector<std::size_t> at(pieces * buckets, 0);
    pool.Run(pieces, [&](std::size_t p) {
        std::size_t* count = &at[p * buckets];
        for (std::size_t i = pieceBound(p); i < pieceBound(p + 1); ++i) {
            const auto b = static_cast<std::uint32_t>(
                std::upper_bound(splitters.begin(), splitters.end(), items[i], less) -
                splitters.begin());
            bucketOf[i] = b;
            ++count[b];
        }
    });
    std::vector<std::size_t> bucketStart(buckets + 1, 0);
    for (std::size_t b = 0, sum = 0; b < buckets; ++b) {
        bucketStart[b] = sum;
        for (std::size_t p = 0; p < pieces; ++p) {
            const std::size_t count = at[p * buckets + b];
            at[p * buckets + b] = sum;
            sum += count;
        }
        bucketStart[b + 1] = sum;
    }
    RawBuffer<T> scratch(n);
    pool.Run(pieces, [&](std::size_t p) {
        std::size_t* next = &at[p * buckets];
        for (std::size_t i = pieceBound(p); i < pieceBound(p + 1); ++i)
            scratch[next[bucketOf[i]]++] = std::move(items[i]);
    });
    pool.Run(buckets, [&](std::size_t b) {
        T* first = scratch.data() + bucketStart[b];
        T* last = scratch.data() + bucketStart[b + 1];
        std::sort(first, last, less);
        std::move(first, last, items + bucketStart[b]);
    });
}

}  // namespace tivor::store
