// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace tivor::store {

class Reloader;

// Where the dictionary's file stands for the next write of ours. Every write asks first;
// one refused for kReplaced or kRewritten tells the user why and brings the state back to
// kOpen, since the words shown are then the file's own again.
enum class FileState {
    kOpen,       // the connection has the file at the path open, writable as far as known
    kReadOnly,   // a write was refused as read-only: the connection is opened afresh first
    kReplaced,   // another file took this one's place and was read whole
    kRewritten,  // another program rewrote the file in place and it was read whole again
    kRemoved,    // no file at the path: the words as last read are listed
};

// The refusal of a write while the state is kReplaced or kRewritten: "…, so <refused>."
QString RefusalFor(FileState state, const QString& path, const QString& refused);

// While one lives, long work of ours runs on the dictionary's file on a connection of its
// own: the background read holds no lock on the file (it would hold up the work's commit),
// and no other file is taken in at the path, so that the work's commit and the words shown
// stay with the file the work began on. Any thread may let it go; it may outlive the
// dictionary.
class WorkHold {
public:
    WorkHold(std::shared_ptr<Reloader> reloader, std::shared_ptr<std::atomic<int>> holds);
    ~WorkHold();
    WorkHold(const WorkHold&) = delete;
    WorkHold& operator=(const WorkHold&) = delete;

private:
    std::shared_ptr<std::atomic<int>> holds_;  // how many the dictionary has handed out
    std::shared_ptr<Reloader> reloader_;       // paused while this lives
};

}  // namespace tivor::store
