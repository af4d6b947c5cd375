#pragma once

#include "DbError.h"
#include "Listing.h"

#include <QString>

#include <memory>

namespace tivor::store {

struct Connection;
class Statement;

// The one connection to the dictionary file and every statement sent over it.
//
// Searches run over an in-memory copy of the words, which is re-read whenever another
// connection has committed to the file (SQLite's data_version), and patched after our
// own writes, so each search shows what a fresh query of the file would show.
class Dictionary {
public:
    // Opens an existing dictionary read-write; never creates one. Fails when the file
    // is missing, is not an SQLite database, or lacks the EngToMalay table's columns.
    static std::unique_ptr<Dictionary> OpenDictionary(const QString& path, DbError* error);
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Words containing the term (case and accents ignored), in listing order.
    DbError Search(const QString& term, Listing* out);
    // Each write is one committed transaction: when it returns without error the word is
    // on disk; when it fails the file is as it was.
    DbError Insert(const QString& word, const QString& meaning, qint64* newId = nullptr);
    DbError Delete(qint64 id);
    // The meaning of an entry, trimmed of surrounding spaces; empty when the entry is gone.
    DbError Meaning(qint64 id, QString* meaning);

private:
    Dictionary(const QString& path, std::unique_ptr<Connection> connection);
    DbError ReadVersion(qint64* version);
    DbError Sync();
    DbError Reload();
    // When the file was removed or replaced behind our back, or was read-only, opens the one
    // now at the path.
    DbError FollowFile();
    // Runs a bound statement in its own transaction; tells whether someone else wrote
    // to the file since our last read.
    DbError Write(Statement& statement, bool* changedElsewhere);

    QString path_;
    std::unique_ptr<Connection> c_;
    std::shared_ptr<const WordIndex> index_;
    qint64 loadedVersion_ = 0;
    bool stale_ = true;
    bool reopen_ = false;
};

// Creates a new dictionary file with the table, its listing index and these entries
// (word, meaning), in one transaction. Fails when the file already exists.
struct NewEntry {
    QByteArray word;
    QByteArray meaning;
};
DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries = {});

}  // namespace tivor::store
