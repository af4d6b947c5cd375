// SPDX-License-Identifier: MIT
#include "Reloader.h"

#include "Connection.h"
#include "CorePool.h"
#include "RangeLoad.h"
#include "ReturnMemory.h"
#include "Statement.h"

#include <sqlite3.h>
#include <QDir>

#include <chrono>
#include <optional>

namespace tivor::store {

namespace {

// How long one read waits for another program's commit before it steps back and tries
// again, and how long it then waits before it does.
constexpr int kBusyTries = 100;  // of a millisecond each
constexpr auto kRetryAfter = std::chrono::milliseconds(50);
// How many reads in a row a newer request stops for the read it wants; the one after that
// is let land, so that a stream of commits cannot keep every read from landing.
constexpr int kMostRestarts = 2;

}  // namespace

Reloader::Reloader(QString path, std::function<void()> landed)
    : path_(std::move(path)), onLanded_(std::move(landed)) {
    thread_ = std::thread([this] { Loop(); });
}

Reloader::~Reloader() { Stop(); }

void Reloader::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        abandon_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t Reloader::Request(const WordIndex* like, bool withMeanings, bool allCores) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = wanted_ = ++lastTicket_;
        withMeanings_ = withMeanings;
        meaningsFor_.reset();
        allCores_ = allCores_ || allCores;
        // A re-read is sized by the words known; most of them will still be there.
        expectRows_ = like ? like->size() + 64 : 0;
        expectBytes_ = like ? like->Bytes() + 1024 : 0;
        if (reading_ && restarts_ < kMostRestarts) {
            ++restarts_;
            abandon_ = true;
        }
    }
    wake_.notify_all();
    return ticket;
}

std::uint64_t Reloader::RequestMeanings(std::vector<qint64> ids) {
    auto forIds = std::make_shared<std::vector<qint64>>(std::move(ids));
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = wanted_ = ++lastTicket_;
        withMeanings_ = true;
        meaningsFor_ = std::move(forIds);
        allCores_ = true;
        if (reading_ && restarts_ < kMostRestarts) {
            ++restarts_;
            abandon_ = true;
        }
    }
    wake_.notify_all();
    return ticket;
}

void Reloader::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = 0;
    meaningsFor_.reset();
    allCores_ = false;
    dropBelow_ = lastTicket_ + 1;
    landed_ = Read();
    if (reading_) abandon_ = true;
}

Reloader::Read Reloader::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Read read = std::move(landed_);
    landed_ = Read();
    return read;
}

Reloader::Pause::Pause(Reloader& r) : r_(r) { r_.Hold(); }

Reloader::Pause::~Pause() { r_.Release(); }

void Reloader::Hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++pauses_;
    abandon_ = true;
    idle_.wait(lock, [this] { return !reading_; });
}

void Reloader::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --pauses_;
    }
    wake_.notify_all();
}

int Reloader::OnProgress(void* self) { return static_cast<Reloader*>(self)->abandon_ ? 1 : 0; }

int Reloader::OnBusy(void* self, int tries) {
    if (static_cast<Reloader*>(self)->abandon_ || tries >= kBusyTries) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void Reloader::Loop() {
    CorePool::Alone alone;
    std::unique_lock<std::mutex> lock(mutex_);
    bool inTurns = true;
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (wanted_ != 0 && pauses_ == 0); });
        if (stopping_) return;
        const std::uint64_t ticket = wanted_;
        wanted_ = 0;
        const bool withMeanings = withMeanings_, allCores = allCores_;
        std::shared_ptr<std::vector<qint64>> attachTo = meaningsFor_;
        WordIndex::Builder words(expectRows_, expectBytes_);
        MeaningRead meanings;
        reading_ = true;
        abandon_ = false;
        lock.unlock();
        bool changed = false;
        const DbError e = attachTo ? ReadMeaningsAlone(&meanings)
                                   : ReadRows(&words, withMeanings ? &meanings : nullptr, inTurns,
                                              allCores, &changed);
        lock.lock();
        reading_ = false;
        idle_.notify_all();
        if (stopping_) return;
        const bool wantedStill = ticket >= dropBelow_;
        // Paused for a write of ours, or changed between ranges: read again, the second
        // time in one transaction, so that a stream of commits cannot keep it from landing.
        const bool again = abandon_ || e.code == SQLITE_INTERRUPT || changed || e.Busy();
        if (again && wantedStill && wanted_ == 0) wanted_ = ticket;
        if (changed) inTurns = false;
        if (e.Busy() && !abandon_)
            wake_.wait_for(lock, kRetryAfter, [&] { return stopping_ || pauses_ > 0; });
        if (again || !wantedStill) continue;
        inTurns = true;
        if (meaningsFor_ == attachTo) meaningsFor_.reset();  // landing: the Ids are its own now
        lock.unlock();
        Read read{ticket, nullptr, e, attachTo != nullptr, nullptr};
        if (!e) {
            std::optional<CorePool::OwnThreads> onAllCores;
            if (allCores) onAllCores.emplace();
            if (attachTo) {
                read.meanings =
                    WordIndex::LayOutMeanings(std::move(*attachTo), std::move(meanings));
                attachTo.reset();
            } else {
                if (withMeanings) words.SetMeanings(std::move(meanings));
                read.words = words.Finish();
                if (!read.words) read.error = WordsTooLarge(QDir::toNativeSeparators(path_));
            }
        }
        // What the read held on its way (the meanings as read, the connections' caches)
        // goes back to the system, not to the heaps of threads that are gone.
        if (withMeanings) ReturnFreedMemory();
        lock.lock();
        if (ticket < dropBelow_) continue;  // cancelled while it was being sorted
        landed_ = std::move(read);
        restarts_ = 0;
        allCores_ = false;
        ++ended_;
        lock.unlock();
        if (onLanded_) onLanded_();
        lock.lock();
    }
}

namespace {

// Ends the read transaction, if any, and the connection.
DbError Closed(sqlite3* db, DbError e) {
    if (!sqlite3_get_autocommit(db)) (void)Exec(db, "ROLLBACK");  // read only: nothing to keep
    sqlite3_close_v2(db);
    return e;
}

}  // namespace

// SQLITE_NOTFOUND when the file cannot be read so (small, without the index, in WAL mode, or
// a lock in the way): it is then read on one connection.
DbError Reloader::ReadOnAllCores(sqlite3* db, WordIndex::Builder* words, MeaningRead* meanings) {
    CorePool::OwnThreads onAllCores;
    if (LoadInRanges(
            db, path_, [] { return DbError(); }, words, meanings, &abandon_))
        return {};
    if (abandon_)
        return {SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), {}};
    return {SQLITE_NOTFOUND, {}, {}};
}

sqlite3* Reloader::OpenForRead(DbError* e) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *e = LastError(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Both handlers give way at once when the read is abandoned, so that a pause never waits
    // for another program's lock, nor for the rest of the read.
    sqlite3_busy_handler(db, &Reloader::OnBusy, this);
    sqlite3_progress_handler(db, 1000, &Reloader::OnProgress, this);
    return db;
}

// The words known are the file's: only the meanings are read, by stretches of Ids.
DbError Reloader::ReadMeaningsAlone(MeaningRead* meanings) {
    DbError e;
    sqlite3* db = OpenForRead(&e);
    if (!db) return e;
    {
        CorePool::OwnThreads onAllCores;
        if (LoadMeaningsInStretches(db, path_, meanings, &abandon_)) return Closed(db, {});
    }
    if (abandon_)
        return Closed(db,
                      {SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), {}});
    e = Exec(db, "BEGIN");
    if (!e) e = ReadMeanings(db, meanings);
    return Closed(db, e);
}

DbError Reloader::ReadRows(WordIndex::Builder* words, MeaningRead* meanings, bool inTurns,
                           bool allCores, bool* changed) {
    DbError opened;
    sqlite3* db = OpenForRead(&opened);
    if (!db) return opened;
    const bool inRanges = CanReadInRanges(db);
    DbError e = allCores ? ReadOnAllCores(db, words, meanings) : DbError{SQLITE_NOTFOUND, {}, {}};
    if (e.code != SQLITE_NOTFOUND) return Closed(db, e);  // read on all cores, or abandoned
    if (inRanges && inTurns) {
        e = ReadRangesInTurn(db, words, changed, meanings);
    } else {
        // Without the index, in the table's own order: an ORDER BY would sort in one step,
        // which the progress handler cannot stop; the words are sorted after anyway.
        Statement load;
        e = load.Prepare(db, inRanges ? kLoadWordsStatement : "SELECT Id, Istilah FROM EngToMalay");
        if (!e) e = Exec(db, "BEGIN");
        while (!e && load.Step(&e)) words->Add(load.Int64(0), load.Bytes(1));
        load.Reset();
        if (!e && meanings) e = ReadMeanings(db, meanings);
    }
    return Closed(db, e);
}

}  // namespace tivor::store
