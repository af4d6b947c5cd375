#include "Dictionary.h"

#include "Connection.h"
#include "Fold.h"

#include <QFile>

#include <sqlite3.h>

namespace tivor::store {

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
    if (DbError e = ReadVersion(&version)) return e;
    // A re-read is sized by the last one; most of the words will still be there.
    WordIndex::Builder words(index_ ? index_->size() + 64 : 0, index_ ? index_->bytes() + 1024 : 0);
    {
        Statement& load = c_->load;
        ResetOnExit reset(load);
        DbError e;
        while (load.Step(&e)) words.Add(load.Int64(0), load.Bytes(1));
        if (e) return e;
    }
    index_ = words.Finish();
    loadedVersion_ = version;
    stale_ = false;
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

DbError Dictionary::Sync() {
    // A file that is gone can still be read through our connection; the words stay listed
    // until a file is back at the path.
    FollowFile();
    if (!stale_) {
        qint64 version = 0;
        if (DbError e = ReadVersion(&version)) return e;
        if (version == loadedVersion_) return {};
    }
    return Reload();
}

DbError Dictionary::Search(const QString& term, Listing* out) {
    if (DbError e = Sync()) return e;
    const QByteArray folded = FoldKey(term);
    out->index = index_;
    out->all = folded.isEmpty();
    out->rows = out->all ? std::vector<std::uint32_t>{} : index_->Find(folded);
    return {};
}

DbError Dictionary::Write(Statement& statement, bool* changedElsewhere) {
    ResetOnExit resetStatement(statement);
    if (DbError e = c_->begin.Run()) return e;
    qint64 version = 0;
    DbError e = ReadVersion(&version);
    if (!e) e = statement.Run();
    if (!e) e = c_->commit.Run();
    if (e) {
        // A failed COMMIT may leave the transaction open; roll it back so nothing is half done.
        if (c_->InTransaction()) c_->rollback.Run();
        // SQLite opens a write-protected file read-only and keeps it so; once the user has
        // made it writable again, only a new connection can write.
        if (e.code == SQLITE_READONLY) reopen_ = true;
        return e;
    }
    *changedElsewhere = stale_ || version != loadedVersion_;
    return {};
}

DbError Dictionary::Insert(const QString& word, const QString& meaning, qint64* newId) {
    // Never write to a file that was removed or replaced: nobody could find the word again.
    if (DbError e = FollowFile()) return e;
    const QByteArray wordUtf8 = word.toUtf8();
    const QByteArray meaningUtf8 = meaning.toUtf8();
    DbError e = c_->insert.Bind(1, QByteArrayView(wordUtf8));
    if (!e) e = c_->insert.Bind(2, QByteArrayView(meaningUtf8));
    bool changedElsewhere = false;
    if (!e) e = Write(c_->insert, &changedElsewhere);
    if (e) return e;
    const qint64 id = c_->LastInsertId();
    if (newId) *newId = id;
    if (changedElsewhere)
        stale_ = true;
    else
        index_ = index_->WithInserted(id, wordUtf8);
    return {};
}

DbError Dictionary::Delete(qint64 id) {
    if (DbError e = FollowFile()) return e;
    DbError e = c_->remove.Bind(1, id);
    bool changedElsewhere = false;
    if (!e) e = Write(c_->remove, &changedElsewhere);
    if (e) return e;
    if (changedElsewhere)
        stale_ = true;
    else
        index_ = index_->WithRemoved(id);
    return {};
}

DbError Dictionary::Meaning(qint64 id, QString* meaning) {
    Statement& select = c_->meaning;
    ResetOnExit reset(select);
    DbError e = select.Bind(1, id);
    meaning->clear();
    if (!e && select.Step(&e)) *meaning = QString::fromUtf8(TrimSpaces(select.Bytes(0)));
    return e;
}

namespace {

DbError Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return LastError(db);
    return {};
}

DbError Fill(sqlite3* db, const std::vector<NewEntry>& entries) {
    if (DbError e = Exec(db, "BEGIN")) return e;
    DbError e = Exec(db, kSchemaStatements);
    {
        Statement insert;
        if (!e) e = insert.Prepare(db, kInsertStatement);
        for (auto it = entries.begin(); !e && it != entries.end(); ++it) {
            e = insert.Bind(1, QByteArrayView(it->word));
            if (!e) e = insert.Bind(2, QByteArrayView(it->meaning));
            if (!e) e = insert.Run();
        }
    }
    if (!e) e = Exec(db, "COMMIT");
    return e;
}

}  // namespace

DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries) {
    if (QFile::exists(path)) return {SQLITE_CANTOPEN, QStringLiteral("file already exists")};
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbError e = rc == SQLITE_OK ? Fill(db, entries) : LastError(db);
    sqlite3_close_v2(db);
    return e;
}

}  // namespace tivor::store
