// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::store {

// What the file system says of the file at a path: which file it is (device and inode; on
// Windows, where a file open in SQLite cannot be renamed over, the inode is 0) and when and
// how its bytes last changed. A program that copies another file over this one in place
// keeps the inode but changes the size or the modification time.
struct FileStamp {
    bool exists = false;
    qint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // mtime, in ns

    // The same file (not another renamed over it, nor none).
    bool SameFile(const FileStamp& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // The same file with the same bytes, as far as the file system tells. The status time is
    // not compared: a change of the file's permissions or owner (made read-only by the user)
    // moves it too, and changes no byte.
    bool SameBytes(const FileStamp& other) const {
        return SameFile(other) && size == other.size && modifiedNs == other.modifiedNs;
    }
};

FileStamp StampOf(const QString& path);
// Whether every commit changes the file's change counter: not in write-ahead-log mode, where
// a commit goes to the log and a checkpoint later writes the file under the same counter.
bool CountsCommits(const QString& path);
// SQLite's change counter in the file's header, which every commit changes; empty when the
// file cannot be read or does not count its commits (CountsCommits).
QByteArray ChangeCounterOf(const QString& path);

// The dictionary's file as long work on a connection of its own finds it: the path to open,
// the file that must still be at that path when the work commits, and its bytes as the
// window last knew them (stamp and change counter): bytes changed since under the same
// counter were copied over it in place, not committed.
struct WorkFile {
    QString path;
    FileStamp file;
    QByteArray counter;
};

}  // namespace tivor::store
