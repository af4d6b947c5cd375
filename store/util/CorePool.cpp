// SPDX-License-Identifier: MIT
#include "CorePool.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tivor::store {

thread_local int CorePool::mode_ = CorePool::Mode::Shared;

CorePool& CorePool::Instance() {
    static CorePool pool;
    return pool;
}

namespace {

// How long a thread waits awake for what another is about to do, before it sleeps: long
// enough to span the gap between the batches of one search, short enough that an idle
// program uses no processor.
constexpr auto kStayAwake = std::chrono::microseconds(40);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Whether `ready` came true within kStayAwake.
template <typename Ready>
bool SpinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kStayAwake;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

}  // namespace

CorePool::CorePool() {
    // The cores this process may run on, not all the machine has: a container or a CPU
    // affinity mask may allow only some.
    const int cores = QThread::idealThreadCount();
    helpers_ = cores > 1 ? std::min(std::size_t(cores) - 1, std::size_t(31)) : 0;
    for (std::size_t i = 0; i < helpers_; ++i) bells_.push_back(std::make_unique<Bell>());
}

// A small dictionary never needs more than the caller's own core, and then no worker's
// stack and heap are made at all; a large one starts them as its first read shares out.
void CorePool::StartWorkers(std::size_t count) {
    while (workers_.size() < count) {
        const std::size_t i = workers_.size();
        workers_.emplace_back([this, i] { Loop(i); });
    }
}

CorePool::~CorePool() {
    for (auto& bell : bells_) {
        {
            std::lock_guard<std::mutex> lock(bell->mutex);
            bell->stopping = true;
        }
        bell->rung.notify_one();
    }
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
    const std::size_t helpers = std::min({threads ? threads - 1 : helpers_, helpers_, tasks - 1});
    StartWorkers(helpers);
    std::uint64_t batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        tasks_ = tasks;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        batch = ++batch_;
    }
    Ring(helpers, batch);
    Work(task, tasks);
    // The last tasks are short ones on other cores: waiting awake spares a wake-up.
    SpinUntil([&] { return done_.load(std::memory_order_acquire) == tasks; });
    std::unique_lock<std::mutex> lock(mutex_);
    Finish(lock);
}

void CorePool::Finish(std::unique_lock<std::mutex>& lock) {
    finished_.wait(lock, [this] { return done_.load(std::memory_order_acquire) == tasks_; });
    task_ = nullptr;  // a worker woken late finds the batch gone
    finished_.wait(lock, [this] { return inside_ == 0; });
}

void CorePool::Ring(std::size_t workers, std::uint64_t batch) {
    for (std::size_t i = 0; i < workers; ++i) {
        Bell& bell = *bells_[i];
        {
            std::lock_guard<std::mutex> lock(bell.mutex);
            bell.batch.store(batch, std::memory_order_relaxed);
        }
        bell.rung.notify_one();
    }
}

void CorePool::RunOnOwnThreads(std::size_t tasks, const std::function<void(std::size_t)>& task,
                               std::size_t threads) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < tasks; i = next++) task(i);
    };
    std::vector<std::thread> helpers;
    const std::size_t count = std::min({tasks, helpers_ + 1, threads ? threads : helpers_ + 1}) - 1;
    helpers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

void CorePool::Work(const std::function<void(std::size_t)>& task, std::size_t tasks) {
    for (;;) {
        const std::size_t mine = next_.fetch_add(1, std::memory_order_relaxed);
        if (mine >= tasks) return;
        task(mine);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

void CorePool::Join(std::uint64_t batch) {
    const std::function<void(std::size_t)>* task;
    std::size_t tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (batch_ != batch || !task_) return;
        task = task_;
        tasks = tasks_;
        ++inside_;
    }
    Work(*task, tasks);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inside_ == 0) finished_.notify_one();
}

std::uint64_t CorePool::WaitForBell(std::size_t worker, std::uint64_t seen) {
    Bell& bell = *bells_[worker];
    SpinUntil([&] { return bell.batch.load(std::memory_order_relaxed) != seen; });
    std::unique_lock<std::mutex> lock(bell.mutex);
    bell.rung.wait(lock, [&] { return bell.stopping || bell.batch != seen; });
    return bell.stopping ? 0 : bell.batch.load(std::memory_order_relaxed);
}

void CorePool::Loop(std::size_t worker) {
    std::uint64_t seen = 0;
    for (;;) {
        seen = WaitForBell(worker, seen);
        if (seen == 0) return;
        Join(seen);
    }
}

void ForRangesOnAllCores(std::size_t count, std::size_t minPerCore,
                         const std::function<void(std::size_t begin, std::size_t end)>& range) {
    CorePool& pool = CorePool::Instance();
    const std::size_t parts = std::max<std::size_t>(
        1, std::min(pool.Cores(), count / std::max<std::size_t>(1, minPerCore)));
    if (parts == 1) {
        range(0, count);
        return;
    }
    pool.Run(parts, [&](std::size_t i) { range(count * i / parts, count * (i + 1) / parts); });
}

}  // namespace tivor::store
