// SPDX-License-Identifier: MIT
// Search Meanings Too: the words whose word or meaning contains the term, against a reference
// that folds both columns read afresh; the meanings kept exact through our writes and other
// programs'; and the Edit menu's item in the real window, remembered across runs.
#include "Connection.h"
#include "Dictionary.h"
#include "Fixture.h"
#include "Gui.h"
#include "RangeLoad.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

using namespace tivor;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

constexpr int kTestLockWait = 200;
using Rows = std::vector<std::pair<qint64, QString>>;

// Words and meanings that fold, hold pattern characters and line breaks, and words found only
// through their meaning.
const std::vector<test::Word> kGlossary = {
    {"rumah", "house; home"},
    {"Rumah Sakit", "hospital"},
    {"house", "rumah"},
    {"home", "Rumah, tempat tinggal"},
    {"café", "kedai kopi"},
    {"kopi", "Café au lait\nsusu"},
    {"persen", "100% pasti"},
    {"garis", "under_score"},
    {"kosong", ""},
    {"  spasi ", "  padded meaning  "},
    {"jalan", "STRASSE, Straße"},
    {"polos", "naïve"},
    {"x", "zebra only in the meaning"},
    {"Ölfarbe", "cat minyak"},
};

// The reference: every row read afresh, both columns folded with Qt's own functions, a row
// kept when either contains the folded term; sorted by folded word and Id.
Rows ReferenceInWordsAndMeanings(const QString& path, const QString& term) {
    OtherConnection db(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.Handle(), "SELECT Id, Istilah, IstilahDesc FROM EngToMalay", -1, &stmt,
                       nullptr);
    auto text = [&](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    };
    struct Row {
        qint64 id;
        QString word;
        QByteArray key;
    };
    std::vector<Row> rows;
    const QString folded = test::ReferenceFold(term);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString word = text(1);
        if (!test::ReferenceFold(word).contains(folded) &&
            !test::ReferenceFold(text(2)).contains(folded))
            continue;
        rows.push_back({sqlite3_column_int64(stmt, 0), test::ReferenceTrim(word),
                        test::ReferenceSortKey(word)});
    }
    sqlite3_finalize(stmt);
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    Rows out;
    for (const Row& r : rows) out.emplace_back(r.id, r.word);
    return out;
}

std::unique_ptr<store::Dictionary> Open(const QString& path) {
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(path, &e);
    if (!dict) qWarning("open: %s", qPrintable(e.Text()));
    return dict;
}

Rows Search(store::Dictionary& dict, const QString& term, bool* meanings = nullptr) {
    store::Listing listing;
    if (const store::DbError e = dict.Search(term, &listing)) qWarning("%s", qPrintable(e.Text()));
    if (meanings) *meanings = listing.meanings;
    return test::Rows(listing);
}

// Until every read asked for has landed and been taken in (and with meanings on, the
// meanings are held); false after twenty seconds.
bool Settle(store::Dictionary& dict) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (const store::DbError e = dict.CatchUp()) qWarning("%s", qPrintable(e.Text()));
        if (!dict.Reading() && dict.MeaningsReady() == dict.SearchingMeanings()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

QString Describe(const Rows& rows) {
    QStringList out;
    for (const auto& [id, word] : rows) out << QStringLiteral("%1:%2").arg(id).arg(word);
    return out.join(u", ");
}

// How the meanings come in: on all cores under one read transaction, range by range on one
// connection, or in one transaction (a file without the listing index, or in WAL mode).
enum class ReadWay { AllCores, OneCore, NoIndex, Wal };

}  // namespace

Q_DECLARE_METATYPE(ReadWay)

class MeaningsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void findsWordsByTheirMeaning_data();
    void findsWordsByTheirMeaning();
    void meaningsStayExactThroughChanges_data();
    void meaningsStayExactThroughChanges();
    void turningOnAsTheFileChanges_data();
    void turningOnAsTheFileChanges();
    void manyRowsAddedAtOnce_data();
    void manyRowsAddedAtOnce();
    void togglingLetsTheMeaningsGoAndReadsThemAgain();
    void randomTextAgreesWithReference();
    void editMenuHoldsTheItem();
    void shortcutWorksWhereverTheFocusIs_data();
    void shortcutWorksWhereverTheFocusIs();
    void listAndStatusFollowTheItem();
    void rememberedAcrossRuns();
    void undoBringsTheMeaningBackToo();
    void cleanupTestCase() { test::RemoveSettings(); }
};

void MeaningsTest::initTestCase() {
    store::SetLockWait(kTestLockWait);
    test::StartWithNoSettings();
}

void MeaningsTest::cleanup() {
    store::SetRangeLoadMinRows(50000);
    test::StartWithNoSettings();
}

void MeaningsTest::findsWordsByTheirMeaning_data() {
    QTest::addColumn<ReadWay>("way");
    QTest::addColumn<QStringList>("terms");
    const QStringList terms = {
        "rumah", "RUMAH",   "zebra",      "cafe", "CAFÉ",   "%",   "100%",   "_",
        "r_mah", "%rumah%", "lait\nsusu", "susu", "\n",     "ss",  "STRAßE", "naive",
        "ïve",   "seru",    "  padded",   "",     "kosong", "oel", "ölf",    "tidak ada",
        "ing  ", "m",       "hospital",   "0% p", "; h",    "o",   "e"};
    QTest::newRow("all cores") << ReadWay::AllCores << terms;
    QTest::newRow("one core, range by range") << ReadWay::OneCore << terms;
    QTest::newRow("no listing index: one transaction") << ReadWay::NoIndex << terms;
    QTest::newRow("WAL file") << ReadWay::Wal << terms;
}

// Also a NULL meaning, a blob, a number, and a word that is itself NULL.
void MeaningsTest::findsWordsByTheirMeaning() {
    QFETCH(ReadWay, way);
    QFETCH(QStringList, terms);
    DictionaryFile file(kGlossary);
    {
        OtherConnection other(file.Path());
        other.Exec(
            "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('nihil', NULL),"
            "('gumpal', X'7A656272612062696E'), ('angka', 4242), (NULL, 'zebra tanpa kata')");
        if (way == ReadWay::NoIndex) other.Exec("DROP INDEX EngToMalay_Istilah");
        if (way == ReadWay::Wal) other.Exec("PRAGMA journal_mode=WAL");
    }
    store::SetRangeLoadMinRows(way == ReadWay::OneCore ? std::numeric_limits<qint64>::max() : 0);
    auto dict = Open(file.Path());
    QVERIFY(dict);
    Rows before = Search(*dict, "rumah");
    dict->SearchMeanings(true);
    QVERIFY(Settle(*dict));
    for (const QString& term : terms) {
        bool meanings = false;
        const Rows found = Search(*dict, term, &meanings);
        QVERIFY(meanings);
        const Rows expected = ReferenceInWordsAndMeanings(file.Path(), term);
        QVERIFY2(found == expected,
                 qPrintable(QStringLiteral("'%1': %2\nreference: %3")
                                .arg(term, Describe(found), Describe(expected))));
    }
    QVERIFY(Search(*dict, "4242").size() == 1);
    QVERIFY(Search(*dict, "zebra bin").size() == 1);
    // Off again: the words alone, as before.
    dict->SearchMeanings(false);
    bool meanings = true;
    QCOMPARE(Search(*dict, "rumah", &meanings), before);
    QVERIFY(!meanings);
}

void MeaningsTest::meaningsStayExactThroughChanges_data() {
    QTest::addColumn<bool>("settleBetween");
    QTest::newRow("each change taken in before the next") << true;
    QTest::newRow("writes while the meanings are read") << false;
}

// Our Save and Delete, and another program's insert, change of a meaning in place and delete:
// each shows in the next search by meaning, as the file holds it. Without waiting, the writes
// that show at once (ours, and rows added elsewhere) are made while the meanings are still
// being read, and must be there when they land.
void MeaningsTest::meaningsStayExactThroughChanges() {
    QFETCH(bool, settleBetween);
    DictionaryFile file(kGlossary);
    auto dict = Open(file.Path());
    OtherConnection other(file.Path());
    dict->SearchMeanings(true);
    if (settleBetween) QVERIFY(Settle(*dict));
    const QStringList terms = {"zebra", "kuda", "rumah", "belang", "hospital", "cafe", ""};
    auto check = [&](const char* step) {
        if (settleBetween) QVERIFY(Settle(*dict));
        for (const QString& term : terms) {
            const Rows found = Search(*dict, term);
            if (!dict->MeaningsReady()) continue;  // the words alone so far
            const Rows expected = ReferenceInWordsAndMeanings(file.Path(), term);
            QVERIFY2(found == expected,
                     qPrintable(QStringLiteral("after %1, '%2': %3\nreference: %4")
                                    .arg(step, term, Describe(found), Describe(expected))));
        }
    };
    qint64 saved = 0;
    QVERIFY(!dict->Insert("kuda belang", "zebra (ours)", &saved));
    check("our Save");
    const qint64 theirs = other.Insert("kuda", "horse, not a zebra");
    check("another program's insert");
    store::Entry shown;
    QVERIFY(!dict->ReadEntry(saved, &shown));
    QVERIFY(!dict->Delete(shown));
    check("our Delete");
    if (!settleBetween) {
        QVERIFY(Settle(*dict));
        settleBetween = true;
        check("the meanings landed");
    }
    other.Exec("UPDATE EngToMalay SET IstilahDesc = 'belang-belang' WHERE Istilah = 'x'");
    check("a meaning changed in place elsewhere");
    other.Exec("UPDATE EngToMalay SET Istilah = 'rumah sakit jiwa' WHERE Istilah = 'Rumah Sakit'");
    check("a word changed in place elsewhere");
    other.Exec(QStringLiteral("DELETE FROM EngToMalay WHERE Id = %1").arg(theirs).toUtf8());
    check("another program's delete");
    // A row read (as a click does) whose meaning another program changed is taken in as the
    // file holds it, before any read of every row.
    store::Listing holding;  // keeps the words from being changed in place
    QVERIFY(!dict->Search(QString(), &holding));
    other.Exec("UPDATE EngToMalay SET IstilahDesc = 'zebra lagi' WHERE Istilah = 'polos'");
    store::Entry clicked;
    QVERIFY(!dict->ReadEntry(12, &clicked));
    QCOMPARE(clicked.meaning, QString("zebra lagi"));
    QCOMPARE(Search(*dict, "zebra"), ReferenceInWordsAndMeanings(file.Path(), "zebra"));
    check("a row read after its meaning changed");
}

void MeaningsTest::turningOnAsTheFileChanges_data() {
    QTest::addColumn<ReadWay>("way");
    QTest::addColumn<QByteArray>("change");  // another program's statement, or "ours": a Save
    QTest::addColumn<bool>("whileReading");  // made right after turning on, else just before
    const std::pair<const char*, QByteArray> changes[] = {
        {"a row added",
         "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('baru', 'zebra baru')"},
        {"a row removed", "DELETE FROM EngToMalay WHERE Istilah = 'x'"},
        {"a word changed in place", "UPDATE EngToMalay SET Istilah = 'zebra kata' WHERE Id = 3"},
        {"a meaning changed in place",
         "UPDATE EngToMalay SET IstilahDesc = 'zebra juga' WHERE Istilah = 'kopi'"},
        {"our Save", "ours"},
    };
    for (const ReadWay way : {ReadWay::AllCores, ReadWay::OneCore}) {
        const char* how = way == ReadWay::AllCores ? "all cores" : "one connection";
        for (const auto& [name, change] : changes) {
            QTest::addRow("%s before turning on, %s", name, how) << way << change << false;
            QTest::addRow("%s while the meanings are read, %s", name, how) << way << change << true;
        }
    }
}

// The words held are the file's when it is turned on, so the meanings alone are read; a
// change made before or while they are read (so that they no longer fit the words, or the
// words no longer the file) must not show half matched: every search by meaning is exact.
void MeaningsTest::turningOnAsTheFileChanges() {
    QFETCH(ReadWay, way);
    QFETCH(QByteArray, change);
    QFETCH(bool, whileReading);
    DictionaryFile file(kGlossary);
    store::SetRangeLoadMinRows(way == ReadWay::OneCore ? std::numeric_limits<qint64>::max() : 0);
    auto dict = Open(file.Path());
    QVERIFY(dict);
    QVERIFY(Settle(*dict));  // the words read, nothing out
    OtherConnection other(file.Path());
    auto make = [&] {
        if (change == "ours")
            QVERIFY(!dict->Insert("kuda belang", "zebra (ours)"));
        else
            other.Exec(change.constData());
    };
    if (!whileReading) make();
    const std::uint64_t ended = dict->ReadsEnded();
    dict->SearchMeanings(true);
    if (whileReading) make();
    // The read has landed before any look at the file can tell of the change: its own
    // take-in must.
    const auto landed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dict->ReadsEnded() == ended && std::chrono::steady_clock::now() < landed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // From the first search that looks in the meanings on, each one shows the file as it is.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (bool settled = false; !settled;) {
        settled = !dict->Reading() && dict->MeaningsReady();
        for (const QString term : {"zebra", "rumah", "kopi", "baru", "house", "", "e"}) {
            bool meanings = false;
            const Rows found = Search(*dict, term, &meanings);
            if (!meanings) {
                settled = false;
                continue;  // the words alone so far
            }
            const Rows expected = ReferenceInWordsAndMeanings(file.Path(), term);
            QVERIFY2(found == expected,
                     qPrintable(QStringLiteral("'%1': %2\nreference: %3")
                                    .arg(term, Describe(found), Describe(expected))));
        }
        QVERIFY2(std::chrono::steady_clock::now() < until, "the meanings never came in");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MeaningsTest::manyRowsAddedAtOnce_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("a few, each into its place (a block grows and splits)") << 60;
    QTest::newRow("many, laid out afresh") << 400;
}

// An import adds its rows in one transaction; they are read back with their meanings and
// merged in at once. Meanings long enough that the blocks they are kept in fill and split.
void MeaningsTest::manyRowsAddedAtOnce() {
    QFETCH(int, rows);
    std::vector<test::Word> words = kGlossary;
    for (int i = 0; i < 3000; ++i)
        words.push_back({QStringLiteral("kata%1").arg(i), QString(400, QChar(u'a' + i % 26))});
    DictionaryFile file(words);
    auto dict = Open(file.Path());
    dict->SearchMeanings(true);
    QVERIFY(Settle(*dict));
    std::vector<store::NewEntry> entries;
    for (int i = 0; i < rows; ++i) {
        const QByteArray meaning = "impor " + QByteArray::number(i) + " " + QByteArray(20000, 'q');
        entries.push_back({"kata1500 " + QByteArray::number(i), meaning});
    }
    bool cancelled = false;
    QVERIFY(!test::ImportAsTheWindowDoes(*dict, entries, {}, &cancelled));
    for (const QString term : {"impor 1", "kata15", "qqqq", "zebra", "impor 19", "q"}) {
        const Rows found = Search(*dict, term);
        QVERIFY(dict->MeaningsReady());
        const Rows expected = ReferenceInWordsAndMeanings(file.Path(), term);
        QVERIFY2(found == expected, qPrintable(QStringLiteral("'%1': %2 rows, reference %3")
                                                   .arg(term)
                                                   .arg(found.size())
                                                   .arg(expected.size())));
    }
    QVERIFY(Settle(*dict));
    QCOMPARE(Search(*dict, "impor 1"), ReferenceInWordsAndMeanings(file.Path(), "impor 1"));
}

// Off, the meanings are let go and changes come in without them; on again, they are read
// afresh with those changes.
void MeaningsTest::togglingLetsTheMeaningsGoAndReadsThemAgain() {
    DictionaryFile file(kGlossary);
    auto dict = Open(file.Path());
    OtherConnection other(file.Path());
    const Rows wordsOnly = Search(*dict, "rumah");
    QCOMPARE(wordsOnly, test::ReferenceSearch(file.Path(), "rumah"));
    dict->SearchMeanings(true);
    QVERIFY(Settle(*dict));
    QCOMPARE(Search(*dict, "rumah"), ReferenceInWordsAndMeanings(file.Path(), "rumah"));
    dict->SearchMeanings(false);
    QCOMPARE(Search(*dict, "rumah"), wordsOnly);
    QVERIFY(!dict->MeaningsReady());
    QVERIFY(!dict->Insert("pondok", "a small rumah"));
    other.Insert("gubuk", "hut, a poor rumah");
    other.Exec("UPDATE EngToMalay SET IstilahDesc = 'no longer' WHERE Istilah = 'house'");
    QVERIFY(Settle(*dict));
    QCOMPARE(Search(*dict, "rumah"), test::ReferenceSearch(file.Path(), "rumah"));
    // Turned on and off again before the read lands, then on.
    dict->SearchMeanings(true);
    dict->SearchMeanings(false);
    dict->SearchMeanings(true);
    QVERIFY(Settle(*dict));
    QCOMPARE(Search(*dict, "rumah"), ReferenceInWordsAndMeanings(file.Path(), "rumah"));
}

// Random words and meanings from pieces that fold in interesting ways, with writes from both
// sides between the searches.
void MeaningsTest::randomTextAgreesWithReference() {
    const QStringList pieces = {"a",  "A", "e",  "é",       "É",  "ß",  "ss", "İ",  "i", "ı", "σ",
                                "Σ",  "ς", "ö",  "o\u0308", "n",  " ",  "'",  "%",  "_", "😀", "ﬁ",
                                "\n", "x", "\t", "q",       "ア", "日", "д",  "qu", "eq"};
    QRandomGenerator rng(20261225);
    auto randomText = [&](int most) {
        QString s;
        const int n = rng.bounded(1, most + 1);
        for (int i = 0; i < n; ++i) s += pieces[rng.bounded(pieces.size())];
        return s;
    };
    std::vector<test::Word> words;
    for (int i = 0; i < 2000; ++i) words.push_back({randomText(6), randomText(30)});
    DictionaryFile file(words);
    OtherConnection other(file.Path());
    store::SetRangeLoadMinRows(0);
    auto dict = Open(file.Path());
    dict->SearchMeanings(true);
    QVERIFY(Settle(*dict));
    for (int round = 0; round < 200; ++round) {
        if (round % 10 == 0) QVERIFY(!dict->Insert(randomText(5), randomText(20)));
        if (round % 25 == 0) other.Insert(randomText(5), randomText(20));
        if (round % 40 == 0) QVERIFY(Settle(*dict));
        const QString term = randomText(3);
        const Rows found = Search(*dict, term);
        if (!dict->MeaningsReady()) continue;
        const Rows expected = ReferenceInWordsAndMeanings(file.Path(), term);
        QVERIFY2(found == expected, qPrintable(QStringLiteral("'%1': %2 rows, reference %3")
                                                   .arg(term)
                                                   .arg(found.size())
                                                   .arg(expected.size())));
    }
}

namespace {

// frmMain loaded on a file, with the controls found by name.
struct Window {
    explicit Window(const QString& path) {
        loaded = window.Load(path);
        window.show();
        list = window.findChild<windowing::ReportList*>("lstView");
        search = window.findChild<QLineEdit*>("txtSearch");
        word = window.findChild<QLineEdit*>("txtWord");
        meaning = window.findChild<QPlainTextEdit*>("txtMeaning");
        status = window.findChild<QLabel*>("StatusBar1Panel1");
        item = window.findChild<QAction*>("mnuSearchMeanings");
    }
    QStringList Words() const { return test::Column(list, 1); }
    // Until the status no longer says the meanings are being read (or the time is up).
    bool WaitForMeanings() {
        return QTest::qWaitFor([&] { return !status->text().contains("reading meanings"); }, 20000);
    }

    mainwindow::frmMain window;
    bool loaded = false;
    windowing::ReportList* list;
    QLineEdit* search;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QLabel* status;
    QAction* item;
};

QStringList WordsOf(const Rows& rows) {
    QStringList out;
    for (const auto& row : rows) out << row.second;
    return out;
}

}  // namespace

void MeaningsTest::editMenuHoldsTheItem() {
    DictionaryFile file(kGlossary);
    Window w(file.Path());
    QVERIFY(w.loaded);
    QStringList menus;
    for (QAction* menu : w.window.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"File", "Edit", "Help"}));
    QVERIFY(w.item);
    QCOMPARE(w.item->text(), QString("Search Meanings Too"));
    QVERIFY(w.item->isCheckable());
    QVERIFY(!w.item->isChecked());
    QVERIFY(w.window.menuBar()->actions()[1]->menu()->actions().contains(w.item));
}

void MeaningsTest::shortcutWorksWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("search box") << "txtSearch";
    QTest::newRow("word box") << "txtWord";
    QTest::newRow("meaning box") << "txtMeaning";
    QTest::newRow("list") << "lstView";
}

// No text box takes the shortcut for itself: it turns the item on, and off again, and what
// the box holds stays.
void MeaningsTest::shortcutWorksWhereverTheFocusIs() {
    QFETCH(QString, focus);
    DictionaryFile file(kGlossary);
    Window w(file.Path());
    w.word->setText("kata");
    w.meaning->setPlainText("arti");
    QTest::keyClicks(w.search, "rum");
    auto* target = w.window.findChild<QWidget*>(focus);
    w.window.activateWindow();
    target->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY(target->hasFocus());
    const QKeySequence shortcut = w.item->shortcut();
    QVERIFY(!shortcut.isEmpty());
    QTest::keySequence(target, shortcut);
    QVERIFY(w.item->isChecked());
    QTest::keySequence(target, shortcut);
    QVERIFY(!w.item->isChecked());
    QCOMPARE(w.search->text(), QString("rum"));
    QCOMPARE(w.word->text(), QString("kata"));
    QCOMPARE(w.meaning->toPlainText(), QString("arti"));
}

// Words alone while off; while the meanings are read (here held up by another program's
// lock) the words alone, saying so; then the words and meanings, in listing order, numbered.
void MeaningsTest::listAndStatusFollowTheItem() {
    DictionaryFile file(kGlossary);
    Window w(file.Path());
    QTest::keyClicks(w.search, "rumah");
    const QStringList inWords = WordsOf(test::ReferenceSearch(file.Path(), "rumah"));
    QCOMPARE(w.Words(), inWords);
    QCOMPARE(w.status->text(), QString("2 words for 'rumah'"));
    OtherConnection other(file.Path());
    other.Exec("BEGIN EXCLUSIVE");
    w.item->trigger();
    QCOMPARE(w.Words(), inWords);
    QVERIFY2(
        w.status->text().startsWith(QString("2 words for 'rumah' \u2013 reading meanings\u2026")),
        qPrintable(w.status->text()));
    other.Exec("COMMIT");
    QVERIFY(w.WaitForMeanings());
    const Rows expected = ReferenceInWordsAndMeanings(file.Path(), "rumah");
    QCOMPARE(w.Words(), WordsOf(expected));
    QCOMPARE(test::Column(w.list, 0), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(w.status->text(), QString("4 words for 'rumah' in words and meanings"));
    // Each key searches the meanings too; the empty term lists every word.
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QCOMPARE(w.Words(), WordsOf(ReferenceInWordsAndMeanings(file.Path(), "ruma")));
    w.search->clear();
    QCOMPARE(w.status->text(), QString("%1 words").arg(kGlossary.size()));
    // A word saved with its meaning is found by it.
    w.word->setText("kuda belang");
    w.meaning->setPlainText("zebra");
    w.window.findChild<QToolButton*>("cmdSave")->click();
    QTest::keyClicks(w.search, "zebra");
    QCOMPARE(w.Words(), QStringList({"kuda belang", "x"}));
    QCOMPARE(w.status->text(), QString("2 words for 'zebra' in words and meanings"));
    // Off: the words alone again.
    w.item->trigger();
    QCOMPARE(w.Words(), QStringList());
    QCOMPARE(w.status->text(), QString("0 words for 'zebra'"));
}

void MeaningsTest::rememberedAcrossRuns() {
    DictionaryFile file(kGlossary);
    {
        Window first(file.Path());
        QVERIFY(!first.item->isChecked());
        first.item->trigger();
        QVERIFY(first.WaitForMeanings());
    }
    {
        Window second(file.Path());
        QVERIFY(second.item->isChecked());
        QTest::keyClicks(second.search, "zebra");
        QVERIFY(second.WaitForMeanings());
        QCOMPARE(second.Words(), QStringList({"x"}));
        second.item->trigger();  // off, and remembered so
    }
    Window third(file.Path());
    QVERIFY(!third.item->isChecked());
    QTest::keyClicks(third.search, "zebra");
    QCOMPARE(third.Words(), QStringList());
    QCOMPARE(third.status->text(), QString("0 words for 'zebra'"));
}

// A word the window puts back (Undo of a Delete, Redo of an import) is found by its meaning
// at once, not only after the next read of every meaning.
void MeaningsTest::undoBringsTheMeaningBackToo() {
    DictionaryFile file({{"alpha", "pertama"}, {"beta", "kedua"}, {"delta", "keempat"}});
    Window w(file.Path());
    w.item->trigger();
    QVERIFY(w.WaitForMeanings());
    test::ClickRow(w.list, 1);
    QCOMPARE(w.word->text(), QString("beta"));
    w.window.findChild<QToolButton*>("cmdDelete")->click();
    QTest::keyClicks(w.search, "kedua");
    QCOMPARE(w.Words(), QStringList());
    w.window.findChild<QAction*>("mnuUndo")->trigger();
    w.search->clear();
    QTest::keyClicks(w.search, "kedua");
    QCOMPARE(w.Words(), QStringList({"beta"}));
    w.window.findChild<QAction*>("mnuRedo")->trigger();
    w.search->clear();
    QTest::keyClicks(w.search, "kedua");
    QCOMPARE(w.Words(), QStringList());
}

QTEST_MAIN(MeaningsTest)
#include "tst_meanings.moc"
