// SPDX-License-Identifier: MIT
#include "BackupClock.h"

#include <mutex>

namespace tivor::backup {

namespace {

// Keeps one replaceable clock for the whole process, read and swapped under one lock.
std::mutex& ClockLock() {
    static std::mutex lock;
    return lock;
}

std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

QDateTime Now() {
    std::lock_guard<std::mutex> hold(ClockLock());
    // A set clock runs with the lock held, so it must not call Now() or SetClock().
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock) {
    std::lock_guard<std::mutex> hold(ClockLock());
    Clock() = std::move(clock);
}

}  // namespace tivor::backup
