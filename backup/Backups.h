// SPDX-License-Identifier: MIT
#pragma once

#include "BackupCopy.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tivor::backup {

// How long after a backup the next one waits while changes are made.
constexpr qint64 kEverySecs = 30 * 60;

// The dictionary's backups while a window changes it, made on a thread of their own so that
// no key waits for one: after the first change of a run, then at most every 30 minutes while
// changes are made, and when the window closes after a change; each new one checked, then
// the folder pruned (Prune.h). A backup that fails stops them for the run and is told once.
//
// The window's thread alone calls the members, but BackUpNow, which any thread may call (a
// restore's work waits for it on a thread of its own). State on the window's thread: automatic_
// whether changes ask for backups (the settings may turn them off; a restore still makes its own);
// changed_ that a change came since the last backup was asked for; lastAsked_ when that was
// (invalid before the first). Shared with the worker under lock_: swept_ that leftovers of
// a run cut short were removed; wanted_ a backup is asked for (at wantedAt_) and not yet
// begun; busy_ one is being made; finished_ how many ended, last_ and lastMade_ how the
// latest did; stopped_ that one failed, trouble_ why, until taken; ending_ the thread is to
// end.
class Backups {
public:
    // landed is called on the worker's thread after each backup, made or failed.
    Backups(const QString& dictionaryPath, const QString& folder, bool automatic,
            std::function<void()> landed = {});
    ~Backups();  // waits for a backup under way
    Backups(const Backups&) = delete;
    Backups& operator=(const Backups&) = delete;

    // After each change of ours to the dictionary.
    void Changed();
    // Now and then: a change waits for its backup until 30 minutes have passed.
    void Tick();
    // As the window closes: a last backup when changes came since the last, waited for.
    void Closing();
    // A backup now, waited for, whatever the settings say (before a restore).
    Done BackUpNow(Made* made);
    // Why the backups stopped, once; empty while they go well or when told already.
    QString TakeTrouble();
    const QString& Folder() const { return folder_; }
    // How many backups have ended this run, made or failed.
    std::uint64_t Finished() const;

private:
    bool Due() const;
    void Ask();
    // Waits until no backup is asked for or under way; lock_ is held.
    void WaitIdle(std::unique_lock<std::mutex>& hold);
    void Run();
    void Prune();

    const QString dictionary_;
    const QString folder_;
    const bool automatic_;
    const QDateTime run_;  // when this run began: its backups are marked with it
    const std::function<void()> landed_;
    bool changed_ = false;
    QDateTime lastAsked_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool swept_ = false;
    bool wanted_ = false;
    QDateTime wantedAt_;
    bool busy_ = false;
    std::uint64_t finished_ = 0;
    Done last_;
    Made lastMade_;
    bool stopped_ = false;
    QString trouble_;
    bool ending_ = false;
    // Last: it starts once the rest is whole. A QThread, not a std::thread: the worker makes
    // Qt objects (files, folders), and Qt on Windows would adopt a thread of its own making.
    std::unique_ptr<QThread> thread_;
};

}  // namespace tivor::backup
