// SPDX-License-Identifier: MIT
// The dictionary store on real files: opening, listing order, search, writes.
#include "BulkInsert.h"
#include "Connection.h"
#include "Dictionary.h"
#include "Fixture.h"
#include "Fold.h"
#include "RangeLoad.h"
#include "Reloader.h"
#include "StoredEntries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

using namespace tivor;
using tivor::test::DictionaryFile;
using tivor::test::OtherConnection;

namespace {

constexpr int kTestLockWait = 200;

std::unique_ptr<store::Dictionary> Open(const QString& path) {
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(path, &e);
    if (!dict) qWarning("open: %s", qPrintable(e.Text()));
    return dict;
}

// The words listed for the term; kept, when given, receives the listing itself.
QStringList Words(store::Dictionary& dict, const QString& term, store::Listing* kept = nullptr) {
    store::Listing listing;
    const store::DbError e = dict.Search(term, &listing);
    if (e) qWarning("search: %s", qPrintable(e.Text()));
    QStringList out;
    for (std::size_t i = 0; i < listing.size(); ++i) out << QString::fromUtf8(listing.WordAt(i));
    if (kept) *kept = std::move(listing);
    return out;
}

// Every listed (Id, word) pair, as the search box's empty term lists them.
std::vector<std::pair<qint64, QString>> ListedRows(store::Dictionary& dict) {
    store::Listing listing;
    const store::DbError e = dict.Search(QString(), &listing);
    if (e) qWarning("search: %s", qPrintable(e.Text()));
    return test::Rows(listing);
}

// The meaning the store reads for an Id; "<error>" when the read fails.
QString MeaningOf(store::Dictionary& dict, qint64 id) {
    store::Entry entry;
    if (const store::DbError e = dict.ReadEntry(id, &entry)) return "<error> " + e.Text();
    return entry.meaning;
}

// Looks for other programs' writes, then waits until the background read of every word they
// asked for has ended and been taken in.
void Settle(store::Dictionary& dict) {
    if (const store::DbError e = dict.CatchUp()) qWarning("%s", qPrintable(e.Text()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dict.Reading() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (const store::DbError e = dict.CatchUp()) qWarning("%s", qPrintable(e.Text()));
    }
    if (dict.Reading()) qWarning("the background read did not end");
}

// The same; true when what it took in differs from the caller's listing. (A listing made here
// could already hold what a read landing in between brought.)
bool Settle(store::Dictionary& dict, const store::Listing& shown) {
    Settle(dict);
    return !dict.IsCurrent(shown);
}

// Deletes an entry as another part of the program would have been shown it: read first.
store::DbError DeleteAsShown(store::Dictionary& dict, qint64 id) {
    store::Entry shown;
    if (store::DbError e = dict.ReadEntry(id, &shown)) return e;
    return dict.Delete(shown);
}

QByteArray FileBytes(const QString& path) {
    if (!QFile::exists(path)) return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

class StoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(kTestLockWait); }
    void listsInAlphabeticalOrder();
    void foldsCaseAndAccents_data();
    void foldsCaseAndAccents();
    void characterFoldsAgreeWithTheWholeText();
    void trimsOnlySpaces();
    void nullsShowAsEmptyText();
    void storesTextExactly_data();
    void storesTextExactly();
    void duplicatesGetNewIdsAndIdsAreNeverReused();
    void ownWritesKeepOldListingsWhole();
    void seesOtherConnectionsWrites();
    void wholeReadsSeeWordsChangedInPlace();
    void backgroundReadsFromBeforeAWriteAreNotTakenIn();
    void writesDoNotWaitForTheBackgroundRead();
    void bulkAddsKeepTheOrderOfAlikeWords_data();
    void bulkAddsKeepTheOrderOfAlikeWords();
    void largeImportsMakeTheWordIndexAgain_data();
    void largeImportsMakeTheWordIndexAgain();
    void bulkAddsPutTheConnectionsSettingsBack_data();
    void bulkAddsPutTheConnectionsSettingsBack();
    void keysDoNotWaitForAnotherWriter();
    void deleteRemovesOnlyTheRowAsShown_data();
    void deleteRemovesOnlyTheRowAsShown();
    void writesAfterAnotherFileTookThePlace_data();
    void writesAfterAnotherFileTookThePlace();
    void aKeyDoesNotWaitForANewFilesLock();
    void numbersInAWordColumnOfNumericAffinity();
    void rangesOfSampledWordsListEveryRowOnce_data();
    void rangesOfSampledWordsListEveryRowOnce();
    void changesShowUnderAStreamOfCommits();
    void digestFollowsEveryChange();
    void filesWithRulesOfTheirOwnStayTrue_data();
    void filesWithRulesOfTheirOwnStayTrue();
    void refusesFilesItCannotUse_data();
    void refusesFilesItCannotUse();
    void opensFilesInFoldersOfAnyName();
    void listsMoreThanSixteenBitsOfRows();
    void fastSearchAgreesWithReference_data();
    void fastSearchAgreesWithReference();
    void failedWriteChangesNothing();
    void failedCommitIsRolledBack();
    void lockReleasedWithinTheWait();
    void emptyTextIsTextNotNull();
    void entryReadsWordAndMeaningTogether();
    void workCommitsOnlyOntoItsFile_data();
    void workCommitsOnlyOntoItsFile();
    void fileRewrittenInPlaceIsReadAfresh_data();
    void fileRewrittenInPlaceIsReadAfresh();
    void fileTouchedOrCheckpointedIsNoRewrite_data();
    void fileTouchedOrCheckpointedIsNoRewrite();
    void ownWorkIsListedWithoutWaitingForLocks();
};

void StoreTest::listsInAlphabeticalOrder() {
    DictionaryFile file({{"cinta", "love"},
                         {"apel", "apple"},
                         {"bulan", "moon"},
                         {"Zebra", "z"},
                         {"ábaco", "a"},
                         {"Ápel", "b"},
                         {"apel", "again"},
                         {"  dadu", "dice"},
                         {QString::fromUtf8("\u0740 batu"), "stone"}});
    auto dict = Open(file.Path());
    QVERIFY(dict);
    // Case and accents do not split the alphabet; equal words keep the order they were added;
    // a word sorts by its folded form without surrounding spaces, also where the folding
    // takes away a mark before a space.
    const QString batu = QString::fromUtf8("\u0740 batu");
    QCOMPARE(Words(*dict, QString()), QStringList({"ábaco", "apel", "Ápel", "apel", batu, "bulan",
                                                   "cinta", "dadu", "Zebra"}));
    QCOMPARE(Words(*dict, "a"), QStringList({"ábaco", "apel", "Ápel", "apel", batu, "bulan",
                                             "cinta", "dadu", "Zebra"}));
    QCOMPARE(Words(*dict, "n"), QStringList({"bulan", "cinta"}));
}

void StoreTest::foldsCaseAndAccents_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("found");
    QTest::newRow("ascii case") << "Apple"
                                << "aPP" << true;
    QTest::newRow("accent in word") << "Café"
                                    << "cafe" << true;
    QTest::newRow("accent in term") << "cafe"
                                    << "CAFÉ" << true;
    QTest::newRow("upper accents") << "été"
                                   << "ÉTÉ" << true;
    QTest::newRow("decomposed accent") << QString::fromUtf8("e\u0301te\u0301") << "ete" << true;
    QTest::newRow("greek") << "ΣΟΦΙΑ"
                           << "σοφια" << true;
    QTest::newRow("cyrillic") << "Москва"
                              << "МОСК" << true;
    QTest::newRow("german sharp s") << "Straße"
                                    << "STRASSE" << false;
    QTest::newRow("dotted capital I") << "İstanbul"
                                      << "istan" << true;
    QTest::newRow("other letters differ") << "apple"
                                          << "appel" << false;
    QTest::newRow("percent is literal") << "100%"
                                        << "0%" << true;
    QTest::newRow("percent is not a wildcard") << "100 pct"
                                               << "0%" << false;
    QTest::newRow("underscore is literal") << "a_b"
                                           << "_" << true;
    QTest::newRow("underscore is not a wildcard") << "ab"
                                                  << "a_" << false;
    QTest::newRow("apostrophe") << "o'clock"
                                << "o'c" << true;
    QTest::newRow("space term") << "ice cream"
                                << " " << true;
    QTest::newRow("leading space of stored word") << "  cinta"
                                                  << " c" << true;
    QTest::newRow("emoji") << "smile 😀"
                           << "😀" << true;
    QTest::newRow("emoji differs") << "smile 😀"
                                   << "😁" << false;
    QTest::newRow("backslash") << "a\\b"
                               << "\\" << true;
}

void StoreTest::foldsCaseAndAccents() {
    QFETCH(QString, word);
    QFETCH(QString, term);
    QFETCH(bool, found);
    DictionaryFile file({{word, "m"}, {"zzz", "other"}});
    auto dict = Open(file.Path());
    QVERIFY(dict);
    QCOMPARE(Words(*dict, term).contains(store::TrimSpaces(word)), found);
    QCOMPARE(test::ReferenceSearch(file.Path(), term).size(), std::size_t(found ? 1 : 0));
}

// The per-character fold agrees with folding the whole text, for every character of the
// Basic Multilingual Plane alone, between letters, and before a combining mark.
void StoreTest::characterFoldsAgreeWithTheWholeText() {
    QStringList wrong;
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (QChar::isSurrogate(cp)) continue;
        const QString c{QChar(char16_t(cp))};
        for (const QString& text : {c, "A" + c + "b" + c, c + QChar(0x0301), "x" + c + c}) {
            if (store::FoldKey(text) != test::ReferenceFold(text).toUtf8() && wrong.size() < 10)
                wrong << QString("U+%1 in \"%2\": %3 / %4")
                             .arg(quint32(cp), 4, 16, QChar('0'))
                             .arg(text, QString(store::FoldKey(text).toHex()),
                                  QString(test::ReferenceFold(text).toUtf8().toHex()));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    // What is not UTF-8 folds as the replacement characters the whole-text way gives.
    for (const QByteArray& bad :
         {QByteArray("a\xC3"), QByteArray("\xC0\x80"), QByteArray("\xED\xA0\x80x"),
          QByteArray("\xE3\x81"), QByteArray("\x80\xBF"),
          QByteArray("\xF0\x9F\x98\x80"
                     "A")})
        QCOMPARE(store::FoldKey(QByteArrayView(bad)),
                 test::ReferenceFold(QString::fromUtf8(bad)).toUtf8());
}

void StoreTest::trimsOnlySpaces() {
    DictionaryFile file({{"  cinta  ", "  love\n\tdeep \n  "}, {"\tapel", "apple"}});
    auto dict = Open(file.Path());
    store::Listing listing;
    QVERIFY(!dict->Search(QString(), &listing));
    QCOMPARE(listing.size(), std::size_t(2));
    QCOMPARE(QString::fromUtf8(listing.WordAt(0)), QString("\tapel"));
    QCOMPARE(QString::fromUtf8(listing.WordAt(1)), QString("cinta"));
    QCOMPARE(MeaningOf(*dict, listing.IdAt(1)), QString("love\n\tdeep \n"));
}

void StoreTest::nullsShowAsEmptyText() {
    DictionaryFile file({{"apel", "apple"}});
    OtherConnection(file.Path())
        .Exec(
            "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES "
            "(NULL, 'no word'), ('kosong', NULL)");
    auto dict = Open(file.Path());
    store::Listing listing;
    QVERIFY(!dict->Search(QString(), &listing));
    QCOMPARE(test::Rows(listing),
             (std::vector<std::pair<qint64, QString>>{{2, ""}, {1, "apel"}, {3, "kosong"}}));
    QCOMPARE(MeaningOf(*dict, 3), QString());
    QVERIFY(!dict->Search("o", &listing));
    QCOMPARE(listing.size(), std::size_t(1));
}

void StoreTest::storesTextExactly_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("apostrophes") << "don't"
                                 << "it's ''quoted''";
    QTest::newRow("quotes") << "\"say\""
                            << "she said \"hi\"";
    QTest::newRow("pattern characters") << "50%_off"
                                        << "%_[]^";
    QTest::newRow("backslashes") << "C:\\dir\\"
                                 << "\\n is not a newline";
    QTest::newRow("line breaks and tabs") << "two\twords"
                                          << "line 1\nline 2\r\nline 3\n";
    QTest::newRow("unicode") << "naïve Ärger"
                             << "kecil 😀 עברית עם ניקוד";
    QTest::newRow("nul character")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"x\0", 2);
    QTest::newRow("hostile sql") << "'); DROP TABLE EngToMalay; --"
                                 << "%' OR '1'='1";
}

void StoreTest::storesTextExactly() {
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    DictionaryFile file;
    auto dict = Open(file.Path());
    qint64 id = 0;
    QVERIFY(!dict->Insert(word, meaning, &id));
    // A second program sees exactly the typed text.
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({word}));
    auto reopened = Open(file.Path());
    QCOMPARE(Words(*reopened, word), QStringList({word}));
    QCOMPARE(MeaningOf(*reopened, id), meaning);
}

void StoreTest::duplicatesGetNewIdsAndIdsAreNeverReused() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    qint64 first = 0, second = 0, third = 0;
    QVERIFY(!dict->Insert("kucing", "cat", &first));
    QVERIFY(!dict->Insert("kucing", "cat", &second));
    QVERIFY(second > first);
    QCOMPARE(Words(*dict, "kuc"), QStringList({"kucing", "kucing"}));
    const store::Entry deleted = store::StoredEntry(second, "kucing", "cat");
    QVERIFY(!dict->Delete(deleted));
    QVERIFY(!dict->Insert("anjing", "dog", &third));
    QVERIFY(third > second);
    // Deleting a deleted entry again changes nothing: the file no longer holds what it was.
    QVERIFY(dict->Delete(deleted).ChangedElsewhere());
    QCOMPARE(Words(*dict, QString()), QStringList({"anjing", "apel", "kucing"}));
    QCOMPARE(OtherConnection(file.Path()).Count(), 3);
}

// Our writes reach the words in memory in place when no listing holds them, by a copy when
// one does; a listing made before a write keeps showing what it showed.
void StoreTest::ownWritesKeepOldListingsWhole() {
    DictionaryFile file({{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}});
    auto dict = Open(file.Path());
    store::Listing before;
    QVERIFY(!dict->Search(QString(), &before));
    qint64 durian = 0;
    QVERIFY(!dict->Insert("  durian ", "durian", &durian));
    QVERIFY(!dict->Delete(store::StoredEntry(2, "apel", "apple")));
    QVERIFY(!dict->IsCurrent(before));
    QCOMPARE(test::Rows(before),
             (std::vector<std::pair<qint64, QString>>{{2, "apel"}, {3, "bulan"}, {1, "cinta"}}));
    QCOMPARE(Words(*dict, QString()), QStringList({"bulan", "cinta", "durian"}));
    // Now nothing else holds the words: the next writes are patched in place.
    for (const char* word : {"éclair", "Zebra", "ant", " bulan"}) QVERIFY(!dict->Insert(word, "m"));
    QVERIFY(!dict->Delete(store::StoredEntry(3, "bulan", "moon")));
    QVERIFY(!dict->Delete(store::StoredEntry(durian, "  durian ", "durian")));
    store::Listing after;
    QVERIFY(!dict->Search(QString(), &after));
    QCOMPARE(test::Rows(after), test::ReferenceSearch(file.Path(), QString()));
    QVERIFY(!dict->Search("a", &after));
    QCOMPARE(test::Rows(after), test::ReferenceSearch(file.Path(), "a"));
}

void StoreTest::seesOtherConnectionsWrites() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"apel"}));
    OtherConnection other(file.Path());
    const qint64 id = other.Insert("bulan", "moon");
    QCOMPARE(Words(*dict, "b"), QStringList({"bulan"}));
    // Our write after theirs: both show, in order.
    QVERIFY(!dict->Insert("cinta", "love"));
    // A word changed in place shows in no count: the next search still lists the words as
    // known, and the background read of every word brings it in.
    other.Exec("UPDATE EngToMalay SET Istilah = 'Apel merah' WHERE Istilah = 'apel'");
    store::Listing shown;
    QCOMPARE(Words(*dict, QString(), &shown), QStringList({"apel", "bulan", "cinta"}));
    QVERIFY(Settle(*dict, shown));
    QCOMPARE(Words(*dict, QString()), QStringList({"Apel merah", "bulan", "cinta"}));
    // A row removed shows once every word has been read again; the key does not wait for it.
    other.Exec(qPrintable(QString("DELETE FROM EngToMalay WHERE Id = %1").arg(id)));
    QCOMPARE(Words(*dict, QString(), &shown), QStringList({"Apel merah", "bulan", "cinta"}));
    QVERIFY(Settle(*dict, shown));
    QCOMPARE(Words(*dict, QString()), QStringList({"Apel merah", "cinta"}));
    QVERIFY(!dict->Insert("anggur", "grape"));
    QCOMPARE(Words(*dict, QString()), QStringList({"anggur", "Apel merah", "cinta"}));
    // Rows added are read alone; what the background read then finds is what was known.
    other.Insert("durian", "durian");
    QCOMPARE(Words(*dict, "d"), QStringList({"durian"}));
    QCOMPARE(Words(*dict, QString(), &shown),
             QStringList({"anggur", "Apel merah", "cinta", "durian"}));
    QVERIFY(!Settle(*dict, shown));
    QCOMPARE(Words(*dict, QString()), QStringList({"anggur", "Apel merah", "cinta", "durian"}));
}

// What must be whole (every entry written out, the words an import would repeat) never waits
// for the background read: it reads what the file holds now.
void StoreTest::wholeReadsSeeWordsChangedInPlace() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    auto dict = Open(file.Path());
    OtherConnection other(file.Path());
    other.Insert("cinta", "love");
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan", "cinta"}));
    other.Exec("UPDATE EngToMalay SET Istilah = 'durian' WHERE Istilah = 'bulan'");
    QStringList written;
    QVERIFY(!dict->ForEachEntry([&](QByteArrayView word, QByteArrayView) {
        written << QString::fromUtf8(word);
        return true;
    }));
    QCOMPARE(written, QStringList({"apel", "cinta", "durian"}));
    other.Exec("UPDATE EngToMalay SET Istilah = 'embacang' WHERE Istilah = 'durian'");
    std::vector<bool> stored;
    QVERIFY(!store::FindStoredIn(file.Path(), {{"embacang", "moon"}, {"durian", "moon"}}, &stored));
    QCOMPARE(stored, std::vector<bool>({true, false}));
    Settle(*dict);
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "cinta", "embacang"}));
}

// A background read that ended before a later write, ours or another program's, tells an
// older state of the file: taking it in would lose that write.
void StoreTest::backgroundReadsFromBeforeAWriteAreNotTakenIn() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    OtherConnection other(file.Path());
    // Waits for the read begun by the last key to end, without taking it in.
    auto waitForRead = [&](std::uint64_t endedBefore) {
        for (int i = 0; i < 10000 && dict->ReadsEnded() == endedBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return dict->ReadsEnded() > endedBefore;
    };
    QCOMPARE(Words(*dict, QString()), QStringList({"apel"}));
    std::uint64_t ended = dict->ReadsEnded();  // counted before the key that starts the read
    other.Insert("bulan", "moon");
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan"}));
    QVERIFY(waitForRead(ended));
    QVERIFY(!dict->Insert("cinta", "love"));  // ours, after that read
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan", "cinta"}));
    Settle(*dict);
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan", "cinta"}));
    ended = dict->ReadsEnded();
    other.Insert("durian", "durian");
    QCOMPARE(Words(*dict, "d"), QStringList({"durian"}));
    QVERIFY(waitForRead(ended));
    other.Exec("UPDATE EngToMalay SET Istilah = 'embacang' WHERE Istilah = 'durian'");
    // Theirs, after that read: the read is not taken in, and another is asked for.
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan", "cinta", "durian"}));
    Settle(*dict);
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan", "cinta", "embacang"}));
}

// Save while every word is being read again in the background: the read steps aside at once
// instead of keeping its read lock, which the commit would wait for (here, not at all).
void StoreTest::writesDoNotWaitForTheBackgroundRead() {
    std::vector<test::Word> words;
    for (int i = 0; i < 100000; ++i) words.push_back({QString("w%1").arg(i), "m"});
    DictionaryFile file(words);
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, "w99999"), QStringList({"w99999"}));
    OtherConnection other(file.Path());
    other.Insert("theirs", "m");
    store::SetLockWait(0);
    QCOMPARE(Words(*dict, "theirs"), QStringList({"theirs"}));  // starts the read
    QVERIFY(dict->Reading());
    store::DbError e = dict->Insert("ours", "m");
    QVERIFY2(!e, qPrintable(e.Text()));
    // An import too, in one transaction.
    bool cancelled = false;
    QVERIFY(dict->Reading());
    e = test::ImportAsTheWindowDoes(*dict, {{"imported", "m"}, {"imported too", "m"}}, {},
                                    &cancelled);
    store::SetLockWait(kTestLockWait);
    QVERIFY2(!e, qPrintable(e.Text()));
    QCOMPARE(Words(*dict, "imported"), QStringList({"imported", "imported too"}));
    Settle(*dict);
    QCOMPARE(Words(*dict, "ours"), QStringList({"ours"}));
    QCOMPARE(Words(*dict, "theirs"), QStringList({"theirs"}));
    QCOMPARE(Words(*dict, QString()).size(), 100004);
    // Once paused, the read holds no lock on the file, wherever it had got to, even before
    // its first statement ran.
    other.Exec("PRAGMA busy_timeout = 0");
    for (int wait : {0, 0, 1, 5}) {
        store::Reloader read(file.Path(), {});
        read.Request(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        store::Reloader::Pause pause(read);
        other.Exec("BEGIN EXCLUSIVE; COMMIT");
    }
}

// Many words at once are added in the listing's order, for speed: still, each entry gets its
// own row, the Ids told are those rows' in the entries' order (Undo relies on them), and words
// that list alike keep the order they came in, as they do when added one by one.
void StoreTest::bulkAddsKeepTheOrderOfAlikeWords_data() {
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::newRow("case and blanks")
        << QList<QByteArray>{"apel", " apel", "Apel", "APEL ", "bulan", "apel", "  Apel"};
    QTest::newRow("accents") << QList<QByteArray>{"été", "ete", "Été", "ETE", "eté"};
    QTest::newRow("long shared start")
        << QList<QByteArray>{"abcdefghij2", "abcdefghij1", "ABCDEFGHIJ1", "abcdefgh",
                             "abcdefghi",   "abcdefghij",  "ABCDEFGH"};
    QTest::newRow("NUL inside") << QList<QByteArray>{QByteArray("a\0b", 3), "a",
                                                     QByteArray("a\0", 2), QByteArray("A\0b", 3)};
    QList<QByteArray> many;
    QRandomGenerator rng(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray word = "kata" + QByteArray::number(rng.bounded(400));
        if (i % 3 == 0) word = word.toUpper();
        if (i % 5 == 0) word = " " + word;
        many << word;
    }
    QTest::newRow("many in no order") << many;
}

void StoreTest::bulkAddsKeepTheOrderOfAlikeWords() {
    QFETCH(QList<QByteArray>, words);
    std::vector<store::NewEntry> entries;
    for (int i = 0; i < words.size(); ++i)
        entries.push_back({words[i], "m" + QByteArray::number(i)});
    std::vector<QByteArray> keys;
    for (const store::NewEntry& entry : entries)
        keys.push_back(test::ReferenceSortKey(QString::fromUtf8(entry.word)));
    QTemporaryDir dir;
    const QString added = dir.filePath("added.mdb"), made = dir.filePath("made.mdb");
    DictionaryFile file({{"zebra", "first"}});
    QVERIFY(QFile::copy(file.Path(), added));
    std::vector<qint64> ids;
    {
        auto dict = Open(added);
        bool cancelled = false;
        const store::DbError e = test::ImportAsTheWindowDoes(*dict, entries, {}, &cancelled, &ids);
        QVERIFY2(!e && !cancelled, qPrintable(e.Text()));
    }
    QVERIFY(!store::CreateDictionary(made, entries));
    for (const QString& path : {added, made}) {
        // The row of each entry, found by its meaning.
        OtherConnection db(path);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.Handle(), "SELECT Id, Istilah, IstilahDesc FROM EngToMalay", -1,
                           &stmt, nullptr);
        std::vector<qint64> idOf(entries.size(), 0);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QByteArray meaning(static_cast<const char*>(sqlite3_column_blob(stmt, 2)),
                                     sqlite3_column_bytes(stmt, 2));
            if (!meaning.startsWith('m')) continue;
            const int at = meaning.mid(1).toInt();
            const QByteArray word(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                                  sqlite3_column_bytes(stmt, 1));
            QCOMPARE(word, entries[std::size_t(at)].word);
            QCOMPARE(idOf[std::size_t(at)], qint64(0));
            idOf[std::size_t(at)] = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        QVERIFY(std::find(idOf.begin(), idOf.end(), 0) == idOf.end());
        if (path == added) QCOMPARE(ids, idOf);
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                if (keys[i] == keys[j]) QVERIFY2(idOf[i] < idOf[j], qPrintable(path));
    }
}

// An import at least as large as the dictionary makes its word index again after the rows:
// the index is the file's own afterwards, all or nothing holds, and of the index's stored text
// only the statement SQLite itself made it from is run.
void StoreTest::largeImportsMakeTheWordIndexAgain_data() {
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QByteArray>("storedText");  // appended to the index's SQL, if any
    QTest::newRow("as many as there are") << 3 << false << QByteArray();
    QTest::newRow("many more") << 500 << false << QByteArray();
    QTest::newRow("fewer") << 2 << false << QByteArray();
    // Keys of more than one of the sorter's runs, in no order and of mixed case.
    QTest::newRow("more than one sorting run") << 120000 << false << QByteArray();
    QTest::newRow("cancelled") << 500 << true << QByteArray();
    QTest::newRow("a second statement stored with the index")
        << 500 << false << QByteArray("; DELETE FROM EngToMalay");
}

void StoreTest::largeImportsMakeTheWordIndexAgain() {
    QFETCH(int, added);
    QFETCH(bool, cancel);
    QFETCH(QByteArray, storedText);
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"Zebra", "zebra"}});
    auto schema = [&file] {
        OtherConnection db(file.Path());
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.Handle(),
                           "SELECT group_concat(type || ' ' || name || ' ' || sql, '\n') "
                           "FROM (SELECT * FROM sqlite_master ORDER BY name)",
                           -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return text;
    };
    if (!storedText.isEmpty()) {
        OtherConnection db(file.Path());
        db.Exec(QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '" +
                           QByteArray(storedText).replace("'", "''") +
                           "' WHERE name = 'EngToMalay_Istilah'; PRAGMA writable_schema = OFF")
                    .constData());
    }
    const QByteArray before = schema();
    std::vector<store::NewEntry> entries;
    const QByteArray starts[] = {"kata", "KATA", "Kata"};
    for (int i = 0; i < added; ++i)
        entries.push_back(
            {starts[i % 3] + QByteArray::number(quint32(i) * 2654435761u % added), "arti"});
    {
        auto dict = Open(file.Path());
        bool cancelled = false;
        const store::DbError e = test::ImportAsTheWindowDoes(
            *dict, entries, [cancel](std::size_t done) { return !cancel || done < 256; },
            &cancelled);
        QVERIFY2(!e, qPrintable(e.Text()));
        QCOMPARE(cancelled, cancel);
        QCOMPARE(Words(*dict, "apel"), QStringList({"apel"}));
        const auto containing = std::count_if(entries.begin(), entries.end(), [](auto& entry) {
            return entry.word.toLower().contains("kata1");
        });
        QCOMPARE(Words(*dict, "kata1").size(), cancel ? 0 : qsizetype(containing));
    }
    // Made again, the index is stored with the text of that one statement.
    QCOMPARE(schema(), cancel ? before : QByteArray(before).replace(storedText, ""));
    OtherConnection db(file.Path());
    QCOMPARE(db.Count(), 3 + (cancel ? 0 : added));
    QCOMPARE(db.IntegrityCheck(), QString("ok"));
    // The index is there and used: a search of the file by word does not scan the table.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.Handle(),
                       "EXPLAIN QUERY PLAN SELECT Id FROM EngToMalay "
                       "WHERE Istilah = 'kata1' COLLATE NOCASE",
                       -1, &stmt, nullptr);
    QVERIFY(sqlite3_step(stmt) == SQLITE_ROW);
    const QByteArray plan(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    QVERIFY2(plan.contains("EngToMalay_Istilah"), plan.constData());
}

void StoreTest::bulkAddsPutTheConnectionsSettingsBack_data() {
    QTest::addColumn<QByteArray>("before");  // run on the connection first
    QTest::newRow("SQLite's own") << QByteArray();
    QTest::newRow("spilling off, a cache of its own")
        << QByteArray("PRAGMA cache_spill = OFF; PRAGMA cache_size = 100");
}

// The word index is made with settings of its own; the connection goes on with its own.
void StoreTest::bulkAddsPutTheConnectionsSettingsBack() {
    QFETCH(QByteArray, before);
    DictionaryFile file({{"apel", "apple"}});
    store::DbError e;
    std::unique_ptr<store::Connection> c = store::Connection::Open(file.Path(), &e);
    QVERIFY2(c, qPrintable(e.Text()));
    if (!before.isEmpty())
        QCOMPARE(sqlite3_exec(c->db, before.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    auto settings = [&c] {
        QByteArray text;
        for (const char* sql : {"PRAGMA cache_size", "PRAGMA threads", "PRAGMA cache_spill"}) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(c->db, sql, -1, &stmt, nullptr);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                text += QByteArray(sql) + " " + QByteArray::number(sqlite3_column_int64(stmt, 0)) +
                        "\n";
            sqlite3_finalize(stmt);
        }
        return text;
    };
    const QByteArray settingsBefore = settings();
    bool cancelled = false;
    e = store::InsertAllEntries(*c, {{"bulan", "moon"}, {"Zebra", "zebra"}}, {}, &cancelled,
                                nullptr);
    QVERIFY2(!e, qPrintable(e.Text()));
    QCOMPARE(settings(), settingsBefore);
    QCOMPARE(OtherConnection(file.Path()).Count(), 3);
}

// A writer that has begun but not committed holds only a lock that plain readers pass: the
// key lists what is committed, at once and without a note of a busy file.
void StoreTest::keysDoNotWaitForAnotherWriter() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"apel"}));
    OtherConnection other(file.Path());
    other.Insert("bulan", "moon");
    other.Exec("BEGIN IMMEDIATE; INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('x', 'y')");
    store::SetLockWait(20000);  // a key that waited would wait this long
    const auto start = std::chrono::steady_clock::now();
    store::Listing listing;
    const store::DbError e = dict->Search(QString(), &listing);
    const auto took = std::chrono::steady_clock::now() - start;
    store::SetLockWait(kTestLockWait);
    QVERIFY2(!e, qPrintable(e.Text()));
    QCOMPARE(test::Rows(listing),
             (std::vector<std::pair<qint64, QString>>{{1, "apel"}, {2, "bulan"}}));
    QVERIFY(took < std::chrono::seconds(10));
    other.Exec("ROLLBACK");
}

// The editor shows beta (Id 2); then another program changes the file. Delete removes the
// row only while it still holds what was shown, and otherwise nothing, in this file or in
// one put in its place; the words are then as the file holds them.
void StoreTest::deleteRemovesOnlyTheRowAsShown_data() {
    QTest::addColumn<QString>("change");  // SQL run by another program, or "replace the file"
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("after");  // the file's words after the Delete
    QTest::newRow("nothing changed") << QString() << true << QStringList({"alpha", "gamma"});
    QTest::newRow("another row changed") << "UPDATE EngToMalay SET IstilahDesc = 'new' WHERE Id = 1"
                                         << true << QStringList({"alpha", "gamma"});
    QTest::newRow("word changed in place")
        << "UPDATE EngToMalay SET Istilah = 'CHANGED' WHERE Id = 2" << false
        << QStringList({"alpha", "CHANGED", "gamma"});
    QTest::newRow("meaning changed in place")
        << "UPDATE EngToMalay SET IstilahDesc = 'other' WHERE Id = 2" << false
        << QStringList({"alpha", "beta", "gamma"});
    QTest::newRow("row removed") << "DELETE FROM EngToMalay WHERE Id = 2" << false
                                 << QStringList({"alpha", "gamma"});
    QTest::newRow("file replaced")
        << "replace the file" << false << QStringList({"one", "two", "three"});
}

void StoreTest::deleteRemovesOnlyTheRowAsShown() {
    QFETCH(QString, change);
    QFETCH(bool, deleted);
    QFETCH(QStringList, after);
    DictionaryFile file({{"alpha", "a"}, {"beta", "b"}, {"gamma", "g"}});
    DictionaryFile replacement({{"one", "1"}, {"two", "2"}, {"three", "3"}});
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta", "gamma"}));
    store::Entry shown;
    QVERIFY(!dict->ReadEntry(2, &shown));
    QCOMPARE(shown.word, QString("beta"));
    if (change == "replace the file") {
#ifdef Q_OS_WIN
        QSKIP("Windows lets no program replace a file that another has open");
#endif
        QVERIFY(test::ReplaceFile(replacement.Path(), file.Path()));
    } else if (!change.isEmpty()) {
        OtherConnection(file.Path()).Exec(qPrintable(change));
    }
    const store::DbError e = dict->Delete(shown);
    QCOMPARE(!e, deleted);
    if (!deleted) QVERIFY2(e.ChangedElsewhere(), qPrintable(e.Text()));
    QCOMPARE(OtherConnection(file.Path()).Words(), after);
    // The next key lists what the file holds now, though no count could tell of it.
    Settle(*dict);
    QCOMPARE(ListedRows(*dict), test::ReferenceSearch(file.Path(), QString()));
}

// Another dictionary takes the file's place: renamed over it, or a link at the path turned
// to it; noticed by the window's own look first, or only by the write. The first write
// after it is refused and says so, whichever noticed it; the words are the new file's; the
// next write goes to the file now at the path, and the old one never changes.
void StoreTest::writesAfterAnotherFileTookThePlace_data() {
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("lookFirst");
    QTest::newRow("renamed over, noticed by the write") << false << false;
    QTest::newRow("renamed over, noticed by a look") << false << true;
    QTest::newRow("link turned, noticed by the write") << true << false;
    QTest::newRow("link turned, noticed by a look") << true << true;
}

void StoreTest::writesAfterAnotherFileTookThePlace() {
    QFETCH(bool, link);
    QFETCH(bool, lookFirst);
#ifdef Q_OS_WIN
    QSKIP("Windows lets no program replace a file that another has open");
#endif
    DictionaryFile first({{"alpha", "a"}, {"beta", "b"}});
    DictionaryFile second({{"kata", "word"}});
    QTemporaryDir dir;
    const QString path = link ? dir.filePath("Tivor.mdb") : first.Path();
    if (link) QVERIFY(QFile::link(first.Path(), path));
    auto dict = Open(path);
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta"}));
    if (link) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(second.Path(), path));
    } else {
        QVERIFY(test::ReplaceFile(second.Path(), path));
    }
    if (lookFirst) QVERIFY(!dict->CatchUp());
    const store::DbError e = dict->Insert("baru", "new");
    QVERIFY2(e.ChangedElsewhere(), qPrintable(e.Text()));
    QVERIFY2(e.Text().contains("\"baru\" was not saved"), qPrintable(e.Text()));
    QCOMPARE(Words(*dict, QString()), QStringList({"kata"}));
    QVERIFY(!dict->Insert("baru", "new"));
    QCOMPARE(OtherConnection(path).Words(), QStringList({"kata", "baru"}));
    if (link) QCOMPARE(OtherConnection(first.Path()).Words(), QStringList({"alpha", "beta"}));
    Settle(*dict);
    QCOMPARE(Words(*dict, QString()), QStringList({"baru", "kata"}));
}

// A new file at the path that another program holds locked: the key answers at once.
void StoreTest::aKeyDoesNotWaitForANewFilesLock() {
#ifdef Q_OS_WIN
    QSKIP("Windows lets no program replace a file that another has open");
#endif
    DictionaryFile first({{"alpha", "a"}});
    DictionaryFile second({{"kata", "word"}});
    auto dict = Open(first.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha"}));
    QVERIFY(test::ReplaceFile(second.Path(), first.Path()));
    OtherConnection holder(first.Path());
    holder.Exec("BEGIN EXCLUSIVE");
    store::SetLockWait(20000);  // a key that waited would wait this long
    const auto start = std::chrono::steady_clock::now();
    store::Listing listing;
    const store::DbError e = dict->Search(QString(), &listing);
    const store::DbError again = dict->Search(QString(), &listing);
    const auto took = std::chrono::steady_clock::now() - start;
    store::SetLockWait(kTestLockWait);
    QVERIFY(e.Busy() && again.Busy());
    QVERIFY(took < std::chrono::seconds(10));
    holder.Exec("COMMIT");
    QCOMPARE(Words(*dict, QString()), QStringList({"kata"}));
}

// Words in a column declared with numeric affinity (STRING is one): numbers stay numbers,
// and the index's ranges, which compare their bounds as text, are not used for them.
void StoreTest::numbersInAWordColumnOfNumericAffinity() {
    DictionaryFile file;
    OtherConnection other(file.Path());
    other.Exec(
        "DROP TABLE EngToMalay; CREATE TABLE EngToMalay(Id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "Istilah STRING, IstilahDesc TEXT); CREATE INDEX i ON EngToMalay(Istilah COLLATE "
        "NOCASE); INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('2024', 'year'), "
        "('apel', 'apple'), ('-7', 'minus'), ('bulan', 'moon')");
    store::SetRangeLoadMinRows(0);
    auto dict = Open(file.Path());
    const auto first = ListedRows(*dict);
    store::SetRangeLoadMinRows(50000);
    QCOMPARE(first, test::ReferenceSearch(file.Path(), QString()));
    other.Insert("cinta", "love");
    Settle(*dict);
    QCOMPARE(Words(*dict, QString()), QStringList({"-7", "2024", "apel", "bulan", "cinta"}));
}

// The words read on several connections, by ranges whose bounds are words sampled from the
// file, and again in the background after another program's change, by fixed ranges: however
// the words fall, every row is listed once, where one query would list it. A file of UTF-16
// text is read by one query: the bounds would compare converted, some of them out of order.
void StoreTest::rangesOfSampledWordsListEveryRowOnce_data() {
    QTest::addColumn<QString>("rows");  // SQL that fills the table
    QTest::addColumn<bool>("utf16");
    const QString numbered = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO EngToMalay(Istilah, IstilahDesc) SELECT %1, 'm' FROM n");
    QTest::newRow("one word in its cases")
        << numbered.arg("CASE i % 3 WHEN 0 THEN 'Apfel' WHEN 1 THEN 'APFEL' ELSE 'apfel' END")
        << false;
    QTest::newRow("all beginning alike")
        << numbered.arg("'[news1]  [nf06]  ' || (i * 7919 % 20000)") << false;
    QTest::newRow("NUL characters inside")
        << numbered.arg("CAST(X'6100' || printf('%04X', i % 500) AS TEXT) || 'x'") << false;
    QTest::newRow("no text but a few")
        << numbered.arg(
               "CASE WHEN i % 5000 = 0 THEN 'kata' || i WHEN i % 2 = 0 THEN i "
               "WHEN i % 3 = 0 THEN NULL ELSE X'00FF' END")
        << false;
    QTest::newRow("Ids far apart")
        << QStringLiteral(
               "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES "
               "(-9223372036854775807, 'nol', 'm'), (-5, 'Baru', 'm'), (3, 'baru', 'm'), "
               "(4000000000, 'cinta', 'm'), (9223372036854775806, 'damai', 'm')")
        << false;
    QTest::newRow("none") << QStringLiteral("SELECT 1") << false;
    // Runs of seven, so that the samples, 20 Ids apart, meet both kinds.
    QTest::newRow("UTF-16 file, U+FFFF and U+FFFD")
        << numbered.arg(
               "CAST(CASE WHEN (i / 7) % 2 = 0 THEN X'FDFF' ELSE X'FFFF' END AS TEXT) "
               "|| printf('%05d', i * 7919 % 20000)")
        << true;
    QTest::newRow("UTF-16 file, a lone surrogate")
        << numbered.arg(
               "'A' || CASE WHEN (i / 7) % 2 = 0 THEN CAST(X'00D8' AS TEXT) ELSE "
               "CAST(X'00E0' AS TEXT) || printf('%05d', i * 7919 % 20000) END")
        << true;
    QTest::newRow("UTF-16 file, several scripts")
        << numbered.arg(
               "CASE i % 3 WHEN 0 THEN 'apel' WHEN 1 THEN '\u00E9t\u00E9' "
               "ELSE '\u4E2D' END || i")
        << true;
}

void StoreTest::rangesOfSampledWordsListEveryRowOnce() {
    QFETCH(QString, rows);
    QFETCH(bool, utf16);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tivor.mdb"));
    test::WriteFile(path, QByteArray());
    OtherConnection other(path);
    if (utf16) other.Exec("PRAGMA encoding = 'UTF-16le'");
    other.Exec(store::kSchemaStatements);
    other.Exec(rows.toUtf8().constData());
    store::SetRangeLoadMinRows(0);
    auto dict = Open(path);
    const auto listed = ListedRows(*dict);
    store::SetRangeLoadMinRows(50000);
    QCOMPARE(listed, test::ReferenceSearch(path, QString()));
    other.Exec(
        "UPDATE EngToMalay SET IstilahDesc = 'changed' WHERE Id = (SELECT max(Id) FROM "
        "EngToMalay)");
    Settle(*dict);
    QCOMPARE(ListedRows(*dict), test::ReferenceSearch(path, QString()));
}

// Another program commits again and again, faster than every word can be read: a word it
// changed in place still shows, each read landing and being given what came since.
void StoreTest::changesShowUnderAStreamOfCommits() {
    std::vector<test::Word> words;
    for (int i = 0; i < 50000; ++i) words.push_back({QString("w%1").arg(i), "m"});
    DictionaryFile file(words);
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, "w49999"), QStringList({"w49999"}));
    OtherConnection(file.Path()).Exec("UPDATE EngToMalay SET Istilah = 'changed' WHERE Id = 7");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        OtherConnection other(file.Path());
        other.Exec("PRAGMA busy_timeout = 20000");
        for (int i = 0; !stop && i < 20000; ++i) {
            other.Insert(QString("stream%1").arg(i), "m");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    bool shown = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shown && std::chrono::steady_clock::now() < until) {
        shown = Words(*dict, "changed") == QStringList({"changed"});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    writer.join();
    QVERIFY(shown);
    Settle(*dict);
    QCOMPARE(ListedRows(*dict), test::ReferenceSearch(file.Path(), QString()));
}

// Whether a background read found other words is told by the index's digest of its rows:
// after every kind of change it equals that of an index read afresh with the same rows,
// and differs when one word does.
void StoreTest::digestFollowsEveryChange() {
    auto build = [](const std::vector<std::pair<qint64, QByteArray>>& rows) {
        store::WordIndex::Builder b;
        for (const auto& [id, word] : rows) b.Add(id, word);
        return b.Finish();
    };
    auto base = build({{1, "apel"}, {2, "bulan"}, {3, "cinta"}});
    auto added = build({{7, "durian"}, {8, " apel "}});
    auto own = std::const_pointer_cast<store::WordIndex>(build({{1, "apel"}, {3, "cinta"}}));
    own->InsertInPlace(2, "bulan");
    own->InsertInPlace(9, "x");
    own->RemoveInPlace(9);
    const std::pair<const char*, std::shared_ptr<const store::WordIndex>> cases[] = {
        {"in place", own},
        {"copies", base->WithInserted(4, "embacang")->WithRemoved(4)},
        {"merged then removed", base->WithAdded(*added)->WithRemoved(7)->WithRemoved(8)},
    };
    for (const auto& [name, index] : cases) {
        QVERIFY2(index->SameRows(*base), name);
        QVERIFY2(!index->WithInserted(5, "x")->SameRows(*base), name);
    }
    QVERIFY(!build({{1, "apel"}, {2, "bulat"}, {3, "cinta"}})->SameRows(*base));
    QVERIFY(!build({{1, "apel"}, {4, "bulan"}, {3, "cinta"}})->SameRows(*base));
    QVERIFY(base->WithAdded(*added)->SameRows(
        *build({{1, "apel"}, {2, "bulan"}, {3, "cinta"}, {7, "durian"}, {8, " apel "}})));
}

// A file's own rules (triggers, a unique word that REPLACE settles) can make our Save or
// Delete change other rows: the list and an export show the file as it is afterwards.
void StoreTest::filesWithRulesOfTheirOwnStayTrue_data() {
    QTest::addColumn<QString>("schema");  // run after the plain table was made
    const QString table =
        "DROP TABLE EngToMalay; CREATE TABLE EngToMalay(Id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "Istilah TEXT %1, IstilahDesc TEXT); INSERT INTO EngToMalay(Istilah, IstilahDesc) "
        "VALUES ('apel', 'apple'), ('bulan', 'moon'), ('cinta', 'love');";
    QTest::newRow("unique word, ON CONFLICT REPLACE") << table.arg("UNIQUE ON CONFLICT REPLACE");
    QTest::newRow("unique index") << table.arg("") + "CREATE UNIQUE INDEX u ON EngToMalay(Istilah)";
    QTest::newRow("insert trigger")
        << table.arg("") +
               "CREATE TRIGGER t AFTER INSERT ON EngToMalay BEGIN INSERT INTO "
               "EngToMalay(Istilah, IstilahDesc) VALUES (new.Istilah || ' copy', 'copy'); END";
    QTest::newRow("delete trigger")
        << table.arg("") +
               "CREATE TRIGGER t AFTER DELETE ON EngToMalay BEGIN DELETE FROM EngToMalay "
               "WHERE Istilah = 'cinta'; END";
    QTest::newRow("update trigger, never fired") << table.arg("") +
                                                        "CREATE TRIGGER t AFTER UPDATE ON "
                                                        "EngToMalay BEGIN SELECT 1; END";
}

void StoreTest::filesWithRulesOfTheirOwnStayTrue() {
    QFETCH(QString, schema);
    DictionaryFile file;
    OtherConnection(file.Path()).Exec(qPrintable(schema));
    auto dict = Open(file.Path());
    QVERIFY(dict);
    auto listed = [&] { return ListedRows(*dict); };
    auto exported = [&] {
        QStringList words;
        const store::DbError e = dict->ForEachEntry([&](QByteArrayView word, QByteArrayView) {
            words << QString::fromUtf8(word);
            return true;
        });
        if (e) qWarning("%s", qPrintable(e.Text()));
        return words;
    };
    QCOMPARE(listed().size(), std::size_t(3));
    // A unique word may refuse the Save; whatever the file did, the words show it.
    (void)dict->Insert("apel", "again");
    QCOMPARE(listed(), test::ReferenceSearch(file.Path(), QString()));
    QStringList inFile;
    for (const auto& [id, word] : test::ReferenceSearch(file.Path(), QString())) inFile << word;
    QCOMPARE(exported(), inFile);
    QVERIFY(!DeleteAsShown(*dict, 2));  // bulan
    QCOMPARE(listed(), test::ReferenceSearch(file.Path(), QString()));
    inFile.clear();
    for (const auto& [id, word] : test::ReferenceSearch(file.Path(), QString())) inFile << word;
    QCOMPARE(exported(), inFile);
    QVERIFY(!inFile.contains("bulan"));
}

void StoreTest::refusesFilesItCannotUse_data() {
    QTest::addColumn<QByteArray>("content");  // written as the file; "-" for no file
    QTest::addColumn<QString>("schema");      // run on an empty database instead, when set
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << QByteArray("-") << QString() << 14;
    QTest::newRow("random bytes") << QByteArray(4096, '\x5a') << QString() << 26;
    QTest::newRow("access database header")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\0')
        << QString() << 26;
    QTest::newRow("empty file") << QByteArray() << QString() << 1;
    QTest::newRow("no table") << QByteArray() << "CREATE TABLE Other(x)" << 1;
    QTest::newRow("other columns")
        << QByteArray() << "CREATE TABLE EngToMalay(Id, Word, Meaning)" << 1;
    // The right columns, but an Id the database does not assign, or may hand out again.
    QTest::newRow("Id without a key")
        << QByteArray() << "CREATE TABLE EngToMalay(Id INTEGER, Istilah TEXT, IstilahDesc TEXT)"
        << 20;
    QTest::newRow("Id key without AUTOINCREMENT")
        << QByteArray()
        << "CREATE TABLE EngToMalay(Id INTEGER PRIMARY KEY, Istilah TEXT, IstilahDesc TEXT)" << 20;
    QTest::newRow("text key")
        << QByteArray() << "CREATE TABLE EngToMalay(Id TEXT PRIMARY KEY, Istilah, IstilahDesc)"
        << 20;
    QTest::newRow("key of two columns") << QByteArray()
                                        << "CREATE TABLE EngToMalay(Id INTEGER, Istilah TEXT, "
                                           "IstilahDesc, PRIMARY KEY(Id, Istilah))"
                                        << 20;
    QTest::newRow("AUTOINCREMENT in a comment")
        << QByteArray()
        << "CREATE TABLE EngToMalay(Id INTEGER PRIMARY KEY /* AUTOINCREMENT */, Istilah TEXT, "
           "IstilahDesc TEXT)"
        << 20;
    QTest::newRow("AUTOINCREMENT in a column's name")
        << QByteArray()
        << "CREATE TABLE EngToMalay(Id INTEGER PRIMARY KEY, Istilah TEXT, IstilahDesc TEXT, "
           "AutoIncrementNote TEXT)"
        << 20;
    QTest::newRow("AUTOINCREMENT on a word column's name only")
        << QByteArray()
        << "CREATE TABLE EngToMalay(Id INT PRIMARY KEY, Istilah TEXT DEFAULT 'AUTOINCREMENT', "
           "IstilahDesc)"
        << 20;
}

void StoreTest::refusesFilesItCannotUse() {
    QFETCH(QByteArray, content);
    QFETCH(QString, schema);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    if (content != "-") test::WriteFile(path, content);
    if (!schema.isEmpty()) OtherConnection(path).Exec(qPrintable(schema));
    const QByteArray before = FileBytes(path);
    store::DbError e;
    QVERIFY(!store::Dictionary::OpenDictionary(path, &e));
    QCOMPARE(e.code, code);
    QVERIFY(!e.message.isEmpty());
    if (code == 20)
        QVERIFY2(e.Text().contains("Nothing in the file was changed"), qPrintable(e.Text()));
    // Never created, never changed.
    QCOMPARE(QFile::exists(path), content != "-");
    QCOMPARE(FileBytes(path), before);
}

// Folders as users name them: spaces, accents, other scripts.
void StoreTest::opensFilesInFoldersOfAnyName() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("Kamus saya – é 日本"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/Tivor.mdb";
    QVERIFY(!store::CreateDictionary(path, {{"apel", "apple"}}));
    auto dict = Open(path);
    QVERIFY(dict);
    QVERIFY(!dict->Insert("bulan", "moon"));
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan"}));
    QVERIFY(QFile::exists(path));
}

void StoreTest::listsMoreThanSixteenBitsOfRows() {
    std::vector<test::Word> words;
    for (int i = 0; i < 70000; ++i)
        words.push_back({QString("w%1").arg(i, 6, 10, QChar('0')), "m"});
    DictionaryFile file(words);
    auto dict = Open(file.Path());
    store::Listing listing;
    QVERIFY(!dict->Search(QString(), &listing));
    QCOMPARE(listing.size(), std::size_t(70000));
    QCOMPARE(QString::fromUtf8(listing.WordAt(69999)), QString("w069999"));
    QVERIFY(!dict->Search("w0", &listing));
    QCOMPARE(listing.size(), std::size_t(70000));
}

// Read by one connection, or by ranges of the index on several (any file size), the latter
// also with the file in WAL mode, where it must fall back to one connection.
void StoreTest::fastSearchAgreesWithReference_data() {
    QTest::addColumn<bool>("inRanges");
    QTest::addColumn<bool>("wal");
    QTest::newRow("one connection") << false << false;
    QTest::newRow("ranges on all cores") << true << false;
    QTest::newRow("ranges asked for, WAL file") << true << true;
}

void StoreTest::fastSearchAgreesWithReference() {
    QFETCH(bool, inRanges);
    QFETCH(bool, wal);
    // Letters that fold in interesting ways, pattern characters and multi-byte text; and
    // text on both sides of every range the index is read in.
    const QStringList pieces = {"a",   "A", "e", "é",       "É",  "ß",  "ss",  "İ", "i", "ı",  "σ",
                                "Σ",   "ς", "ö", "o\u0308", "n",  "an", "ang", " ", "'", "%",  "_",
                                "😀",   "ﬁ", "Ω", "x",       "\t", "k",  "ng",  "0", "[", "\\", "Z",
                                "sch", "{", "~", "ア",      "日", "д",  "ÿ",   "ꙮ"};
    QRandomGenerator rng(20261222);
    auto randomText = [&](int maxPieces) {
        QString s;
        const int n = rng.bounded(1, maxPieces + 1);
        for (int i = 0; i < n; ++i) s += pieces[rng.bounded(pieces.size())];
        return s;
    };
    std::vector<test::Word> words;
    for (int i = 0; i < 3000; ++i) words.push_back({randomText(8), "m"});
    DictionaryFile file(words);
    OtherConnection other(file.Path());
    // Words that are no text: the ranges must still list them where one query would.
    other.Exec(
        "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (NULL, 'n'), (NULL, 'n'),"
        "(X'626C6F62', 'b'), (42, 'i'), ('', 'e')");
    if (wal) other.Exec("PRAGMA journal_mode=WAL");
    store::SetRangeLoadMinRows(inRanges ? 0 : std::numeric_limits<qint64>::max());
    auto dict = Open(file.Path());
    for (int round = 0; round < 300; ++round) {
        // Writes from both sides keep the in-memory copy honest.
        if (round % 10 == 0) QVERIFY(!dict->Insert(randomText(6), "ours"));
        if (round % 25 == 0) other.Insert(randomText(6), "theirs");
        if (round % 30 == 0) {
            const store::DbError e = DeleteAsShown(*dict, rng.bounded(1, 3000));
            QVERIFY2(!e || e.ChangedElsewhere(), qPrintable(e.Text()));  // or deleted already
        }
        const QString term = round % 3 == 0 ? QString() : randomText(3);
        store::Listing listing;
        QVERIFY(!dict->Search(term, &listing));
        const auto expected = test::ReferenceSearch(file.Path(), term);
        if (test::Rows(listing) != expected)
            QFAIL(qPrintable(QString("term '%1': %2 rows, reference %3")
                                 .arg(term)
                                 .arg(listing.size())
                                 .arg(expected.size())));
    }
    store::SetRangeLoadMinRows(50000);
}

void StoreTest::failedWriteChangesNothing() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"apel"}));
    OtherConnection other(file.Path());
    other.Exec("BEGIN EXCLUSIVE");
    const store::DbError e = dict->Insert("bulan", "moon");
    QCOMPARE(e.code, 5);  // SQLITE_BUSY after the short wait
    QVERIFY(!e.message.isEmpty());
    QVERIFY(dict->Delete(store::StoredEntry(1, "apel", "apple")).Busy());
    other.Exec("COMMIT");
    QCOMPARE(Words(*dict, QString()), QStringList({"apel"}));
    QCOMPARE(other.Count(), 1);
    // Once the lock is gone the same write goes through.
    QVERIFY(!dict->Insert("bulan", "moon"));
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "bulan"}));
}

// A reader that keeps its snapshot stops our COMMIT; the transaction is rolled back, not left
// open, and the next write after the reader lets go goes through.
void StoreTest::failedCommitIsRolledBack() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    OtherConnection reader(file.Path());
    reader.Exec("BEGIN");
    QCOMPARE(reader.Count(), 1);  // holds a shared lock until it ends
    const store::DbError e = dict->Insert("bulan", "moon");
    QCOMPARE(e.code, 5);
    reader.Exec("COMMIT");
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel"}));
    qint64 id = 0;
    QVERIFY(!dict->Insert("cinta", "love", &id));
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "cinta"}));
    QCOMPARE(Words(*dict, QString()), QStringList({"apel", "cinta"}));
    QCOMPARE(MeaningOf(*dict, id), QString("love"));
}

// A lock let go while we wait for it costs the user nothing.
void StoreTest::lockReleasedWithinTheWait() {
    DictionaryFile file({{"apel", "apple"}});
    auto dict = Open(file.Path());
    store::SetLockWait(5000);
    OtherConnection holder(file.Path());
    holder.Exec("BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.Exec("COMMIT");
    });
    const store::DbError e = dict->Insert("bulan", "moon");
    release.join();
    store::SetLockWait(kTestLockWait);
    QVERIFY2(!e, qPrintable(e.Text()));
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "bulan"}));
}

void StoreTest::emptyTextIsTextNotNull() {
    DictionaryFile file;
    auto dict = Open(file.Path());
    qint64 id = 0;
    QVERIFY(!dict->Insert(QString(), QString(""), &id));
    OtherConnection other(file.Path());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(),
                       "SELECT typeof(Istilah), typeof(IstilahDesc) FROM EngToMalay WHERE Id = ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, id);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), "text");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))), "text");
    sqlite3_finalize(stmt);
}

// The Id comes back from the insert itself, whatever else the connection did meanwhile.
void StoreTest::entryReadsWordAndMeaningTogether() {
    DictionaryFile file({{"  apel ", " apple "}});
    auto dict = Open(file.Path());
    store::Entry entry;
    QVERIFY(!dict->ReadEntry(1, &entry));
    QVERIFY(entry.found);
    QCOMPARE(entry.word, QString("apel"));
    QCOMPARE(entry.meaning, QString("apple"));
    OtherConnection other(file.Path());
    other.Exec("UPDATE EngToMalay SET Istilah = 'Apel', IstilahDesc = 'an apple' WHERE Id = 1");
    store::Listing before;
    QVERIFY(!dict->Search(QString(), &before));
    other.Exec("UPDATE EngToMalay SET Istilah = 'apel hijau', IstilahDesc = 'green' WHERE Id = 1");
    QVERIFY(!dict->ReadEntry(1, &entry));
    QCOMPARE(entry.word, QString("apel hijau"));
    QCOMPARE(entry.meaning, QString("green"));
    QVERIFY(!dict->IsCurrent(before));  // the listing shows the old word
    other.Exec("DELETE FROM EngToMalay");
    QVERIFY(!dict->ReadEntry(1, &entry));
    QVERIFY(!entry.found);
    QVERIFY(entry.word.isEmpty() && entry.meaning.isEmpty());
}

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SQLite's change counter in the file's header: what tells it that another program wrote.
QByteArray ChangeCounter(const QString& path) { return Bytes(path).mid(24, 4); }

// What another program does to the file at path, given the one it puts there instead.
void ChangeFile(const QString& change, const QString& path, const QString& theirs) {
    if (change == "renamed over") {
        const QString next = path + ".new";
        QVERIFY(QFile::copy(theirs, next));
        QVERIFY(test::ReplaceFile(next, path));
    } else if (change == "rewritten in place") {
        test::WriteFile(path, Bytes(theirs));
    } else if (change == "removed") {
        QVERIFY(QFile::remove(path));
    }
}

}  // namespace

// Long work on a connection of its own commits onto the file it began on or onto none:
// whatever another program did to the file meanwhile, the file at the path is then its
// alone, whole, with no journal of ours beside it to be taken as hot, and the words shown
// are those of the file there now.
void StoreTest::workCommitsOnlyOntoItsFile_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed over") << "renamed over";
    QTest::newRow("rewritten in place") << "rewritten in place";
    QTest::newRow("removed") << "removed";
}

void StoreTest::workCommitsOnlyOntoItsFile() {
    QFETCH(QString, change);
#ifdef Q_OS_WIN
    if (change != "rewritten in place")
        QSKIP("Windows lets no program rename over or remove a file that SQLite has open");
#endif
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}});
    DictionaryFile theirs({{"theirs", "t"}, {"zeta", "z"}});
    const QString path = dictionary.Path();
    auto dict = Open(path);
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta"}));
    store::Dictionary::Work work;
    QVERIFY(!dict->BeginWork(true, "nothing was added", &work));
    bool changed = false;
    bool cancelled = false;
    std::vector<qint64> ids;
    // Inside the work's transaction, before anything of it is written.
    const store::DbError e = store::InsertAllEntriesInto(
        work.file, {{"gamma", "g"}, {"delta", "d"}},
        [&](std::size_t) {
            if (!std::exchange(changed, true)) ChangeFile(change, path, theirs.Path());
            return true;
        },
        &cancelled, &ids);
    work.hold.reset();
    QVERIFY(changed);
    QVERIFY2(e.ChangedElsewhere(), qPrintable(e.Text()));
    QVERIFY(ids.empty());
    QVERIFY(!QFile::exists(path + "-journal"));
    if (change == "removed") {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(OtherConnection(path).Words(), QStringList({"theirs", "zeta"}));
    QCOMPARE(OtherConnection(path).IntegrityCheck(), QString("ok"));
    QCOMPARE(Words(*dict, QString()), QStringList({"theirs", "zeta"}));
}

// A copy put over the file in place can leave SQLite's change counter as Tivor's cache last
// saw it: the change is then seen by the file's times and size, its words read afresh, and
// the first write refused, as for another file, rather than written onto stale pages.
void StoreTest::fileRewrittenInPlaceIsReadAfresh_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
}

void StoreTest::fileRewrittenInPlaceIsReadAfresh() {
    QFETCH(QString, write);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}});
    const QString path = dictionary.Path();
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.mdb");
    QVERIFY(QFile::copy(path, copy));
    OtherConnection(copy).Exec("UPDATE EngToMalay SET IstilahDesc = 'theirs' WHERE Id = 2");
    auto dict = Open(path);
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta"}));
    // One commit on each: the copy's counter is the one Tivor's cache then saw.
    OtherConnection(path).Exec("UPDATE EngToMalay SET IstilahDesc = 'a2' WHERE Id = 1");
    Settle(*dict);
    store::Entry shown;
    QVERIFY(!dict->ReadEntry(2, &shown));
    QCOMPARE(shown.meaning, QString("b"));
    QCOMPARE(ChangeCounter(copy), ChangeCounter(path));
    test::WriteFile(path, Bytes(copy));

    const store::DbError e = write == "save" ? dict->Insert("gamma", "g") : dict->Delete(shown);
    QVERIFY2(e.ChangedElsewhere() && e.message.contains("rewritten"), qPrintable(e.Text()));
    QCOMPARE(OtherConnection(path).Meanings(), QStringList({"a", "theirs"}));
    QCOMPARE(MeaningOf(*dict, 2), QString("theirs"));
    // Told once: the next write goes to the file as it is now.
    QVERIFY(!dict->Insert("gamma", "g"));
    QCOMPARE(OtherConnection(path).Meanings(), QStringList({"a", "theirs", "g"}));
    QCOMPARE(OtherConnection(path).IntegrityCheck(), QString("ok"));
}

// The file's bytes or time moved with no commit SQLite tells of, but no row changed: a touch
// (a sync tool setting the time), or a checkpoint writing another program's write-ahead log
// into the file. The dictionary is the one the window knows: nothing is refused, and Undo
// keeps what it knows (FilesTakenIn stays).
void StoreTest::fileTouchedOrCheckpointedIsNoRewrite_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("touched") << "touched";
    QTest::newRow("another program's log checkpointed") << "checkpoint";
}

void StoreTest::fileTouchedOrCheckpointedIsNoRewrite() {
    QFETCH(QString, change);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}});
    const QString path = dictionary.Path();
    if (change == "checkpoint") OtherConnection(path).Exec("PRAGMA journal_mode=WAL");
    auto dict = Open(path);
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta"}));
    store::Entry shown;
    QVERIFY(!dict->ReadEntry(2, &shown));
    const std::uint64_t files = dict->FilesTakenIn();
    if (change == "touched") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(7),
                                 QFileDevice::FileModificationTime));
    } else {
        OtherConnection other(path);
        other.Exec("PRAGMA wal_autocheckpoint=0");
        other.Insert("gamma", "g");
        QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta", "gamma"}));
        other.Exec("PRAGMA wal_checkpoint(PASSIVE)");
    }
    Settle(*dict);
    QVERIFY(!dict->Delete(shown));  // what was shown is there still
    const store::DbError e = dict->Insert("delta", "d");
    QVERIFY2(!e, qPrintable(e.Text()));
    QCOMPARE(dict->FilesTakenIn(), files);
    QCOMPARE(Words(*dict, QString()).contains("delta"), true);
}

// What our own work added on its connection is listed at once, as a Save is, while another
// program holds the file locked: nothing waits for a read of the file.
void StoreTest::ownWorkIsListedWithoutWaitingForLocks() {
    DictionaryFile dictionary({{"alpha", "a"}});
    auto dict = Open(dictionary.Path());
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha"}));
    store::Dictionary::Work work;
    QVERIFY(!dict->BeginWork(true, "nothing was added", &work));
    const std::vector<store::NewEntry> entries = {{"gamma", "g"}, {"beta", "b"}};
    bool cancelled = false;
    std::vector<qint64> ids;
    QVERIFY(!store::InsertAllEntriesInto(work.file, entries, {}, &cancelled, &ids));
    work.hold.reset();
    OtherConnection other(dictionary.Path());
    other.Exec("BEGIN EXCLUSIVE");
    dict->TakeInAdded(entries, ids);
    store::Listing listing;
    const store::DbError e = dict->Search(QString(), &listing);
    QVERIFY2(e.Busy(), qPrintable(e.Text()));  // and said so
    QStringList listed;
    for (std::size_t i = 0; i < listing.size(); ++i) listed << QString::fromUtf8(listing.WordAt(i));
    QCOMPARE(listed, QStringList({"alpha", "beta", "gamma"}));
    other.Exec("ROLLBACK");
    QCOMPARE(Words(*dict, QString()), QStringList({"alpha", "beta", "gamma"}));
}

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
