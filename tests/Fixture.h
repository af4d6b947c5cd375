// SPDX-License-Identifier: MIT
#pragma once

// Real dictionary files in a temporary folder, and a second connection that reads and
// writes them behind the program's back.

#include "Dictionary.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <vector>

struct sqlite3;

// Under ThreadSanitizer (the tsan preset), where clang 14's runtime fails its own check when a
// process with threads forks: the cases that start another program skip there.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TIVOR_UNDER_TSAN 1
#endif
#endif
#ifndef TIVOR_UNDER_TSAN
#define TIVOR_UNDER_TSAN 0
#endif
#define TIVOR_SKIP_FORK_UNDER_TSAN()                                              \
    do {                                                                          \
        if (TIVOR_UNDER_TSAN)                                                     \
            QSKIP("starts another program, which ThreadSanitizer cannot follow"); \
    } while (false)

namespace tivor::test {

struct Word {
    QString word;
    QString meaning;
};

// A folder that lives as long as the fixture, holding a Tivor.mdb made of the words.
class DictionaryFile {
public:
    explicit DictionaryFile(const std::vector<Word>& words = {});
    DictionaryFile(std::initializer_list<Word> words) : DictionaryFile(std::vector<Word>(words)) {}
    QString Path() const { return path_; }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Another program's connection to the same file, through SQLite directly.
class OtherConnection {
public:
    explicit OtherConnection(const QString& path);
    ~OtherConnection();
    void Exec(const char* sql);
    qint64 Insert(const QString& word, const QString& meaning);
    int Count();
    QStringList Words();       // every Istilah, in Id order
    QStringList Meanings();    // every IstilahDesc, in Id order
    QString IntegrityCheck();  // "ok" for a sound file
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Writes bytes as a file, as another program might have left it.
void WriteFile(const QString& path, const QByteArray& bytes);
// Renames `from` over `to`, as a sync tool or a restored backup would; false when the system
// refuses (Windows lets no program replace a file that another has open, as SQLite has it).
bool ReplaceFile(const QString& from, const QString& to);

// The reference search: every row read afresh with one SELECT, folded and filtered with
// Qt's own string functions, sorted by folded word and Id. Gives (Id, listed word) pairs.
std::vector<std::pair<qint64, QString>> ReferenceSearch(const QString& path, const QString& term);
QString ReferenceFold(const QString& text);
// Where a word sorts: its folded form without surrounding spaces, as UTF-8 (code point order).
QByteArray ReferenceSortKey(const QString& word);
// A word as listed: without its surrounding U+0020.
QString ReferenceTrim(QString word);

// The (Id, listed word) pairs of a listing.
std::vector<std::pair<qint64, QString>> Rows(const store::Listing& listing);

// Adds the entries as the window's File > Import… does: long work on a connection of its own
// (BeginWork, EndWork), the rows then taken in as the dictionary's own writes. ids, when
// given, is told each entry's new Id (none when nothing was added).
store::DbError ImportAsTheWindowDoes(store::Dictionary& dictionary,
                                     const std::vector<store::NewEntry>& entries,
                                     const std::function<bool(std::size_t done)>& progress,
                                     bool* cancelled, std::vector<qint64>* ids = nullptr);

}  // namespace tivor::test
