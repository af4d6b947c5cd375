#include "Dictionary.h"

#include "Fold.h"

#include <QFile>

#include <sqlite3.h>

namespace tivor::store {

namespace {

constexpr int kBusyWaitMs = 2000;

constexpr const char* kCheckTable = "SELECT Id, Istilah, IstilahDesc FROM EngToMalay LIMIT 0";
// The NOCASE index gives this order without a sort; rows then arrive almost in listing order.
constexpr const char* kLoadWords =
    "SELECT Id, Istilah FROM EngToMalay ORDER BY Istilah COLLATE NOCASE, Id";
constexpr const char* kInsert = "Insert into EngToMalay(Istilah,IstilahDesc)Values(?,?)";
constexpr const char* kDelete = "Delete from EngToMalay Where Id = ?";
constexpr const char* kMeaning = "SELECT IstilahDesc FROM EngToMalay WHERE Id = ?";

constexpr const char* kSchema =
    "CREATE TABLE EngToMalay ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, Istilah TEXT, IstilahDesc TEXT);"
    "CREATE INDEX EngToMalay_Istilah ON EngToMalay (Istilah COLLATE NOCASE);";

DbError Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return LastError(db);
    return {};
}

QByteArray NativePath(const QString& path) { return path.toUtf8(); }

}  // namespace

std::unique_ptr<Dictionary> Dictionary::OpenDictionary(const QString& path, DbError* error) {
    std::unique_ptr<Dictionary> dict(new Dictionary);
    const int rc = sqlite3_open_v2(NativePath(path).constData(), &dict->db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = dict->db_ ? LastError(dict->db_)
                           : DbError{rc, QString::fromUtf8(sqlite3_errstr(rc))};
        return nullptr;
    }
    sqlite3_busy_timeout(dict->db_, kBusyWaitMs);
    Statement check;
    DbError e = check.Prepare(dict->db_, kCheckTable);
    if (!e) check.Step(&e);
    if (!e) e = dict->PrepareAll();
    if (e) {
        *error = e;
        return nullptr;
    }
    return dict;
}

// close_v2 defers the close until the member statements are finalized after this body.
Dictionary::~Dictionary() { sqlite3_close_v2(db_); }

DbError Dictionary::PrepareAll() {
    const std::pair<Statement*, const char*> all[] = {
        {&begin_, "BEGIN IMMEDIATE"}, {&commit_, "COMMIT"},  {&rollback_, "ROLLBACK"},
        {&version_, "PRAGMA data_version"}, {&load_, kLoadWords}, {&insert_, kInsert},
        {&delete_, kDelete},          {&meaning_, kMeaning},
    };
    for (const auto& [statement, sql] : all) {
        if (DbError e = statement->Prepare(db_, sql)) return e;
    }
    return {};
}

DbError Dictionary::ReadVersion(qint64* version) {
    ResetOnExit reset(version_);
    DbError e;
    if (version_.Step(&e)) *version = version_.Int64(0);
    return e;
}

DbError Dictionary::Reload() {
    qint64 version = 0;
    if (DbError e = ReadVersion(&version)) return e;
    std::vector<WordIndex::Entry> entries;
    if (index_) entries.reserve(index_->size());
    {
        ResetOnExit reset(load_);
        DbError e;
        while (load_.Step(&e)) {
            const QByteArrayView word = load_.Bytes(1);
            entries.push_back({load_.Int64(0), QByteArray(word.data(), word.size())});
        }
        if (e) return e;
    }
    index_ = WordIndex::Build(std::move(entries));
    loadedVersion_ = version;
    stale_ = false;
    return {};
}

DbError Dictionary::Sync() {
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
    if (DbError e = begin_.Run()) return e;
    qint64 version = 0;
    DbError e = ReadVersion(&version);
    if (!e) e = statement.Run();
    if (!e) e = commit_.Run();
    if (e) {
        // A failed COMMIT may leave the transaction open; roll it back so nothing is half done.
        if (!sqlite3_get_autocommit(db_)) rollback_.Run();
        return e;
    }
    *changedElsewhere = stale_ || version != loadedVersion_;
    return {};
}

DbError Dictionary::Insert(const QString& word, const QString& meaning, qint64* newId) {
    const QByteArray wordUtf8 = word.toUtf8();
    const QByteArray meaningUtf8 = meaning.toUtf8();
    DbError e = insert_.Bind(1, QByteArrayView(wordUtf8));
    if (!e) e = insert_.Bind(2, QByteArrayView(meaningUtf8));
    bool changedElsewhere = false;
    if (!e) e = Write(insert_, &changedElsewhere);
    if (e) return e;
    const qint64 id = sqlite3_last_insert_rowid(db_);
    if (newId) *newId = id;
    if (changedElsewhere)
        stale_ = true;
    else
        index_ = index_->WithInserted(id, wordUtf8);
    return {};
}

DbError Dictionary::Delete(qint64 id) {
    DbError e = delete_.Bind(1, id);
    bool changedElsewhere = false;
    if (!e) e = Write(delete_, &changedElsewhere);
    if (e) return e;
    if (changedElsewhere)
        stale_ = true;
    else
        index_ = index_->WithRemoved(id);
    return {};
}

DbError Dictionary::Meaning(qint64 id, QString* meaning) {
    ResetOnExit reset(meaning_);
    DbError e = meaning_.Bind(1, id);
    meaning->clear();
    if (!e && meaning_.Step(&e)) *meaning = QString::fromUtf8(TrimSpaces(meaning_.Bytes(0)));
    return e;
}

namespace {

DbError Fill(sqlite3* db, const std::vector<NewEntry>& entries) {
    if (DbError e = Exec(db, "BEGIN")) return e;
    DbError e = Exec(db, kSchema);
    {
        Statement insert;
        if (!e) e = insert.Prepare(db, kInsert);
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
    const int rc = sqlite3_open_v2(NativePath(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbError e = rc == SQLITE_OK ? Fill(db, entries) : LastError(db);
    sqlite3_close_v2(db);
    return e;
}

}  // namespace tivor::store
