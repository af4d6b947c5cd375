// SPDX-License-Identifier: MIT
#include "Fixture.h"

#include "BulkInsert.h"

#include <QDir>
#include <QFile>

#include <QTest>
#include <cstdio>

#include <sqlite3.h>

#include <algorithm>

namespace tivor::test {

// The words go in as UTF-8 through the store's own CreateDictionary, so a default fixture, with no
// words, still gets a dictionary file. A failure ends the whole test program through qFatal, so no
// caller checks for one.
DictionaryFile::DictionaryFile(const std::vector<Word>& words) {
    path_ = QDir(dir_.path()).filePath(QStringLiteral("Tivor.mdb"));
    std::vector<store::NewEntry> entries;
    for (const Word& w : words) entries.push_back({w.word.toUtf8(), w.meaning.toUtf8()});
    const store::DbError e = store::CreateDictionary(path_, entries);
    if (e) qFatal("fixture: %s", qPrintable(e.Text()));
}

OtherConnection::OtherConnection(const QString& path) {
    // Without SQLITE_OPEN_CREATE a wrong path is an error here, where otherwise SQLite would make
    // a new empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        qFatal("other connection: %s", sqlite3_errmsg(db_));
    // While another connection holds a lock, a statement retries for up to 5000 ms before it gives
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

OtherConnection::~OtherConnection() { sqlite3_close_v2(db_); }

void OtherConnection::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocated the message and qFatal does not return, so the text is copied and the
        // original freed first.
        const QByteArray copy(message);
        sqlite3_free(message);
        qFatal("other connection: %s", copy.constData());
    }
}

qint64 OtherConnection::Insert(const QString& word, const QString& meaning) {
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null, which sqlite3_step refuses, so that error too ends in the
    // qFatal below.
    sqlite3_prepare_v2(db_, "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (?, ?)", -1, &stmt,
                       nullptr);
    const QByteArray w = word.toUtf8();
    const QByteArray m = meaning.toUtf8();
    sqlite3_bind_text(stmt, 1, w.constData(), w.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, m.constData(), m.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) qFatal("other insert: %s", sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    // SQLite keeps this value per connection, so an insert made meanwhile by the program under
    // test cannot change it.
    return sqlite3_last_insert_rowid(db_);
}

int OtherConnection::Count() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM EngToMalay", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

namespace {

// Gives the first column of each row. The byte length is passed along with the text, so a value
// with a NUL inside comes back whole: "a", NUL, "b" gives three characters.
QStringList Column(sqlite3* db, const char* sql) {
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                 sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace

QStringList OtherConnection::Words() {
    return Column(db_, "SELECT Istilah FROM EngToMalay ORDER BY Id");
}

QStringList OtherConnection::Meanings() {
    return Column(db_, "SELECT IstilahDesc FROM EngToMalay ORDER BY Id");
}

// SQLite gives a single row "ok", or else a row for each problem it found; those are joined
// without a separator.
QString OtherConnection::IntegrityCheck() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr);
    QString result;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return result;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// std::rename is used because QFile::rename refuses a target that exists. On POSIX systems a
// connection that has the old file open goes on reading that old file.
bool ReplaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Decomposition splits "É" into "E" and U+0301, the mark is dropped, and case folding gives "e". A
// letter with no decomposition, such as "ø", keeps its form.
QString ReferenceFold(const QString& text) {
    QString bare;
    for (char32_t cp : text.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (QChar::category(cp) != QChar::Mark_NonSpacing) bare += QString::fromUcs4(&cp, 1);
    }
    return bare.toCaseFolded();
}

// Unlike QString::trimmed, this leaves tabs and no-break spaces in place.
QString ReferenceTrim(QString word) {
    while (word.startsWith(u' ')) word.remove(0, 1);
    while (word.endsWith(u' ')) word.chop(1);
    return word;
}

// Folding may take away a mark before a space, so the spaces go after the folding.
QByteArray ReferenceSortKey(const QString& word) {
    // For U+0301, space, "Abc", trimming first would find no leading space and leave " abc"; this
    // order gives "abc".
    return ReferenceTrim(ReferenceFold(word)).toUtf8();
}

std::vector<std::pair<qint64, QString>> ReferenceSearch(const QString& path, const QString& term) {
    OtherConnection db(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.Handle(), "SELECT Id, Istilah FROM EngToMalay", -1, &stmt, nullptr);
    struct Row {
        qint64 id;
        QString word;
        QByteArray key;
    };
    std::vector<Row> rows;
    const QString foldedTerm = ReferenceFold(term);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString word =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                              sqlite3_column_bytes(stmt, 1));
        // The match runs on the untrimmed fold, so the term "b " finds a word stored as "ab ". An
        // empty term matches every row.
        const QString key = ReferenceFold(word);
        if (!key.contains(foldedTerm)) continue;
        rows.push_back(
            {sqlite3_column_int64(stmt, 0), ReferenceTrim(word), ReferenceSortKey(word)});
    }
    sqlite3_finalize(stmt);
    // Ties on the key go by Id, which leaves one possible order although std::sort is not stable:
    // "Apa" with Id 7 comes after "apa" with Id 3.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    std::vector<std::pair<qint64, QString>> out;
    for (const Row& r : rows) out.emplace_back(r.id, r.word);
    return out;
}

std::vector<std::pair<qint64, QString>> Rows(const store::Listing& listing) {
    std::vector<std::pair<qint64, QString>> out;
    for (std::size_t i = 0; i < listing.size(); ++i)
        out.emplace_back(listing.IdAt(i), QString::fromUtf8(listing.WordAt(i)));
    return out;
}

store::DbError ImportAsTheWindowDoes(store::Dictionary& dictionary,
                                     const std::vector<store::NewEntry>& entries,
                                     const std::function<bool(std::size_t done)>& progress,
                                     bool* cancelled, std::vector<qint64>* ids) {
    *cancelled = false;
    // Cleared before anything can fail, so each early return leaves the list empty.
    if (ids) ids->clear();
    store::Dictionary::Work work;
    if (store::DbError e = dictionary.BeginWork(true, QStringLiteral("nothing was added"), &work))
        return e;
    std::vector<qint64> added;
    const store::DbError e =
        store::InsertAllEntriesInto(work.file, entries, progress, cancelled, &added);
    // Once BeginWork has succeeded, the work is ended whatever the insert gave, before its result
    // is acted on. The two flags are always opposites.
    dictionary.EndWork(&work, !e.ChangedElsewhere(), e.ChangedElsewhere());
    // A cancelled import returns here too, so a caller has to look at *cancelled as well as at the
    // error.
    if (e || *cancelled) return e;
    // This has to come before the move below, which empties added.
    dictionary.TakeInAdded(entries, added);
    if (ids) *ids = std::move(added);
    return {};
}

}  // namespace tivor::test
