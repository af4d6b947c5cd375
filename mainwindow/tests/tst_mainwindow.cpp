// SPDX-License-Identifier: MIT
// The real main window on a real dictionary file: start-up, list, search box, editor.
#include "Connection.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "MeaningEdit.h"
#include "frmAbout.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include "ReportList.h"
#include "WordListModel.h"

#include <QAccessible>
#include <QTest>
#include <QToolButton>

using namespace tivor;
using test::AlertWatcher;
using test::Column;
using test::DictionaryFile;
using test::OtherConnection;
using windowing::MeaningEdit;

namespace {

enum { NumberColumn, WordColumn };

// Long enough for a commit, short enough that refusals do not slow the tests.
constexpr int kTestLockWait = 200;

// frmMain loaded on a file, with its controls found by name as a user would see them.
struct MainWindow {
    explicit MainWindow(const QString& path) {
        loaded = window.Load(path);
        if (loaded) window.show();
        list = window.findChild<tivor::windowing::ReportList*>("lstView");
        search = window.findChild<QLineEdit*>("txtSearch");
        word = window.findChild<QLineEdit*>("txtWord");
        meaning = window.findChild<QPlainTextEdit*>("txtMeaning");
        id = window.findChild<QLineEdit*>("gintIdItem");
        add = window.findChild<QToolButton*>("cmdNew");
        save = window.findChild<QToolButton*>("cmdSave");
        remove = window.findChild<QToolButton*>("cmdDelete");
        status = window.findChild<QLabel*>("StatusBar1Panel1");
    }
    QStringList Words() const { return Column(list, WordColumn); }
    void Type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
    // Typed as a user would, Enter between the lines.
    void SetMeaning(const QString& text) {
        meaning->clear();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(meaning, Qt::Key_Return);
            QTest::keyClicks(meaning, lines[i]);
        }
    }

    mainwindow::frmMain window;
    bool loaded = false;
    tivor::windowing::ReportList* list;
    QLineEdit* search;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QLineEdit* id;
    QToolButton* add;
    QToolButton* save;
    QToolButton* remove;
    QLabel* status;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(kTestLockWait); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void startsWithEveryWordNumbered();
    void startShownPaintsTheFirstRowsOfTheWholeList_data();
    void startShownPaintsTheFirstRowsOfTheWholeList();
    void screenReadersSeeTheListAsATable();
    void typingNarrowsOneRefillPerEdit();
    void rowClickFillsEditor();
    void saveChecksTheEditor_data();
    void saveChecksTheEditor();
    void saveAddsANewRow();
    void deleteRemovesTheLastClickedWord();
    void deleteWithNothingClickedSendsNothing();
    void refusedWritesKeepTheEditor();
    void scrollBarOnlyWhileRowsOverflow();
    void otherProgramsWordsShowAtTheNextKeystroke();
    void wordsChangedElsewhereShowWithoutAnotherKey();
    void busyFileWhileTyping();
    void brokenFileWhileTyping();
    void keyboardMovesLoadTheRow_data();
    void keyboardMovesLoadTheRow();
    void downFromTheSearchBox();
    void mouseChoicesLoadTheRow();
    void rowChangedElsewhereShowsTheFile_data();
    void rowChangedElsewhereShowsTheFile();
    void deleteActsOnlyOnTheWordShown_data();
    void deleteActsOnlyOnTheWordShown();
    void importDuringABackgroundReadDoesNotWait();
    void lineBreaksAreNewlines();
    void blankWordIsStored();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void statusCountsTheListedWords();
    void startsOnAnOldAccessDictionary();
    void importThroughTheFileMenu();
    void importRunsOffTheWindowsThread();
    void importChoosesWhatIsAlreadyThere_data();
    void importChoosesWhatIsAlreadyThere();
    void importOfTextThatIsNotUtf8_data();
    void importOfTextThatIsNotUtf8();
    void exportThroughTheFileMenu();
    void anyStoredMeaningShowsAtOnce_data();
    void anyStoredMeaningShowsAtOnce();
    void unusableFileStopsBeforeTheWindow_data();
    void unusableFileStopsBeforeTheWindow();
    void aboutIsOneModelessWindow();
    void exitClosesEveryWindow();
};

void MainWindowTest::startsWithEveryWordNumbered() {
    DictionaryFile file({{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    QVERIFY(w.loaded);
    QCOMPARE(w.window.windowTitle(), QString("Tivor"));
    QCOMPARE(w.Words(), QStringList({"apel", "bulan", "cinta"}));
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1", "2", "3"}));
    QCOMPARE(w.list->model()->headerData(0, Qt::Horizontal).toString(), QString("No."));
    QCOMPARE(w.list->model()->headerData(1, Qt::Horizontal).toString(), QString("Word"));
    // Each row carries its Id unseen.
    QCOMPARE(w.list->model()->columnCount(), 2);
    QStringList ids;
    for (int row = 0; row < 3; ++row)
        ids << w.list->model()
                   ->index(row, WordColumn)
                   .data(mainwindow::WordListModel::IdRole)
                   .toString();
    QCOMPARE(ids, QStringList({"2", "3", "1"}));
}

namespace {

// What the list showed at its first paint: the rows it had, the first ones' numbers and words,
// what the status bar said, and whether the window had all its words in order by then.
struct FirstPaintSeen : QObject {
    FirstPaintSeen(tivor::windowing::ReportList* list, QLabel* status, const bool* loaded)
        : list_(list), status_(status), loaded_(loaded) {
        list->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted) return false;
        painted = true;
        whole = *loaded_;
        rows = list_->model()->rowCount();
        for (int row = 0; row < std::min(rows, 20); ++row)
            firstRows << list_->model()->index(row, NumberColumn).data().toString() + " " +
                             list_->model()->index(row, WordColumn).data().toString();
        status = status_->text();
        return false;
    }
    tivor::windowing::ReportList* list_;
    QLabel* status_;
    const bool* loaded_;
    bool painted = false, whole = false;
    int rows = 0;
    QStringList firstRows;
    QString status;
};

}  // namespace

// The program's start shows the window and paints the list once every word is read, while they
// are put in order: what it paints then is the whole list's first rows, under its count.
void MainWindowTest::startShownPaintsTheFirstRowsOfTheWholeList_data() {
    QTest::addColumn<bool>("early");  // some words are not where the file's order puts them
    QTest::newRow("plain words, in the file's order") << false;
    QTest::newRow("words that must be put in order") << true;
}

void MainWindowTest::startShownPaintsTheFirstRowsOfTheWholeList() {
    QFETCH(bool, early);
    std::vector<test::Word> words;
    for (int i = 0; i < 3000; ++i)
        words.push_back({QString("kata%1").arg(i, 4, 10, QChar('0')), "arti"});
    // Folded, they sort before plain words that the file's order puts first.
    if (early)
        for (const char* word :
             {"Ápfel", "  ab", "ǅemal", "1ère", "Œuvre", "ḱata0001", "日本", "ŉ"})
            for (int k = 0; k < 10; ++k)
                words.push_back({QString::fromUtf8(word) + QString::number(k), "arti"});
    DictionaryFile file(words);
    mainwindow::frmMain window;
    auto* list = window.findChild<tivor::windowing::ReportList*>("lstView");
    auto* status = window.findChild<QLabel*>("StatusBar1Panel1");
    bool loaded = false;
    FirstPaintSeen seen(list, status, &loaded);
    QVERIFY(window.LoadShown(file.Path()));
    loaded = true;
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitFor([&] { return seen.painted; }));
    QCOMPARE(seen.whole, !early);
    QCOMPARE(seen.rows, list->model()->rowCount());
    QCOMPARE(seen.rows, int(words.size()));
    QStringList whole;
    for (int row = 0; row < 20; ++row)
        whole << QString::number(row + 1) + " " +
                     list->model()->index(row, WordColumn).data().toString();
    QCOMPARE(seen.firstRows, whole);
    QCOMPARE(seen.status, status->text());
    QCOMPARE(status->text(),
             QLocale(QLocale::English).toString(qlonglong(words.size())) + " words");
}

// What assistive technology is told about the list: a table of the rows with its name.
void MainWindowTest::screenReadersSeeTheListAsATable() {
    DictionaryFile file({{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    QVERIFY(w.loaded);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->text(QAccessible::Name), QString("Words"));
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    QAccessibleInterface* cell = table->cellAt(1, WordColumn);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QString("bulan"));
    // The columns shown, and nothing of what each row carries unseen.
    QCOMPARE(table->columnCount(), 2);
    QStringList headers, cells;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->columnDescription(column);
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->role() == QAccessible::Cell)
            cells << list->child(i)->text(QAccessible::Name);
    QCOMPARE(headers, QStringList({"No.", "Word"}));
    QCOMPARE(cells, QStringList({"1", "apel", "2", "bulan", "3", "cinta"}));
}

void MainWindowTest::typingNarrowsOneRefillPerEdit() {
    DictionaryFile file(
        {{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}, {"nasi", "rice"}});
    MainWindow w(file.Path());
    QSignalSpy refills(w.list->model(), &QAbstractItemModel::modelReset);
    w.Type(w.search, "n");
    QCOMPARE(w.Words(), QStringList({"bulan", "cinta", "nasi"}));
    w.Type(w.search, "a");
    QCOMPARE(refills.count(), 2);
    QCOMPARE(w.Words(), QStringList({"nasi"}));
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1"}));  // renumbered
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QCOMPARE(w.Words(), QStringList({"apel", "bulan", "cinta", "nasi"}));
    refills.clear();
    QGuiApplication::clipboard()->setText("ul");
    w.search->paste();
    QCOMPARE(refills.count(), 1);
    QCOMPARE(w.Words(), QStringList({"bulan"}));
    // A term is not trimmed: a blank finds only words with a blank.
    w.search->clear();
    DictionaryFile spaced({{"ice cream", "es krim"}, {"ice", "es"}});
    MainWindow v(spaced.Path());
    v.Type(v.search, " ");
    QCOMPARE(v.Words(), QStringList({"ice cream"}));
}

void MainWindowTest::rowClickFillsEditor() {
    DictionaryFile file({{"  apel  ", "  apple\nfruit\n\tred  "}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    w.Type(w.search, "a");
    QSignalSpy refills(w.list->model(), &QAbstractItemModel::modelReset);
    test::ClickRow(w.list, 0);
    QCOMPARE(w.word->text(), QString("apel"));
    QCOMPARE(w.meaning->toPlainText(), QString("apple\nfruit\n\tred"));
    QCOMPARE(w.id->text(), QString("1"));
    QVERIFY(!w.id->isVisible());
    QCOMPARE(refills.count(), 0);                         // filling the editor starts no search
    QCOMPARE(w.list->horizontalScrollBar()->value(), 0);  // the numbers stay in sight
    QCOMPARE(w.search->text(), QString("a"));
    // The row's number stays its number: no editing in place.
    QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {},
                       w.list->visualRect(w.list->model()->index(0, 0)).center());
    QTest::keyClicks(w.list, "9");
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1", "2"}));
}

void MainWindowTest::saveChecksTheEditor_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("alert");
    QTest::newRow("both empty") << ""
                                << ""
                                << "Enter the word. ";
    QTest::newRow("word empty") << ""
                                << "love"
                                << "Enter the word. ";
    QTest::newRow("meaning empty") << "cinta"
                                   << ""
                                   << "Enter the meaning of word.";
}

void MainWindowTest::saveChecksTheEditor() {
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    QFETCH(QString, alert);
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.Path());
    w.Type(w.word, word);
    w.SetMeaning(meaning);
    AlertWatcher alerts;
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(alerts.Texts(), QStringList({alert}));
    QCOMPARE(alerts.AllSeen()[0].title, QString("Alert"));
    QCOMPARE(alerts.AllSeen()[0].icon, QMessageBox::Warning);
    QCOMPARE(alerts.AllSeen()[0].buttons, 1);
    QCOMPARE(w.word->text(), word);
    QCOMPARE(w.meaning->toPlainText(), meaning);
    QCOMPARE(OtherConnection(file.Path()).Count(), 1);
}

void MainWindowTest::saveAddsANewRow() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    w.Type(w.search, "bul");
    test::ClickRow(w.list, 0);
    QCOMPARE(w.id->text(), QString("2"));
    // Editing a clicked word and saving adds a second entry; the first stays.
    w.SetMeaning("  month\nof the year ");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(w.Words(), QStringList({"apel", "bulan", "bulan"}));  // all words again
    QCOMPARE(w.search->text(), QString("bul"));
    QCOMPARE(w.word->text(), QString());
    QCOMPARE(w.meaning->toPlainText(), QString());
    QCOMPARE(w.id->text(), QString("2"));
    OtherConnection other(file.Path());
    QCOMPARE(other.Count(), 3);
    // Stored untrimmed, as typed; listed and shown trimmed.
    w.Type(w.word, " cinta ");
    w.SetMeaning("love");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(other.Words().last(), QString(" cinta "));
    QCOMPARE(w.Words(), QStringList({"apel", "bulan", "bulan", "cinta"}));  // in its place
    test::ClickRow(w.list, 2);
    QCOMPARE(w.meaning->toPlainText(), QString("month\nof the year"));
    QCOMPARE(w.id->text(), QString("3"));
}

void MainWindowTest::deleteRemovesTheLastClickedWord() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"cinta", "love"}});
    MainWindow w(file.Path());
    OtherConnection other(file.Path());
    test::ClickRow(w.list, 1);
    QTest::mouseClick(w.add, Qt::LeftButton);  // Add clears the editor but not the Id
    QCOMPARE(w.word->text(), QString());
    QCOMPARE(w.id->text(), QString("2"));
    QCOMPARE(other.Count(), 3);
    w.Type(w.search, "a");
    AlertWatcher alerts;
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(w.Words(), QStringList({"apel", "cinta"}));
    QCOMPARE(other.Words(), QStringList({"apel", "cinta"}));
    QCOMPARE(w.id->text(), QString("2"));  // keeps the deleted Id
    // The editor no longer shows it: the status bar says which word went.
    QCOMPARE(w.status->text(), QString("2 words \u2013 Deleted 'bulan'"));
    // The second Delete finds nothing to delete and says nothing.
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(other.Count(), 2);
    QVERIFY(alerts.Texts().isEmpty());
    // A new word never takes the deleted Id.
    w.Type(w.word, "durian");
    w.SetMeaning("durian");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(other.Words(), QStringList({"apel", "cinta", "durian"}));
}

void MainWindowTest::deleteWithNothingClickedSendsNothing() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.Path());
    w.Type(w.word, "apel");
    AlertWatcher alerts;
    QSignalSpy refills(w.list->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(OtherConnection(file.Path()).Count(), 1);
    QCOMPARE(refills.count(), 0);
    QCOMPARE(w.word->text(), QString("apel"));
    QVERIFY(alerts.Texts().isEmpty());
}

void MainWindowTest::refusedWritesKeepTheEditor() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    w.Type(w.search, "b");
    test::ClickRow(w.list, 0);
    w.Type(w.word, "x");
    OtherConnection other(file.Path());
    other.Exec("BEGIN EXCLUSIVE");  // another program holds the file
    {
        AlertWatcher alerts;
        QTest::mouseClick(w.save, Qt::LeftButton);
        QTest::mouseClick(w.remove, Qt::LeftButton);
        QCOMPARE(alerts.Texts().size(), 2);
        for (const QString& text : alerts.Texts()) {
            QVERIFY2(text.startsWith("Error 5: database is locked\n\nAnother program is using "),
                     qPrintable(text));
            QVERIFY(text.contains(QDir::toNativeSeparators(file.Path())));
        }
    }
    QCOMPARE(w.word->text(), QString("bulanx"));
    QCOMPARE(w.meaning->toPlainText(), QString("moon"));
    QCOMPARE(w.Words(), QStringList({"bulan"}));
    other.Exec("COMMIT");
    QCOMPARE(other.Count(), 2);
    // Once the other program lets go, the same Save goes through.
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(other.Words(), QStringList({"apel", "bulan", "bulanx"}));
    QCOMPARE(w.word->text(), QString());
}

// The row scroll bar is there only while the rows do not fit, at every refill, and its
// range is the rows that do not.
void MainWindowTest::scrollBarOnlyWhileRowsOverflow() {
    std::vector<test::Word> words;
    for (int i = 0; i < 60; ++i)
        words.push_back({QString("kata %1").arg(i, 2, 10, QChar('0')), "m"});
    DictionaryFile file(words);
    MainWindow w(file.Path());
    QScrollBar* bar = w.list->verticalScrollBar();
    const int rowHeight = w.list->visualRect(w.list->model()->index(0, 1)).height();
    for (const char* term : {"kata 0", "kata 05", "q", "", "kata 5", "kata 1", "kata"}) {
        w.search->selectAll();
        if (*term)
            w.Type(w.search, term);
        else
            QTest::keyClick(w.search, Qt::Key_Delete);
        QCoreApplication::processEvents();
        const int rows = w.list->model()->rowCount();
        const int fit = w.list->viewport()->height() / rowHeight;
        QVERIFY2(bar->isVisible() == (rows > fit),
                 qPrintable(QString("'%1': %2 rows, %3 fit").arg(term).arg(rows).arg(fit)));
        if (rows > fit) QCOMPARE(bar->maximum(), rows - fit);
    }
}

void MainWindowTest::otherProgramsWordsShowAtTheNextKeystroke() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow first(file.Path());
    MainWindow second(file.Path());
    first.Type(first.word, "bulan");
    first.SetMeaning("moon");
    QTest::mouseClick(first.save, Qt::LeftButton);
    second.Type(second.search, "u");
    QCOMPARE(second.Words(), QStringList({"bulan"}));
    second.Type(second.word, "buku");
    second.SetMeaning("book");
    QTest::mouseClick(second.save, Qt::LeftButton);
    first.Type(first.search, "u");
    QCOMPARE(first.Words(), QStringList({"buku", "bulan"}));
}

// A word changed in place by another program shows in no count of the rows: the key after it
// still lists the words as known, and the list fills again by itself once every word has been
// read again in the background. Words only added leave the list as it is.
void MainWindowTest::wordsChangedElsewhereShowWithoutAnotherKey() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"durian", "durian"}});
    MainWindow w(file.Path());
    OtherConnection other(file.Path());
    // Without any key at all.
    other.Exec("DELETE FROM EngToMalay WHERE Istilah = 'durian'");
    QTRY_COMPARE(w.Words(), QStringList({"apel", "bulan"}));
    other.Exec("UPDATE EngToMalay SET Istilah = 'apel merah' WHERE Id = 1");
    w.Type(w.search, "e");
    QTRY_COMPARE(w.Words(), QStringList({"apel merah"}));
    other.Insert("cempedak", "jackfruit");
    w.search->selectAll();
    w.Type(w.search, "a");
    QCOMPARE(w.Words(), QStringList({"apel merah", "bulan", "cempedak"}));
    test::ClickRow(w.list, 2);
    QTest::qWait(300);  // time for the background read, which finds nothing new
    QCOMPARE(w.list->currentIndex().row(), 2);
    QCOMPARE(w.word->text(), QString("cempedak"));
}

// A keystroke never waits for another program's lock: the list answers the search box from
// the words as last read, and the status bar says so.
void MainWindowTest::busyFileWhileTyping() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    w.Type(w.search, "b");
    OtherConnection other(file.Path());
    other.Exec("BEGIN EXCLUSIVE");
    other.Exec("INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('cinta', 'love')");
    store::SetLockWait(20000);  // a keystroke that waited would wait this long
    QElapsedTimer typing;
    typing.start();
    {
        AlertWatcher alerts;
        QTest::keyClick(w.search, Qt::Key_Backspace);
        QCOMPARE(w.Words(), QStringList({"apel", "bulan"}));
        w.Type(w.search, "ap");
        QCOMPARE(w.Words(), QStringList({"apel"}));
        QVERIFY(alerts.Texts().isEmpty());
    }
    QVERIFY(typing.elapsed() < 10000);
    store::SetLockWait(kTestLockWait);
    QCOMPARE(w.status->text(),
             QString("1 word for 'ap' \u2013 Tivor.mdb is busy: showing the words as last read"));
    other.Exec("COMMIT");
    w.search->clear();
    QCOMPARE(w.Words(), QStringList({"apel", "bulan", "cinta"}));
    QCOMPARE(w.status->text(), QString("3 words"));
}

// A file that became unreadable is told once per spell, not at every key.
void MainWindowTest::brokenFileWhileTyping() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    const QByteArray good = [&] {
        QFile f(file.Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    MainWindow w(file.Path());
    auto overwrite = [&](const QByteArray& bytes) {  // in place, as a careless program would
        QFile f(file.Path());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(bytes);
        f.resize(bytes.size());
    };
    for (int spell = 0; spell < 2; ++spell) {
        overwrite(QByteArray(good.size(), 'x'));
        AlertWatcher alerts;
        w.Type(w.search, "a");
        w.Type(w.search, "p");
        QTest::keyClick(w.search, Qt::Key_Backspace);
        QCOMPARE(alerts.Texts().size(), 1);
        QVERIFY2(alerts.Texts()[0].contains("damaged"), qPrintable(alerts.Texts()[0]));
        QCOMPARE(w.Words(), QStringList({"apel", "bulan"}));  // "a", from the words as read
        QVERIFY(
            w.status->text().endsWith("Tivor.mdb cannot be read: showing the words as last read"));
        overwrite(good);
        w.search->clear();
        QCOMPARE(w.Words(), QStringList({"apel", "bulan"}));
        QCOMPARE(w.status->text(), QString("2 words"));
    }
}

void MainWindowTest::unusableFileStopsBeforeTheWindow_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("alert");
    QTest::newRow("missing") << QByteArray("-") << "Error 14: unable to open database file";
    QTest::newRow("not a database") << QByteArray(1024, 'x') << "Error 26: file is not a database";
    QTest::newRow("no table") << QByteArray() << "Error 1: no such table: EngToMalay";
}

void MainWindowTest::unusableFileStopsBeforeTheWindow() {
    QFETCH(QByteArray, content);
    QFETCH(QString, alert);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    if (content != "-") test::WriteFile(path, content);
    AlertWatcher alerts;
    MainWindow w(path);
    QVERIFY(!w.loaded);
    QVERIFY(!w.window.isVisible());
    QCOMPARE(alerts.Texts().size(), 1);
    QVERIFY2(alerts.Texts()[0].startsWith(alert), qPrintable(alerts.Texts()[0]));
    QCOMPARE(QFile::exists(path), content != "-");
}

void MainWindowTest::aboutIsOneModelessWindow() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.Path());
    QAction* about = w.window.findChild<QAction*>("mnuAbout");
    about->trigger();
    about->trigger();
    QList<about::frmAbout*> open;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<about::frmAbout*>(top); a && a->isVisible()) open << a;
    QCOMPARE(open.size(), 1);
    QVERIFY(!open[0]->isModal());
    QCOMPARE(open[0]->parentWidget(), nullptr);
    // The main window stays usable.
    w.Type(w.search, "x");
    QCOMPARE(w.Words(), QStringList());
    open[0]->close();
}

void MainWindowTest::exitClosesEveryWindow() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.Path());
    w.window.findChild<QAction*>("mnuAbout")->trigger();
    w.window.findChild<QAction*>("mnuExit")->trigger();
    QVERIFY(!w.window.isVisible());
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

void MainWindowTest::keyboardMovesLoadTheRow_data() {
    QTest::addColumn<QList<int>>("keys");  // pressed in the list, after choosing row 1
    QTest::addColumn<int>("shown");        // the row then highlighted, loaded and deleted
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << 1;
    QTest::newRow("Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 1;
    QTest::newRow("End") << QList<int>{Qt::Key_End} << 3;
    QTest::newRow("PgDn") << QList<int>{Qt::Key_PageDown} << 3;
    QTest::newRow("Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::newRow("Ctrl+End") << QList<int>{int(Qt::Key_End) | int(Qt::ControlModifier)} << 3;
}

void MainWindowTest::keyboardMovesLoadTheRow() {
    QFETCH(QList<int>, keys);
    QFETCH(int, shown);
    DictionaryFile file(
        {{"apel", "apple"}, {"bulan", "moon"}, {"cinta", "love"}, {"durian", "durian"}});
    MainWindow w(file.Path());
    const QStringList words = {"apel", "bulan", "cinta", "durian"};
    const QStringList meanings = {"apple", "moon", "love", "durian"};
    test::ClickRow(w.list, 0);
    for (int key : keys)
        QTest::keyClick(w.list, Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    QCOMPARE(w.list->currentIndex().row(), shown);
    QCOMPARE(w.list->selectionModel()->selectedRows(),
             QModelIndexList({w.list->model()->index(shown, 0)}));
    QCOMPARE(w.word->text(), words[shown]);
    QCOMPARE(w.meaning->toPlainText(), meanings[shown]);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QStringList left = words;
    left.removeAt(shown);
    QCOMPARE(OtherConnection(file.Path()).Words(), left);
}

void MainWindowTest::downFromTheSearchBox() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"cinta", "love"}});
    MainWindow w(file.Path());
    w.Type(w.search, "n");
    QTest::keyClick(w.search, Qt::Key_Down);
    QCOMPARE(w.list->currentIndex().row(), 0);
    QCOMPARE(w.word->text(), QString("bulan"));
    QTest::keyClick(w.list, Qt::Key_Down);
    QCOMPARE(w.word->text(), QString("cinta"));
    // Tabbing into the list chooses nothing: the editor keeps what the user typed.
    w.Type(w.search, "x");
    w.search->setFocus();
    w.word->setText("baru");
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QTest::keyClick(w.search, Qt::Key_Tab);
    QCOMPARE(w.word->text(), QString("baru"));
    QVERIFY(!w.list->currentIndex().isValid());
    // Enter and Space load the current row again, over what was typed.
    QTest::keyClick(w.list, Qt::Key_Down);
    w.word->setText("typed");
    QTest::keyClick(w.list, Qt::Key_Return);
    QCOMPARE(w.word->text(), QString("bulan"));
    w.word->setText("typed");
    QTest::keyClick(w.list, Qt::Key_Space);
    QCOMPARE(w.word->text(), QString("bulan"));
    // Nothing listed: Down stays in the box.
    w.Type(w.search, "zz");
    w.search->setFocus();
    QTest::keyClick(w.search, Qt::Key_Down);
    QCOMPARE(w.word->text(), QString("bulan"));
}

void MainWindowTest::mouseChoicesLoadTheRow() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"cinta", "love"}});
    MainWindow w(file.Path());
    auto centre = [&](int row) {
        return w.list->visualRect(w.list->model()->index(row, 1)).center();
    };
    QTest::mouseClick(w.list->viewport(), Qt::RightButton, {}, centre(1));
    QCOMPARE(w.word->text(), QString("bulan"));
    // A press dragged to another row chooses the row it ends on.
    QTest::mousePress(w.list->viewport(), Qt::LeftButton, {}, centre(0));
    QMouseEvent move(QEvent::MouseMove, centre(2), w.list->viewport()->mapToGlobal(centre(2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.list->viewport(), &move);
    QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(w.list->currentIndex().row(), 2);
    QCOMPARE(w.word->text(), QString("cinta"));
    QCOMPARE(w.id->text(), QString("3"));
    // A click on the row already chosen loads it again over an edit.
    w.word->setText("edited");
    test::ClickRow(w.list, 2);
    QCOMPARE(w.word->text(), QString("cinta"));
}

void MainWindowTest::rowChangedElsewhereShowsTheFile_data() {
    QTest::addColumn<QString>("change");  // what another program does to bulan (Id 2)
    QTest::addColumn<QString>("word");    // then shown in the editor
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("listed");  // the list for the term "u" afterwards
    QTest::newRow("meaning changed") << "UPDATE EngToMalay SET IstilahDesc = 'month' WHERE Id = 2"
                                     << "bulan"
                                     << "month"
                                     << "2" << QStringList({"bulan", "durian"});
    QTest::newRow("word changed")
        << "UPDATE EngToMalay SET Istilah = 'bulat', IstilahDesc = 'round' WHERE Id = 2"
        << "bulat"
        << "round"
        << "2" << QStringList({"bulat", "durian"});
    QTest::newRow("removed") << "DELETE FROM EngToMalay WHERE Id = 2"
                             << ""
                             << ""
                             << "" << QStringList({"durian"});
}

void MainWindowTest::rowChangedElsewhereShowsTheFile() {
    QFETCH(QString, change);
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    QFETCH(QString, id);
    QFETCH(QStringList, listed);
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"durian", "durian"}});
    MainWindow w(file.Path());
    w.Type(w.search, "u");
    OtherConnection(file.Path()).Exec(qPrintable(change));
    test::ClickRow(w.list, 0);
    QCOMPARE(w.word->text(), word);
    QCOMPARE(w.meaning->toPlainText(), meaning);
    QCOMPARE(w.id->text(), id);
    QCOMPARE(w.Words(), listed);
    // Delete after that removes nothing the user did not see.
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "durian"}));
}

// The editor shows beta; then another program changes it, or puts another dictionary in the
// file's place. Delete removes nothing, the list shows the file as it is for the search
// box's text, and an Alert says why.
void MainWindowTest::deleteActsOnlyOnTheWordShown_data() {
    QTest::addColumn<QString>("change");      // SQL, or "replace the file"
    QTest::addColumn<QStringList>("file");    // its words afterwards, in Id order
    QTest::addColumn<QStringList>("listed");  // for the term "ta"
    QTest::addColumn<QString>("alert");
    QTest::newRow("word changed in place")
        << "UPDATE EngToMalay SET Istilah = 'CHANGED' WHERE Id = 2"
        << QStringList({"alpha", "CHANGED", "delta"}) << QStringList({"delta"})
        << "Another program changed or removed \"beta\" since Tivor showed it, so nothing "
           "was deleted.";
    QTest::newRow("file renamed over")
        << "replace the file" << QStringList({"kata", "dua", "tiga"}) << QStringList({"kata"})
        << "Another file has taken the place of";
}

void MainWindowTest::deleteActsOnlyOnTheWordShown() {
    QFETCH(QString, change);
    QFETCH(QStringList, file);
    QFETCH(QStringList, listed);
    QFETCH(QString, alert);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    DictionaryFile replacement({{"kata", "word"}, {"dua", "two"}, {"tiga", "three"}});
    MainWindow w(dictionary.Path());
    w.Type(w.search, "ta");
    test::ClickRow(w.list, 0);
    QCOMPARE(w.word->text(), QString("beta"));
    QCOMPARE(w.id->text(), QString("2"));
    if (change == "replace the file") {
#ifdef Q_OS_WIN
        QSKIP("Windows lets no program replace a file that another has open");
#endif
        QVERIFY(test::ReplaceFile(replacement.Path(), dictionary.Path()));
    } else if (!change.isEmpty()) {
        OtherConnection(dictionary.Path()).Exec(qPrintable(change));
    }
    AlertWatcher alerts;
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(alerts.Texts().size(), 1);
    QVERIFY2(alerts.Texts()[0].startsWith(alert), qPrintable(alerts.Texts()[0]));
    QCOMPARE(OtherConnection(dictionary.Path()).Words(), file);
    QCOMPARE(w.Words(), listed);
    QCOMPARE(w.search->text(), QString("ta"));
    QCOMPARE(w.word->text(), QString("beta"));  // the editor keeps what it showed
}

// An import while every word is being read again in the background, with no lock wait at
// all: the read steps aside, and nothing runs inside the import's transaction.
void MainWindowTest::importDuringABackgroundReadDoesNotWait() {
    std::vector<test::Word> words;
    for (int i = 0; i < 100000; ++i) words.push_back({QString("w%1").arg(i), "m"});
    DictionaryFile file(words);
    QTemporaryDir dir;
    const QString path = dir.filePath("words.csv");
    test::WriteFile(path, "Word,Meaning\r\nzeta,z\r\nzenith,top\r\n");
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(file.Path());
    OtherConnection(file.Path()).Insert("theirs", "m");
    w.Type(w.search, "ze");  // takes in their word and starts the read of every word
    store::SetLockWait(0);
    QStringList texts;
    {
        AlertWatcher answers(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
        texts = answers.Texts();
    }
    store::SetLockWait(kTestLockWait);
    windowing::SetFileChooser({});
    QCOMPARE(texts, QStringList({"Add 2 words from words.csv?"}));
    QCOMPARE(w.Words(), QStringList({"zenith", "zeta"}));
    QCOMPARE(OtherConnection(file.Path()).Count(), 100003);
}

void MainWindowTest::lineBreaksAreNewlines() {
    DictionaryFile file;
    MainWindow w(file.Path());
    w.Type(w.word, "kata");
    QTest::keyClicks(w.meaning, "one");
    QTest::keyClick(w.meaning, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(w.meaning, "two");
    QTest::keyClick(w.meaning, Qt::Key_Return);
    QTest::keyClicks(w.meaning, "three");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(OtherConnection(file.Path()).Meanings(), QStringList({"one\ntwo\nthree"}));
}

void MainWindowTest::blankWordIsStored() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.Path());
    AlertWatcher alerts;
    w.Type(w.word, "   ");
    w.SetMeaning(" ");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QVERIFY(alerts.Texts().isEmpty());
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "   "}));
    QCOMPARE(w.Words(), QStringList({"", "apel"}));  // listed trimmed
    QCOMPARE(OtherConnection(file.Path()).IntegrityCheck(), QString("ok"));
}

void MainWindowTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("stored");  // in the file afterwards
    QTest::addColumn<QString>("editorWord");
    QTest::newRow("Add") << "cmdNew" << QStringList({"apel", "bulan"}) << "";
    QTest::newRow("Save") << "cmdSave" << QStringList({"apel", "bulan", "baru"}) << "";
    QTest::newRow("Delete") << "cmdDelete" << QStringList({"apel"}) << "";
}

void MainWindowTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(QStringList, stored);
    QFETCH(QString, editorWord);
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.Path());
    test::ClickRow(w.list, 1);
    w.word->setText("baru");
    AlertWatcher alerts;
    auto* target = w.window.findChild<QToolButton*>(button);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(OtherConnection(file.Path()).Words(), stored);
    QCOMPARE(w.word->text(), editorWord);
    QVERIFY(alerts.Texts().isEmpty());
    // The keypad's Enter too.
    w.word->setText("lagi");
    w.add->setFocus();
    QTest::keyClick(w.add, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w.word->text(), QString());
}

void MainWindowTest::statusCountsTheListedWords() {
    std::vector<test::Word> words;
    for (int i = 0; i < 10296; ++i) words.push_back({QString("kata%1").arg(i), "arti"});
    words.push_back({"house", "rumah"});
    DictionaryFile file(words);
    MainWindow w(file.Path());
    QCOMPARE(w.status->text(), QString("10,297 words"));
    w.Type(w.search, "house");
    QCOMPARE(w.status->text(), QString("1 word for 'house'"));
    w.search->setText("kata1");
    QCOMPARE(w.status->text(), QString("1,407 words for 'kata1'"));
    w.search->setText("q");
    QCOMPARE(w.status->text(), QString("0 words for 'q'"));
    w.word->setText("baru");
    w.meaning->setPlainText("new");
    QTest::mouseClick(w.save, Qt::LeftButton);  // lists every word again
    QCOMPARE(w.status->text(), QString("10,298 words"));
}

// The Windows program's Access file comes over before the window opens, said once.
void MainWindowTest::startsOnAnOldAccessDictionary() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    const QString fixture = QStringLiteral(TIVOR_TEST_DATA "/access/small-jet4.mdb");
#ifdef Q_OS_WIN
    const QString reader = QStringLiteral("/tivor-access-reader.exe");
#else
    const QString reader = QStringLiteral("/tivor-access-reader");
#endif
    if (!QFile::exists(QCoreApplication::applicationDirPath() + reader))
        QSKIP("built without libmdb: no Access reader");
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    QVERIFY(QFile::copy(fixture, path));
    AlertWatcher alerts;
    MainWindow w(path);
    QVERIFY(w.loaded);
    QCOMPARE(
        alerts.Texts(),
        QStringList({QString("Tivor.mdb was an Access database of the Windows program: 6 words "
                             "came over into a new Tivor dictionary at %1.\n\nThe original is "
                             "kept, unchanged, as %2.")
                         .arg(QDir::toNativeSeparators(path),
                              QDir::toNativeSeparators(dir.filePath("Tivor (Access).mdb")))}));
    QCOMPARE(w.Words(), QStringList({"apple", "Café", "don't", "empty", "long", "日本"}));
    w.word->setText("baru");
    w.meaning->setPlainText("new");
    QTest::mouseClick(w.save, Qt::LeftButton);
    test::ClickRow(w.list, 0);
    QCOMPARE(w.word->text(), QString("apple"));
    QCOMPARE(w.id->text(), QString("1"));
    QCOMPARE(OtherConnection(path).Count(), 7);
    QFile original(dir.filePath("Tivor (Access).mdb")), source(fixture);
    QVERIFY(original.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), source.readAll());
}

void MainWindowTest::importThroughTheFileMenu() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("words.csv");
    test::WriteFile(path,
                    "Kata,Artinya\r\ncinta,love\r\nbulan,\"month\r\nof the year\"\r\n,none\r\n");
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(file.Path());
    w.Type(w.search, "n");
    {
        AlertWatcher answers(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
        QCOMPARE(answers.Texts(), QStringList({"Add 2 words from words.csv?\n\n1 row without a "
                                               "word will be left out."}));
    }
    QCOMPARE(OtherConnection(file.Path()).Words(),
             QStringList({"apel", "bulan", "cinta", "bulan"}));
    QCOMPARE(w.Words(), QStringList({"bulan", "bulan", "cinta"}));  // refilled for the term
    QCOMPARE(w.status->text(), QString("3 words for 'n' \u2013 2 words came in from words.csv"));
    // Cancelled: nothing added.
    {
        AlertWatcher answers(QMessageBox::Cancel);
        w.window.findChild<QAction*>("mnuImport")->trigger();
        QCOMPARE(answers.Texts().size(), 1);
    }
    QCOMPARE(OtherConnection(file.Path()).Count(), 4);
    windowing::SetFileChooser({});
}

// The words go in on a thread of their own: while the import waits for another program's
// lock, the window's own timers still run (here, the one that lets the lock go).
void MainWindowTest::importRunsOffTheWindowsThread() {
    DictionaryFile file({{"apel", "apple"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("words.csv");
    QByteArray csv;
    for (int i = 0; i < 3000; ++i) csv += "kata" + QByteArray::number(i) + ",arti\r\n";
    test::WriteFile(path, csv);
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(file.Path());
    auto holder = std::make_unique<OtherConnection>(file.Path());
    holder->Exec("BEGIN IMMEDIATE");  // a writer's lock: reading goes on, writing waits
    // Once the words are being added (and wait for the lock): a key, then the lock let go.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* adding = w.window.findChild<QProgressDialog*>();
        if (!holder || !adding || !adding->labelText().startsWith("Adding")) return;
        QTest::keyClicks(w.search, "x");  // dropped: nothing else starts meanwhile
        holder.reset();                   // rolls back and closes
    });
    look.start(50);
    store::SetLockWait(20000);
    QStringList texts;
    {
        AlertWatcher answers(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
        texts = answers.Texts();
    }
    store::SetLockWait(kTestLockWait);
    windowing::SetFileChooser({});
    QVERIFY(!holder);
    QCOMPARE(texts, QStringList({"Add 3,000 words from words.csv?"}));
    QCOMPARE(OtherConnection(file.Path()).Count(), 3001);
    QCOMPARE(w.Words().size(), 3001);  // listed as soon as the import says so
    QCOMPARE(w.status->text(), QString("3,001 words \u2013 3,000 words came in from words.csv"));
    QCOMPARE(w.search->text(), QString());
    QTest::keyClicks(w.search, "kata1");  // and the window takes keys again
    QCOMPARE(w.Words().size(), 1111);
}

// Importing words the dictionary holds already, as when one's own export comes back: Enter
// leaves them out, and only Add All adds them again.
void MainWindowTest::importChoosesWhatIsAlreadyThere_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("status");
    const QString skipped =
        QString("3 words \u2013 1 word came in from words.csv, 3 skipped as already there");
    QTest::newRow("Enter") << int(QMessageBox::NoButton) << QStringList({"apel", "bulan", "cinta"})
                           << skipped;
    QTest::newRow("Skip Existing")
        << int(QMessageBox::Ignore) << QStringList({"apel", "bulan", "cinta"}) << skipped;
    QTest::newRow("Add All") << int(QMessageBox::YesToAll)
                             << QStringList({"apel", "bulan", "apel", " bulan ", "cinta", "cinta"})
                             << QString("6 words \u2013 4 words came in from words.csv");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringList({"apel", "bulan"})
                            << QString("2 words");
}

void MainWindowTest::importChoosesWhatIsAlreadyThere() {
    QFETCH(int, answer);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("words.csv");
    // The same as listed (surrounding spaces aside), a new word, and the new word again.
    test::WriteFile(path, "apel,apple\r\n\" bulan \",moon \r\ncinta,love\r\ncinta,love\r\n");
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(file.Path());
    {
        AlertWatcher answers{QMessageBox::StandardButton(answer)};
        w.window.findChild<QAction*>("mnuImport")->trigger();
        QCOMPARE(answers.Texts(),
                 QStringList({"Add 4 words from words.csv?\n\n3 of them are already in the "
                              "dictionary, or earlier in the file, with the same word and "
                              "meaning. Skip Existing leaves them out; Add All adds them again "
                              "as new entries."}));
    }
    windowing::SetFileChooser({});
    QCOMPARE(OtherConnection(file.Path()).Words(), rows);
    QCOMPARE(w.status->text(), status);
    // Undo takes back exactly the rows that came in, whichever were left out.
    auto* undo = w.window.findChild<QAction*>("mnuUndo");
    QCOMPARE(undo->isEnabled(), rows.size() > 2);
    undo->trigger();
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "bulan"}));
}

// Text that is not UTF-8 is offered as Windows-1252, with its first words so read; nothing
// is added unless the user takes it.
void MainWindowTest::importOfTextThatIsNotUtf8_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringList({"apel"});
    QTest::newRow("Enter") << int(QMessageBox::NoButton) << QStringList({"apel"});
    QTest::newRow("Read as Windows-1252")
        << int(QMessageBox::Yes) << QStringList({"apel", "cinta", "bulan"});
}

void MainWindowTest::importOfTextThatIsNotUtf8() {
    QFETCH(int, answer);
    QFETCH(QStringList, rows);
    DictionaryFile file({{"apel", "apple"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.tsv");
    test::WriteFile(path, "cinta\tlove\nbulan\tm\xf6\xf6n \x80 5\n");
    windowing::SetFileChooser([&](bool) { return path; });
    MainWindow w(file.Path());
    w.word->setText("typed");
    {
        AlertWatcher alerts({QMessageBox::StandardButton(answer), QMessageBox::YesToAll});
        w.window.findChild<QAction*>("mnuImport")->trigger();
        QVERIFY(!alerts.AllSeen().isEmpty());
        QCOMPARE(alerts.AllSeen()[0].title, QString("Alert"));
        QCOMPARE(alerts.AllSeen()[0].text,
                 QString("bad.tsv, line 2: the text is not UTF-8\n\nIt may be Windows-1252 text, "
                         "which older Windows programs write. Read that way, it begins:\n"
                         "    cinta \u2013 love\n    bulan \u2013 m\u00f6\u00f6n \u20ac 5\n\n"
                         "Nothing is added before you choose."));
    }
    windowing::SetFileChooser({});
    QCOMPARE(OtherConnection(file.Path()).Words(), rows);
    if (rows.size() > 1)
        QCOMPARE(OtherConnection(file.Path()).Meanings().last(),
                 QString("m\u00f6\u00f6n \u20ac 5"));
    QCOMPARE(w.word->text(), QString("typed"));
}

void MainWindowTest::exportThroughTheFileMenu() {
    DictionaryFile file({{"cinta", "love"}, {"apel", "apple, red"}, {"bulan", "moon"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("out.tsv");
    windowing::SetFileChooser([&](bool save) { return save ? path : QString(); });
    MainWindow w(file.Path());
    w.Type(w.search, "bul");  // every word goes out, not only the listed ones
    AlertWatcher alerts;
    w.window.findChild<QAction*>("mnuExport")->trigger();
    QVERIFY(alerts.Texts().isEmpty());
    QFile out(path);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("#separator:tab\n#html:false\n#columns:Word\tMeaning\n"
                                       "apel\tapple, red\nbulan\tmoon\ncinta\tlove\n"));
    QCOMPARE(w.status->text(), QString("1 word for 'bul' \u2013 3 words written to out.tsv"));
    // A second export's note takes the first's place; notes do not pile up.
    const QString again = dir.filePath("again.csv");
    windowing::SetFileChooser([&](bool save) { return save ? again : QString(); });
    w.window.findChild<QAction*>("mnuExport")->trigger();
    QCOMPARE(w.status->text(), QString("1 word for 'bul' \u2013 3 words written to again.csv"));
    windowing::SetFileChooser({});
}

// Meanings Qt cannot lay out at once (a pasted blob without a space, megabytes of text): the
// row opens without freezing the window, and the meaning is never cut on its way back.
void MainWindowTest::anyStoredMeaningShowsAtOnce_data() {
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<bool>("part");
    QString blob(1 << 20, 'x');
    for (qsizetype i = 0; i < blob.size(); i += 7) blob[i] = QChar(char16_t('a' + i % 26));
    QString text;
    while (text.size() < (4 << 20)) text += "kata dan artinya, baris demi baris.\n";
    QString emoji = QString(MeaningEdit::kShownChars - 1, 'e') + QString::fromUtf8("\U0001F600");
    QTest::newRow("a 1 MB blob") << blob << true;
    QTest::newRow("4 MB of lines") << text << true;
    QTest::newRow("a 100 KB blob, shown whole") << blob.left(100000) << false;
    QTest::newRow("a character across the cut") << emoji << true;
}

void MainWindowTest::anyStoredMeaningShowsAtOnce() {
    QFETCH(QString, meaning);
    QFETCH(bool, part);
    DictionaryFile file({{"besar", meaning}, {"kecil", "small"}});
    MainWindow w(file.Path());
    test::ClickRow(w.list, 0);
    QCOMPARE(w.word->text(), QString("besar"));
    const QString shown = w.meaning->toPlainText();
    QCOMPARE(w.meaning->isReadOnly(), part);
    QVERIFY(meaning.startsWith(shown));
    QVERIFY(part ? shown.size() <= MeaningEdit::kShownChars : shown == meaning);
    QCOMPARE(w.status->text().contains("the first 262,144 are shown"), part);
    w.window.repaint();
    // Save stores the meaning whole, not what was laid out.
    w.word->setText("besar sekali");
    w.save->click();
    QCOMPARE(OtherConnection(file.Path()).Meanings().last(), meaning);
    // The next row is an ordinary one again: editable, nothing kept.
    test::ClickRow(w.list, 2);
    QCOMPARE(w.meaning->toPlainText(), QString("small"));
    QVERIFY(!w.meaning->isReadOnly());
    w.meaning->setPlainText("changed");
    w.save->click();
    QCOMPARE(OtherConnection(file.Path()).Meanings().last(), QString("changed"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
