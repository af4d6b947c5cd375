// SPDX-License-Identifier: MIT
#include "Backups.h"

#include "BackupClock.h"
#include "BackupFiles.h"
#include "Prune.h"

#include <QFile>

#include <utility>

namespace tivor::backup {

// Makes a dictionary's backups on one worker thread, with room for a single pending request.
// Changed, Tick and Closing decide on the caller's side whether to call Ask, which sets wanted_
// and wakes Run; Run makes the backup with lock_ released, prunes after a success, then records
// the outcome under the lock. wake_ serves both directions, so each wait tests its own predicate
// and notifications go to all waiters.
Backups::Backups(const QString& dictionaryPath, const QString& folder, bool automatic,
                 std::function<void()> landed)
    : dictionary_(dictionaryPath),
      folder_(folder),
      automatic_(automatic),
      run_(Now()),
      landed_(std::move(landed)),
      thread_(QThread::create([this] { Run(); })) {
    thread_->start();
}

// A request still pending is carried out before the thread ends, since Run returns only when
// wanted_ is false.
Backups::~Backups() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_->wait();
}

bool Backups::Due() const {
    // After a backup asked for at 09:00:00, 09:29:59 gives 1799 seconds and is not due; 09:30:00
    // gives 1800 and is.
    return !lastAsked_.isValid() || lastAsked_.secsTo(Now()) >= kEverySecs;
}

void Backups::Ask() {
    // Cleared before the backup begins, so a change that comes while it runs sets it again and can
    // lead to another.
    changed_ = false;
    lastAsked_ = Now();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_) return;
        wanted_ = true;
        wantedAt_ = lastAsked_;
    }
    wake_.notify_all();
}

void Backups::Changed() {
    changed_ = true;
    if (automatic_ && Due()) Ask();
}

void Backups::Tick() {
    if (automatic_ && changed_ && Due()) Ask();
}

void Backups::Closing() {
    if (automatic_ && changed_) Ask();
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
}

void Backups::WaitIdle(std::unique_lock<std::mutex>& hold) {
    wake_.wait(hold, [this] { return !wanted_ && !busy_; });
}

Done Backups::BackUpNow(Made* made) {
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
    wanted_ = true;
    wantedAt_ = Now();
    // The lock is held from the idle wait to here, so the next backup to end is this one: with
    // finished_ at 4, wait for 5.
    const std::uint64_t mine = finished_ + 1;
    wake_.notify_all();
    wake_.wait(hold, [&] { return finished_ >= mine; });
    if (last_.Ok()) {
        stopped_ = false;  // the folder takes backups again
        trouble_.clear();
        *made = lastMade_;
    }
    return last_;
}

QString Backups::TakeTrouble() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(trouble_, QString());
}

std::uint64_t Backups::Finished() const {
    std::lock_guard<std::mutex> hold(lock_);
    return finished_;
}

void Backups::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return ending_ || wanted_ || !swept_; });
        if (!swept_) {
            // Off the window's thread, so that a start never reads the folder.
            swept_ = true;
            hold.unlock();
            RemoveLeftovers(folder_, dictionary_);
            hold.lock();
            continue;
        }
        if (!wanted_) return;  // ending, with nothing asked for
        // Taken and cleared under the lock, so a request made while this backup runs stays set for
        // the next round.
        const QDateTime at = wantedAt_;
        wanted_ = false;
        busy_ = true;
        hold.unlock();
        Made made;
        Done done = MakeBackup(dictionary_, folder_, at, run_, &made);
        if (done.Ok()) Prune();  // only now that the new one is known whole
        hold.lock();
        busy_ = false;
        ++finished_;
        last_ = done;
        lastMade_ = made;
        if (!done.Ok()) {
            stopped_ = true;
            trouble_ = done.error;
        }
        wake_.notify_all();
        if (landed_) {
            // Called without the lock, so that landed_ may call TakeTrouble or Finished, which
            // take this non-recursive mutex themselves.
            hold.unlock();
            landed_();
            hold.lock();
        }
    }
}

void Backups::Prune() {
    const std::vector<BackupFile> files = ListBackups(folder_);
    std::vector<Dated> all;
    all.reserve(files.size());
    for (const BackupFile& f : files) all.push_back({f.at, RunOf(f.path).toSecsSinceEpoch()});
    const std::vector<bool> kept = Kept(all, Now());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!kept[i]) QFile::remove(files[i].path);
}

}  // namespace tivor::backup
