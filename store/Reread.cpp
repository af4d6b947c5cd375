// SPDX-License-Identifier: MIT
#include "Reread.h"

#include "Connection.h"
#include "CorePool.h"

#include <sqlite3.h>

namespace tivor::store {

Reread::Reread(const QString& path, std::shared_ptr<const WordIndex> known,
               std::function<void()> finished)
    : known_(std::move(known)), finished_(std::move(finished)) {
    thread_ = std::thread([this, path] { Run(path); });
}

Reread::~Reread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        if (db_) sqlite3_interrupt(db_);
    }
    thread_.join();
}

Reread::Result Reread::Take() { return std::move(result_); }

void Reread::Run(const QString& path) {
    CorePool::Alone alone;
    DbError e;
    std::unique_ptr<Connection> c = Connection::Open(path, &e);
    if (c) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_)
            e = {SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), {}};
        db_ = c->db;
    }
    if (!e) {
        WordIndex::Builder words(known_ ? known_->size() + 64 : 0,
                                 known_ ? known_->bytes() + 1024 : 0);
        e = Exec(c->db, "BEGIN");
        if (!e) {
            ResetOnExit reset(c->load);
            while (c->load.Step(&e)) words.Add(c->load.Int64(0), c->load.Bytes(1));
        }
        if (c->InTransaction()) (void)c->rollback.Run();  // read only: nothing to keep
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled = cancelled_;
        }
        if (!e && !cancelled) {
            result_.index = words.Finish();
            result_.differs = !known_ || !result_.index->SameRows(*known_);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        db_ = nullptr;
    }
    c.reset();
    result_.error = e;
    known_.reset();  // the caller may patch its words in place again
    done_ = true;
    if (finished_) finished_();
}

}  // namespace tivor::store
