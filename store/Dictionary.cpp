// SPDX-License-Identifier: MIT
#include "Dictionary.h"

#include "Connection.h"
#include "Fold.h"
#include "RangeLoad.h"
#include "Reread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace tivor::store {

namespace {

// While it lives, SQLite may keep up to 256 MiB of the file's pages: a whole-dictionary
// read in listing order, or a bulk insert into the word index, touches every page in an
// order of its own, and the default cache would read most of them again and again.
class BulkCache {
public:
    explicit BulkCache(sqlite3* db) : db_(db) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            old_ = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        (void)Exec(db_, "PRAGMA cache_size = -262144");
    }
    ~BulkCache() {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(old_);
        (void)Exec(db_, restore.constData());
    }
    BulkCache(const BulkCache&) = delete;
    BulkCache& operator=(const BulkCache&) = delete;

private:
    sqlite3* db_;
    qint64 old_ = -2000;
};

struct ViewHash {
    std::size_t operator()(QByteArrayView v) const noexcept { return qHash(v); }
};

}  // namespace

std::unique_ptr<Dictionary> Dictionary::OpenDictionary(const QString& path, DbError* error) {
    std::unique_ptr<Connection> connection = Connection::Open(path, error);
    if (!connection) return nullptr;
    return std::unique_ptr<Dictionary>(new Dictionary(path, std::move(connection)));
}

Dictionary::Dictionary(const QString& path, std::unique_ptr<Connection> connection)
    : path_(path), c_(std::move(connection)) {}

Dictionary::~Dictionary() = default;

DbError Dictionary::ReadVersion(qint64* version) {
    ResetOnExit reset(c_->version);
    DbError e;
    if (c_->version.Step(&e)) *version = c_->version.Int64(0);
    return e;
}

DbError Dictionary::Reload() {
    qint64 version = 0;
    // A re-read is sized by the last one; most of the words will still be there.
    const std::size_t rows = index_ ? index_->size() + 64 : 0;
    const qsizetype bytes = index_ ? index_->bytes() + 1024 : 0;
    WordIndex::Builder words(rows, bytes);
    const bool inRanges = LoadInRanges(
        *c_, path_, [&] { return ReadVersion(&version); }, &words);
    if (!inRanges) {
        if (DbError e = ReadVersion(&version)) return e;
        Statement& load = c_->load;
        ResetOnExit reset(load);
        DbError e;
        while (load.Step(&e)) words.Add(load.Int64(0), load.Bytes(1));
        if (e) return e;
    }
    index_ = words.Finish();
    pending_.clear();  // the file as read holds them
    loadedVersion_ = version;
    stale_ = false;
    unverified_ = false;
    Retire();  // it could tell no more
    maxId_ = index_->maxId();
    return {};
}

void Dictionary::Retire() {
    // Stopped, but not waited for: it may be sorting what it read, and the window would
    // wait with it.
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [](const std::unique_ptr<Reread>& r) { return r->done(); }),
                   retired_.end());
    if (!reread_) return;
    reread_->StopReading();
    retired_.push_back(std::move(reread_));
}

DbError Dictionary::TakeInAdded(bool* taken) {
    *taken = false;
    // More rows than this are read with all the others: each is patched in on its own.
    constexpr qint64 kMostAdded = 1000;
    if (!index_ || c_->InTransaction()) return {};
    // The version, the count and the rows of one state of the file.
    if (DbError e = c_->begin.Run()) return e;
    qint64 version = 0;
    qint64 rows = -1;
    std::vector<Change> added;
    DbError e = ReadVersion(&version);
    Statement count, past;
    if (!e) e = count.Prepare(c_->db, "SELECT count(*) FROM EngToMalay");
    if (!e && count.Step(&e)) rows = count.Int64(0);
    if (!e)
        e = past.Prepare(c_->db,
                         "SELECT Id, Istilah FROM EngToMalay WHERE Id > ? ORDER BY Id LIMIT ?");
    if (!e) e = past.Bind(1, maxId_);
    if (!e) e = past.Bind(2, kMostAdded + 1);
    while (!e && past.Step(&e)) added.push_back({true, past.Int64(0), past.Bytes(1).toByteArray()});
    count.Reset();
    past.Reset();
    if (c_->InTransaction()) (void)c_->rollback.Run();  // read only: nothing to keep
    if (e) return e;
    // Rows removed, or given Ids of their own below the highest, show in the count.
    if (qint64(added.size()) > kMostAdded || rows != qint64(index_->size() + added.size()))
        return {};
    for (const Change& row : added) {
        Patch(row);
        maxId_ = qMax(maxId_, row.id);
    }
    loadedVersion_ = version;
    unverified_ = true;
    *taken = true;
    // A read still going on was started before this commit; it is taken in, and found
    // too early, when it ends.
    if (!reread_) StartReread();
    return {};
}

void Dictionary::StartReread() {
    rereadVersion_ = loadedVersion_;
    rereadWrites_ = writes_;
    reread_ = std::make_unique<Reread>(path_, index_, onReread_);
}

DbError Dictionary::TakeInReread(bool* changed) {
    if (changed) *changed = false;
    if (!reread_ || !reread_->done()) return {};
    ApplyPending();  // so that our writes are not taken for ones still to come
    Reread::Result read = reread_->Take();
    reread_.reset();
    if (!unverified_) return {};
    if (read.error.code == SQLITE_INTERRUPT) {
        StartReread();  // stopped for a write of ours
        return {};
    }
    if (read.error || !read.index) {
        stale_ = true;  // read at the next search, which reports what stands in the way
        return {};
    }
    qint64 version = 0;
    if (DbError e = ReadVersion(&version)) return e;
    // Another commit not yet looked at: the next search takes it in, and reads again.
    if (version != loadedVersion_) return {};
    if (version != rereadVersion_ || writes_ != rereadWrites_) {
        StartReread();  // a commit, theirs or ours, was taken in while it read
        return {};
    }
    index_ = std::move(read.index);
    loadedVersion_ = version;
    unverified_ = false;
    maxId_ = qMax(maxId_, index_->maxId());
    if (changed) *changed = read.differs;
    return {};
}

DbError Dictionary::FollowFile() {
    if (!reopen_ && !c_->FileMoved()) return {};
    DbError e;
    std::unique_ptr<Connection> fresh = Connection::Open(path_, &e);
    if (!fresh) return e;
    c_ = std::move(fresh);
    reopen_ = false;
    stale_ = true;
    return {};
}

void Dictionary::ApplyPending() {
    for (const Change& change : pending_) Patch(change);
    pending_.clear();
}

void Dictionary::Patch(const Change& change) {
    if (index_.use_count() == 1) {
        // Made by us as a WordIndex and held by nobody else.
        auto* own = const_cast<WordIndex*>(index_.get());
        change.insert ? own->InsertInPlace(change.id, change.word) : own->RemoveInPlace(change.id);
    } else {
        index_ = change.insert ? index_->WithInserted(change.id, change.word)
                               : index_->WithRemoved(change.id);
    }
}

DbError Dictionary::Sync(bool exact) {
    ApplyPending();
    // A file that is gone can still be read through our connection, but what it says is no
    // longer what the path holds: the caller learns so, and keeps the words as last read.
    if (DbError e = FollowFile()) return e;
    if (DbError e = TakeInReread(nullptr)) return e;
    if (!stale_) {
        qint64 version = 0;
        if (DbError e = ReadVersion(&version)) return e;
        if (version == loadedVersion_ && !(exact && unverified_)) return {};
        if (version != loadedVersion_ && !exact) {
            bool taken = false;
            if (DbError e = TakeInAdded(&taken)) return e;
            if (taken) return {};
        }
    }
    return Reload();
}

DbError Dictionary::Search(const QString& term, Listing* out) {
    // A keystroke never waits for another program's lock once there are words to show.
    c_->WaitForLocks(!index_);
    DbError e = Sync();
    c_->WaitForLocks(true);
    *out = Listing();
    if (!index_) return Explained(e);
    const QByteArray folded = FoldKey(term);
    out->index = index_;
    out->all = folded.isEmpty();
    out->rows = out->all ? RowNumbers{} : index_->Find(folded);
    return Explained(e);
}

DbError Dictionary::ReadyToWrite() {
    // The background read would hold its read lock until it ended, and our commit wait
    // for it; what it reads is out of date after the write anyway.
    if (reread_) reread_->StopReading();
    if (DbError e = FollowFile()) return e;
    // SQLite keeps writing through its open handle when the file has been made read-only
    // since; the user's choice is honoured at the next write.
    if (!QFileInfo(path_).isWritable()) {
        reopen_ = true;  // the handle may be read-only by the time the user allows writing
        return {SQLITE_READONLY, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)), {}};
    }
    return {};
}

DbError Dictionary::Write(Statement& statement, bool* changedElsewhere, qint64* returnedId) {
    ResetOnExit resetStatement(statement);
    if (DbError e = c_->begin.Run()) return e;
    qint64 version = 0;
    DbError e = ReadVersion(&version);
    bool returned = false;
    while (!e && statement.Step(&e)) {
        if (returnedId && !returned && !statement.IsNull(0)) {
            *returnedId = statement.Int64(0);
            returned = true;
        }
    }
    if (!e && returnedId && !returned)
        e = {SQLITE_MISMATCH, QStringLiteral("the database gave the new word no Id"), {}};
    if (!e) e = c_->commit.Run();
    if (e) {
        // A failed COMMIT may leave the transaction open; roll it back so nothing is half done.
        if (c_->InTransaction()) (void)c_->rollback.Run();
        // SQLite opens a write-protected file read-only and keeps it so; once the user has
        // made it writable again, only a new connection can write.
        if (e.code == SQLITE_READONLY) reopen_ = true;
        return e;
    }
    ++writes_;
    *changedElsewhere = stale_ || version != loadedVersion_;
    return {};
}

DbError Dictionary::Insert(const QString& word, const QString& meaning, qint64* newId) {
    // Never write to a file that was removed or replaced: nobody could find the word again.
    if (DbError e = ReadyToWrite()) return Explained(e);
    const QByteArray wordUtf8 = word.toUtf8();
    const QByteArray meaningUtf8 = meaning.toUtf8();
    DbError e = c_->insert.Bind(1, QByteArrayView(wordUtf8));
    if (!e) e = c_->insert.Bind(2, QByteArrayView(meaningUtf8));
    bool changedElsewhere = false;
    qint64 id = 0;
    if (!e) e = Write(c_->insert, &changedElsewhere, &id);
    if (e) return Explained(e);
    if (newId) *newId = id;
    maxId_ = qMax(maxId_, id);
    if (changedElsewhere) {
        stale_ = true;
        pending_.clear();
    } else {
        pending_.push_back({true, id, wordUtf8});
    }
    return {};
}

DbError Dictionary::Delete(qint64 id) {
    if (DbError e = ReadyToWrite()) return Explained(e);
    DbError e = c_->remove.Bind(1, id);
    bool changedElsewhere = false;
    if (!e) e = Write(c_->remove, &changedElsewhere);
    if (e) return Explained(e);
    if (changedElsewhere) {
        stale_ = true;
        pending_.clear();
    } else {
        pending_.push_back({false, id, {}});
    }
    return {};
}

DbError Dictionary::ReadEntry(qint64 id, Entry* entry) {
    *entry = Entry();
    if (DbError e = Sync()) return Explained(e);
    Statement& select = c_->entry;
    ResetOnExit reset(select);
    DbError e = select.Bind(1, id);
    QByteArrayView word;
    if (!e && select.Step(&e)) {
        entry->found = true;
        word = TrimSpaces(select.Bytes(0));
        entry->word = QString::fromUtf8(word);
        entry->meaning = QString::fromUtf8(TrimSpaces(select.Bytes(1)));
    }
    // A row changed or removed in place by another program, which no count showed: the
    // words are read again at the next search rather than when the background read ends.
    if (!e && unverified_) {
        const std::size_t row = index_->rowOf(id);
        const bool listed = row < index_->size();
        if (listed != entry->found || (listed && index_->wordAt(row) != word)) stale_ = true;
    }
    return Explained(e);
}

DbError Dictionary::ForEachEntry(const EntryVisitor& visit) {
    // One snapshot for the whole walk: other programs' commits wait until it ends.
    if (DbError e = Exec(c_->db, "BEGIN")) return Explained(e);
    DbError e = Sync(true);
    if (!e) e = WalkInListingOrder(visit);
    if (c_->InTransaction()) (void)c_->rollback.Run();  // read only: nothing to keep
    return Explained(e);
}

// The listing order is the index's (folded words), which SQL cannot give, and looking up
// a million rows one by one costs a million B-tree descents. Instead the table is read
// straight through in Id order, a few times if it is large: each pass keeps the rows of
// one stretch of listing positions, which then go out in order.
DbError Dictionary::WalkInListingOrder(const EntryVisitor& visit) {
    const std::size_t n = index_->size();
    std::vector<std::pair<qint64, std::uint32_t>> byId(n);  // (Id, listing position)
    for (std::size_t row = 0; row < n; ++row)
        byId[row] = {index_->idAt(row), static_cast<std::uint32_t>(row)};
    std::sort(byId.begin(), byId.end());
    const qint64 kPassBytes = PassBytes();
    const qint64 fileBytes = QFileInfo(path_).size();
    const std::size_t passes =
        static_cast<std::size_t>(qMax<qint64>(1, (fileBytes + kPassBytes - 1) / kPassBytes));
    const std::size_t stretch = (n + passes - 1) / qMax<std::size_t>(passes, 1);
    Statement rows;
    if (DbError e =
            rows.Prepare(c_->db, "SELECT Id, Istilah, IstilahDesc FROM EngToMalay ORDER BY Id"))
        return e;
    // One block of text for a whole stretch, not two allocations a row.
    QByteArray text;
    std::vector<qsizetype> at;  // per position of the stretch: word start, meaning start, end
    for (std::size_t lo = 0; lo < n; lo += stretch) {
        const std::size_t hi = qMin(n, lo + stretch);
        text.clear();
        text.reserve(qMin<qint64>(fileBytes, kPassBytes));
        at.assign(3 * (hi - lo), -1);
        std::size_t next = 0;  // into byId, in step with the Ids read
        DbError e;
        {
            ResetOnExit reset(rows);
            while (rows.Step(&e)) {
                const qint64 id = rows.Int64(0);
                while (next < n && byId[next].first < id) ++next;
                if (next == n) break;
                if (byId[next].first != id) continue;
                const std::size_t pos = byId[next].second;
                if (pos < lo || pos >= hi) continue;
                qsizetype* slot = &at[3 * (pos - lo)];
                slot[0] = text.size();
                text.append(rows.Bytes(1));
                slot[1] = text.size();
                text.append(rows.Bytes(2));
                slot[2] = text.size();
            }
        }
        if (e) return e;
        for (std::size_t i = 0; i < hi - lo; ++i) {
            const qsizetype* slot = &at[3 * i];
            if (slot[0] < 0) continue;
            const QByteArrayView word(text.constData() + slot[0], slot[1] - slot[0]);
            const QByteArrayView meaning(text.constData() + slot[1], slot[2] - slot[1]);
            if (!visit(word, meaning)) return {};
        }
    }
    return {};
}

DbError Dictionary::InsertAll(const std::vector<NewEntry>& entries, const Progress& progress,
                              bool* cancelled) {
    *cancelled = false;
    if (DbError e = ReadyToWrite()) return Explained(e);
    BulkCache cache(c_->db);
    if (DbError e = c_->begin.Run()) return Explained(e);
    // Many rows a statement: SQLite then notes the AUTOINCREMENT sequence once a statement,
    // not once a row.
    constexpr std::size_t kBatch = 256;
    auto prepare = [this](Statement* s, std::size_t rows) {
        QByteArray sql = "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (?,?)";
        for (std::size_t i = 1; i < rows; ++i) sql += ",(?,?)";
        return s->Prepare(c_->db, sql.constData());
    };
    Statement full;
    DbError e = prepare(&full, kBatch);
    for (std::size_t at = 0; !e && at < entries.size(); at += kBatch) {
        if (progress && !progress(at)) {
            *cancelled = true;
            break;
        }
        const std::size_t rows = qMin(kBatch, entries.size() - at);
        Statement rest;
        Statement* insert = &full;
        if (rows < kBatch) {
            e = prepare(&rest, rows);
            insert = &rest;
        }
        for (std::size_t i = 0; !e && i < rows; ++i) {
            e = insert->Bind(int(2 * i + 1), QByteArrayView(entries[at + i].word));
            if (!e) e = insert->Bind(int(2 * i + 2), QByteArrayView(entries[at + i].meaning));
        }
        if (!e) e = insert->Run();
        if (!e && sqlite3_changes64(c_->db) != qint64(rows))
            e = {SQLITE_MISMATCH, QStringLiteral("the database did not add every word"), {}};
    }
    if (!e && !*cancelled && progress && !progress(entries.size())) *cancelled = true;
    if (!e && !*cancelled) e = c_->commit.Run();
    if (e || *cancelled) {
        if (c_->InTransaction()) (void)c_->rollback.Run();
        if (e.code == SQLITE_READONLY) reopen_ = true;
        return Explained(e);
    }
    ++writes_;
    stale_ = true;  // read again at the next search
    return {};
}

DbError Dictionary::CountExisting(const std::vector<NewEntry>& entries, std::size_t* existing) {
    *existing = 0;
    if (DbError e = Sync(true)) return Explained(e);
    std::unordered_set<QByteArrayView, ViewHash> words;
    words.reserve(index_->size());
    for (std::size_t row = 0; row < index_->size(); ++row) words.insert(index_->wordAt(row));
    for (const NewEntry& entry : entries)
        if (words.count(TrimSpaces(QByteArrayView(entry.word)))) ++*existing;
    return {};
}

DbError Dictionary::Explained(DbError e) const {
    if (!e || !e.cause.isEmpty()) return e;
    const QFileInfo file(path_);
    const QString where = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!file.exists())
        e.cause = QStringLiteral("The dictionary was removed or moved: there is no file at %1.")
                      .arg(where);
    else if (e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED)
        e.cause = QStringLiteral("Another program is using %1. Try again when it has finished.")
                      .arg(where);
    else if (!file.isWritable())
        e.cause = QStringLiteral("%1 is read-only.").arg(where);
    else if (!QFileInfo(folder).isWritable())
        e.cause = QStringLiteral(
                      "The folder %1 is read-only: SQLite needs to write a journal file beside "
                      "the dictionary.")
                      .arg(folder);
    else if (e.code == SQLITE_NOTADB || e.code == SQLITE_CORRUPT)
        e.cause = QStringLiteral("%1 is damaged or is not a Tivor dictionary.").arg(where);
    else
        e.cause = QStringLiteral("The dictionary is %1.").arg(where);
    return e;
}

namespace {

DbError Fill(sqlite3* db, const std::vector<NewEntry>& entries) {
    if (DbError e = Exec(db, "BEGIN")) return e;
    DbError e = Exec(db, kSchemaStatements);
    {
        Statement insert, insertWithId;
        if (!e) e = insert.Prepare(db, kInsertStatement);
        if (!e)
            e = insertWithId.Prepare(
                db, "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (?, ?, ?)");
        for (auto it = entries.begin(); !e && it != entries.end(); ++it) {
            Statement& s = it->hasId ? insertWithId : insert;
            const int first = it->hasId ? 2 : 1;
            if (it->hasId) e = s.Bind(1, it->id);
            if (!e) e = s.Bind(first, QByteArrayView(it->word));
            if (!e) e = s.Bind(first + 1, QByteArrayView(it->meaning));
            if (!e) e = s.Run();
        }
    }
    if (!e) e = Exec(db, "COMMIT");
    return e;
}

}  // namespace

DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries) {
    if (QFile::exists(path)) return {SQLITE_CANTOPEN, QStringLiteral("file already exists"), {}};
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbError e = rc == SQLITE_OK ? Fill(db, entries) : LastError(db);
    sqlite3_close_v2(db);
    return e;
}

}  // namespace tivor::store
