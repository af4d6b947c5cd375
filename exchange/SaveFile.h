// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

namespace tivor::exchange {

// A file written beside its place under a new name, then moved into place whole: every write,
// the sync to the disk, the close and the move are checked, so that a full disk is never
// taken for success. Until Commit() an existing file of that name is left exactly as it was,
// and a file that is not committed is removed. Unbuffered: what Write() accepted is with the
// system, so no flush at the end can fail unseen.
class SaveFile {
public:
    explicit SaveFile(QString path);
    ~SaveFile();  // removes the file aside unless it was committed
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    [[nodiscard]] bool Open();
    [[nodiscard]] bool Write(QByteArrayView bytes);
    // Syncs and closes the file, which stays aside (for files that go into place together:
    // each is finished before any is moved).
    [[nodiscard]] bool Finish();
    // Finishes the file and moves it into place, replacing one of that name.
    [[nodiscard]] bool Commit();
    // "/home/u/words.csv: No space left on device", after a call that returned false.
    QString Error() const { return error_; }

private:
    bool Fail(const QString& reason);
    void Discard();
    QString path_;           // where the file goes
    QString aside_;          // where it is written meanwhile: a name no file had
    int fd_ = -1;            // open on aside_, or -1
    bool finished_ = false;  // aside_ is written, synced and closed, and not yet moved
    QString error_;          // the reason of the first failure, with the path
};

}  // namespace tivor::exchange
