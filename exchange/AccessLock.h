// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::exchange {

// One start's hold on converting the Access file at a path: a lock on the file beside it,
// "<path>.converting.lock", that the system lets go of when the holding process ends,
// however it ends, so that the lock of a process that is gone never blocks the next start.
// (QLockFile tells a stale lock by the process number written in it: a kill between the
// file's making and its writing leaves it empty, and a killed process its parent has not
// yet reaped still answers to its number, so either kept every later start out.) The file
// goes with the lock. Not copyable; let go of when destroyed.
class ConversionLock {
public:
    explicit ConversionLock(const QString& path);
    ~ConversionLock();
    ConversionLock(const ConversionLock&) = delete;
    ConversionLock& operator=(const ConversionLock&) = delete;

    bool Held() const { return state_ == State::Held; }
    // Another process (or another lock in this one) holds it; otherwise, when not held,
    // nothing can be written beside the file.
    bool HeldElsewhere() const { return state_ == State::HeldElsewhere; }

private:
    enum class State { Held, HeldElsewhere, Unavailable };
    void Take();

    const QString file_;  // the lock's file
    State state_ = State::Unavailable;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;  // the file opened for us alone, deleted when closed
#else
    int fd_ = -1;  // the file, locked (flock) while held
#endif
};

}  // namespace tivor::exchange
