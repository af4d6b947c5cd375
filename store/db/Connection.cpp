// SPDX-License-Identifier: MIT
#include "Connection.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>

namespace tivor::store {

namespace {

// Long enough to outlast another program's commit, short enough to report a real lock.
std::atomic<int> gLockWaitMs{2000};
constexpr int kSearchLockWaitMs = 5;
std::atomic<qint64> gPassBytes{qint64{96} << 20};

constexpr const char* kCheckTable = "SELECT Id, Istilah, IstilahDesc FROM EngToMalay LIMIT 0";
constexpr const char* kKeyColumns =
    "SELECT count(*) FROM pragma_table_info('EngToMalay') WHERE pk > 0";
// Triggers, and unique indexes (whose conflict clause may be REPLACE), can make one of our
// writes change other rows than the one it names.
constexpr const char* kOwnRules =
    "SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'trigger') +"
    "       (SELECT count(*) FROM pragma_index_list('EngToMalay') WHERE \"unique\")";
constexpr const char* kInsertReturningId =
    "Insert into EngToMalay(Istilah,IstilahDesc)Values(?,?) RETURNING Id";
// Only while the row still holds the word and meaning that were read from it: the casts give
// the text that reading it gave, whatever the value's type, and NULL stays NULL.
constexpr const char* kDeleteShown =
    "Delete from EngToMalay Where Id = ?1 AND CAST(Istilah AS TEXT) IS ?2 COLLATE BINARY "
    "AND CAST(IstilahDesc AS TEXT) IS ?3 COLLATE BINARY";
constexpr const char* kEntry = "SELECT Istilah, IstilahDesc FROM EngToMalay WHERE Id = ?";
constexpr const char* kAddedSince =
    "SELECT Id, Istilah FROM EngToMalay WHERE Id > ? ORDER BY Id LIMIT ?";

}  // namespace

void SetLockWait(int milliseconds) { gLockWaitMs = milliseconds; }
int LockWait() { return gLockWaitMs; }
void SetPassBytes(qint64 bytes) { gPassBytes = qMax<qint64>(1, bytes); }
qint64 PassBytes() { return gPassBytes; }

// The NOCASE index gives this order without a sort; rows then arrive almost in listing order.
const char* const kLoadWordsStatement =
    "SELECT Id, Istilah FROM EngToMalay ORDER BY Istilah COLLATE NOCASE, Id";
const char* const kInsertStatement = "Insert into EngToMalay(Istilah,IstilahDesc)Values(?,?)";
const char* const kSchemaStatements =
    "CREATE TABLE EngToMalay ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, Istilah TEXT, IstilahDesc TEXT);"
    "CREATE INDEX EngToMalay_Istilah ON EngToMalay (Istilah COLLATE NOCASE);";

std::unique_ptr<Connection> Connection::Open(const QString& path, DbError* error, bool wait) {
    // Memory statistics take a global lock on every allocation SQLite makes, which shows
    // when a million words are read at start. Only possible before SQLite is first used.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
    std::unique_ptr<Connection> c(new Connection);
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &c->db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *error = c->db ? LastError(c->db) : DbError{rc, QString::fromUtf8(sqlite3_errstr(rc)), {}};
        return nullptr;
    }
    c->WaitForLocks(wait);
    c->file = QFileInfo(QString::fromUtf8(sqlite3_db_filename(c->db, "main"))).canonicalFilePath();
    c->opened = StampOf(c->file);
    // Replaced in the moment between the open and that look: no file is known as this one's.
    if (!c->StillAt(c->file)) c->opened = FileStamp();
    Statement check;
    DbError e = check.Prepare(c->db, kCheckTable);
    if (!e) check.Step(&e);
    if (!e) e = c->CheckIdColumn();
    if (!e) e = c->ReadOwnRules();
    if (!e) e = c->Prepare();
    if (e) {
        *error = e;
        return nullptr;
    }
    return c;
}

// close_v2 waits for the member statements, which are finalized after this body.
Connection::~Connection() { sqlite3_close_v2(db); }

// With any other Id a saved word can get no Id, or the Id of a deleted one, and a later
// Delete would remove a word the user never chose. Such a file is refused, never changed.
// SQLite itself says what the column is: the schema's text could name AUTOINCREMENT in a
// comment, a default value or another column's name.
DbError Connection::CheckIdColumn() {
    const char* type = nullptr;
    int primaryKey = 0, autoIncrement = 0;
    const bool known =
        sqlite3_table_column_metadata(db, "main", "EngToMalay", "Id", &type, nullptr, nullptr,
                                      &primaryKey, &autoIncrement) == SQLITE_OK;
    Statement keys;
    DbError e = keys.Prepare(db, kKeyColumns);
    if (e || !keys.Step(&e)) return e;
    const bool onlyKey = keys.Int64(0) == 1;
    if (known && primaryKey && autoIncrement && onlyKey && type &&
        QByteArrayView(type).compare("INTEGER", Qt::CaseInsensitive) == 0)
        return {};
    return {SQLITE_MISMATCH,
            QStringLiteral("EngToMalay.Id is not INTEGER PRIMARY KEY AUTOINCREMENT"),
            QStringLiteral(
                "Tivor needs the database to give every new word an Id that no other word "
                "has had, and this file's table cannot promise that. Nothing in the file was "
                "changed. Make a new dictionary with \"tivor-makedb New.mdb\" and copy the "
                "words into it, then use that file as Tivor.mdb.")};
}

DbError Connection::ReadOwnRules() {
    Statement rules;
    DbError e = rules.Prepare(db, kOwnRules);
    if (!e && rules.Step(&e)) hasOwnRules = rules.Int64(0) > 0;
    return e;
}

DbError Connection::Prepare() {
    const std::pair<Statement*, const char*> all[] = {
        {&begin, "BEGIN IMMEDIATE"},
        {&beginRead, "BEGIN"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&version, "PRAGMA data_version"},
        {&load, kLoadWordsStatement},
        {&insert, kInsertReturningId},
        {&remove, kDeleteShown},
        {&entry, kEntry},
        {&addedSince, kAddedSince},
    };
    for (const auto& [statement, sql] : all) {
        if (DbError e = statement->Prepare(db, sql)) return e;
    }
    return {};
}

bool Connection::StillAt(const QString& path) const {
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return false;
    // SQLite looks at the file it resolved a link to, not at the link.
    return QFileInfo(path).canonicalFilePath() == file;
}

std::unique_ptr<Connection> Connection::OpenForWork(const WorkFile& work, DbError* error) {
    std::unique_ptr<Connection> c = Open(work.path, error);
    if (!c) return nullptr;
    // Opened by name: by now another file may be there, which the work was not meant for,
    // or other bytes copied over this one.
    c->opened = work.file;
    QString why = c->WhyNotCommit();
    if (why.isEmpty() && !StampOf(c->file).SameBytes(work.file) && !work.counter.isEmpty() &&
        ChangeCounterOf(c->file) == work.counter)
        why = QStringLiteral("Another program has rewritten %1 in place since Tivor read it")
                  .arg(QDir::toNativeSeparators(c->file));
    if (!why.isEmpty()) {
        *error = {DbError::kChangedElsewhere, why, {}};
        return nullptr;
    }
    return c;
}

namespace {

// How many of the cache's pages the connection has written to the file before a commit.
int PagesSpilled(sqlite3* db) {
    int now = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_SPILL, &now, &highest, 0);
    return now;
}

}  // namespace

DbError Connection::Begin() {
    if (DbError e = begin.Run()) return e;
    // Ours from here on for every program that locks: only one that takes no lock (a copy
    // over it) can change the bytes until the commit.
    begun_ = StampOf(file);
    spilledAtBegin_ = PagesSpilled(db);
    return {};
}

QString Connection::WhyNotCommit() const {
    const QString where = QDir::toNativeSeparators(file);
    const FileStamp now = StampOf(file);
    if (!StillAt(file) || !now.SameFile(opened))
        return QStringLiteral(
                   "Another file has taken the place of %1 (or it was removed) while "
                   "Tivor was writing to it")
            .arg(where);
    // Pages our cache wrote out change the times as well: then nothing can be told by them.
    // (SQLite counts the connection out of its transaction while COMMIT runs.)
    if (begun_.exists && PagesSpilled(db) == spilledAtBegin_ && !now.SameBytes(begun_))
        return QStringLiteral(
                   "Another program has rewritten %1 in place while Tivor was "
                   "writing to it")
            .arg(where);
    return {};
}

DbError Connection::Explained(DbError e) const {
    if (!e || e.ChangedElsewhere()) return e;
    if (const QString why = WhyNotCommit(); !why.isEmpty())
        return {DbError::kChangedElsewhere, why, {}};
    return e;
}

int Connection::OnBusyAtCommit(void* self, int tries) {
    const auto* c = static_cast<const Connection*>(self);
    if (tries >= c->lockWaitMs_ || !c->WhyNotCommit().isEmpty()) return 0;
    sqlite3_sleep(1);
    return 1;
}

DbError Connection::Commit() {
    // Nothing of ours went to the file yet: a rollback leaves it as the other program made
    // it, and takes our journal away with it.
    auto refused = [this](const QString& why) -> DbError {
        if (InTransaction()) (void)rollback.Run();
        begun_ = FileStamp();
        return {DbError::kChangedElsewhere, why, {}};
    };
    if (const QString why = WhyNotCommit(); !why.isEmpty()) return refused(why);
    sqlite3_busy_handler(db, &Connection::OnBusyAtCommit, this);
    const DbError e = commit.Run();
    sqlite3_busy_timeout(db, lockWaitMs_);
    const QString why = e ? WhyNotCommit() : QString();
    begun_ = FileStamp();  // the transaction is over, or ends below
    if (!why.isEmpty()) return refused(why);
    if (e) return e;
    // Replaced in the moment between the last look and the commit's own lock: what was
    // written is in the file that was there, and nobody is told it came in.
    if (!StillAt(file))
        return {DbError::kChangedElsewhere,
                QStringLiteral("Another file took the place of %1 at the moment Tivor wrote to "
                               "it: what was written is in the file that was there before")
                    .arg(QDir::toNativeSeparators(file)),
                {}};
    return {};
}

bool Connection::StillAt(const QString& path, const FileStamp& now) const {
#ifdef _WIN32
    // No inode to tell files apart; and a file SQLite has open cannot be renamed over there.
    Q_UNUSED(now);
    return StillAt(path);
#else
    Q_UNUSED(path);
    // The open file keeps its inode number taken while it is open, so no other file can have it.
    return now.SameFile(opened);
#endif
}

bool Connection::InTransaction() const { return !sqlite3_get_autocommit(db); }

void Connection::WaitForLocks(bool wait) {
    lockWaitMs_ = wait ? LockWait() : qMin(LockWait(), kSearchLockWaitMs);
    sqlite3_busy_timeout(db, lockWaitMs_);
}

}  // namespace tivor::store
