// SPDX-License-Identifier: MIT
#include "Reread.h"

#include "Connection.h"
#include "CorePool.h"

#include <sqlite3.h>

namespace tivor::store {

namespace {

DbError Interrupted() {
    return {SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), {}};
}

}  // namespace

Reread::Reread(const QString& path, std::shared_ptr<const WordIndex> known,
               std::function<void()> finished)
    : known_(std::move(known)), finished_(std::move(finished)) {
    // The path is copied into the thread, since the caller's string may be gone before Run reads
    // it.
    thread_ = std::thread([this, path] { Run(path); });
}

Reread::~Reread() {
    StopReading();
    thread_.join();
}

// Also waits when the thread has yet to open the file, as reading_ starts out true.
void Reread::StopReading() {
    std::unique_lock<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (db_) sqlite3_interrupt(db_);
    unlocked_.wait(lock, [this] { return !reading_; });
}

Reread::Result Reread::Take() { return std::move(result_); }

void Reread::Run(const QString& path) {
    CorePool::Alone alone;
    DbError e;
    std::unique_ptr<Connection> c = Connection::Open(path, &e);
    if (c) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A cancel during the open found no db_ to interrupt, so it is caught here, before BEGIN.
        if (cancelled_) e = Interrupted();
        db_ = c->db;
    }
    WordIndex::Builder words(known_ ? known_->size() + 64 : 0, known_ ? known_->bytes() + 1024 : 0);
    if (!e) e = Exec(c->db, "BEGIN");
    if (!e) {
        ResetOnExit reset(c->load);
        while (c->load.Step(&e)) words.Add(c->load.Int64(0), c->load.Bytes(1));
    }
    if (c && c->InTransaction()) (void)c->rollback.Run();  // read only: nothing to keep
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A read that got all its rows despite a cancel still counts as interrupted, and no index
        // is built.
        if (cancelled_ && !e) e = Interrupted();
        reading_ = false;
        // Cleared under the mutex before the connection closes, so StopReading cannot interrupt a
        // closed one.
        db_ = nullptr;
    }
    unlocked_.notify_all();
    c.reset();
    if (!e) {
        result_.index = words.Finish();
        result_.differs = !known_ || !result_.index->SameRows(*known_);
    }
    result_.error = e;
    known_.reset();  // the caller may patch its words in place again
    // Set after result_ is complete, because Take reads it without the mutex.
    done_ = true;
    // Runs on this thread, so it must not destroy the Reread, whose destructor joins it.
    if (finished_) finished_();
}

}  // namespace tivor::store
