// The real main window on a real dictionary file: start-up, list, search box, editor.
#include "Fixture.h"
#include "Gui.h"
#include "frmAbout.h"
#include "frmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tivor;
using test::AlertWatcher;
using test::Column;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

// Positions in the list's model, in the order the view lays them out: the meaning and the Id are
// hidden columns, but tests can still read them through the model.
enum { NumberColumn, WordColumn, MeaningColumn, IdColumn };

// frmMain loaded on a file, with its controls found by name as a user would see them.
struct MainWindow {
    // A file that fails to load leaves the window hidden with loaded false, yet the controls are
    // still looked up. findChild gives null for a name that matches nothing, so renaming a control
    // in the window breaks the tests that use it.
    explicit MainWindow(const QString& path) {
        loaded = window.Load(path);
        if (loaded) window.show();
        list = window.findChild<QTableView*>("lstView");
        search = window.findChild<QLineEdit*>("txtSearch");
        word = window.findChild<QLineEdit*>("txtWord");
        meaning = window.findChild<QPlainTextEdit*>("txtMeaning");
        id = window.findChild<QLineEdit*>("gintIdItem");
        add = window.findChild<QToolButton*>("cmdNew");
        save = window.findChild<QToolButton*>("cmdSave");
        remove = window.findChild<QToolButton*>("cmdDelete");
    }
    QStringList words() const { return Column(list, WordColumn); }
    // Adds to what the box holds, without clearing it: "x" typed after "bulan" gives "bulanx".
    // Each character is an edit of its own, so two letters in the search box cause two refills.
    void type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
    // Typed as a user would, Enter between the lines.
    void setMeaning(const QString& text) {
        meaning->clear();
        const QStringList lines = text.split(u'\n');
        // "a\nb" becomes a, Return, b. Empty text splits into one empty line, so no key is sent
        // and the box stays cleared.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(meaning, Qt::Key_Return);
            QTest::keyClicks(meaning, lines[i]);
        }
    }

    mainwindow::frmMain window;
    bool loaded = false;
    // These point to children that window owns, so they are valid only while this struct lives.
    QTableView* list;
    QLineEdit* search;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QLineEdit* id;
    QToolButton* add;
    QToolButton* save;
    QToolButton* remove;
};

}  // namespace

// QtTest runs the private slots in the order declared; a slot ending in _data supplies the rows
// for the test of the same name. Tests build their own files, so none relies on words left by
// another.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithEveryWordNumbered();
    void typingNarrowsOneRefillPerEdit();
    void rowClickFillsEditor();
    void saveChecksTheEditor_data();
    void saveChecksTheEditor();
    void saveAddsANewRow();
    void deleteRemovesTheLastClickedWord();
    void deleteWithNothingClickedSendsNothing();
    void refusedWritesKeepTheEditor();
    void otherProgramsWordsShowAtTheNextKeystroke();
    void refusedRefillKeepsThePreviousRows();
    void unusableFileStopsBeforeTheWindow_data();
    void unusableFileStopsBeforeTheWindow();
    void aboutIsOneModelessWindow();
    void exitClosesEveryWindow();
};

// The words go in out of order, which shows that the list sorts them and that "No." counts
// positions in the list: cinta is stored first but is number 3.
void MainWindowTest::startsWithEveryWordNumbered() {
    DictionaryFile file({{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.path());
    QVERIFY(w.loaded);
    QCOMPARE(w.window.windowTitle(), QString("Tivor"));
    QCOMPARE(w.words(), QStringList({"apel", "bulan", "cinta"}));
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1", "2", "3"}));
    QCOMPARE(w.list->model()->headerData(0, Qt::Horizontal).toString(), QString("No."));
    QCOMPARE(w.list->model()->headerData(1, Qt::Horizontal).toString(), QString("Word"));
    QCOMPARE(w.list->model()->columnCount(), 4);
    QVERIFY(w.list->isColumnHidden(MeaningColumn) && w.list->isColumnHidden(IdColumn));
    // The hidden meanings follow the sorted rows, not the order of insertion.
    QCOMPARE(Column(w.list, MeaningColumn), QStringList({"apple", "moon", "love"}));
}

// A term matches anywhere in the word: "n" finds bulan, cinta and nasi, while "na" leaves nasi
// alone.
void MainWindowTest::typingNarrowsOneRefillPerEdit() {
    DictionaryFile file(
        {{"cinta", "love"}, {"apel", "apple"}, {"bulan", "moon"}, {"nasi", "rice"}});
    MainWindow w(file.path());
    // A refill shows up as one model reset, so counting resets counts searches.
    QSignalSpy refills(w.list->model(), &QAbstractItemModel::modelReset);
    w.type(w.search, "n");
    QCOMPARE(w.words(), QStringList({"bulan", "cinta", "nasi"}));
    w.type(w.search, "a");
    QCOMPARE(refills.count(), 2);
    QCOMPARE(w.words(), QStringList({"nasi"}));
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1"}));  // renumbered
    // Two Backspaces take "na" back to an empty term, which lists the whole dictionary.
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QCOMPARE(w.words(), QStringList({"apel", "bulan", "cinta", "nasi"}));
    // Drops the resets counted so far, so that the next count covers the paste alone.
    refills.clear();
    // Two characters arrive in a single edit, so one refill is expected where typing them would
    // cause two.
    QGuiApplication::clipboard()->setText("ul");
    w.search->paste();
    QCOMPARE(refills.count(), 1);
    QCOMPARE(w.words(), QStringList({"bulan"}));
    // A term is not trimmed: a blank finds only words with a blank.
    w.search->clear();
    DictionaryFile spaced({{"ice cream", "es krim"}, {"ice", "es"}});
    MainWindow v(spaced.path());
    // An empty term lists everything, so if the blank were trimmed away "ice" would show up as
    // well.
    v.type(v.search, " ");
    QCOMPARE(v.words(), QStringList({"ice cream"}));
}

void MainWindowTest::rowClickFillsEditor() {
    // The padding is there to be trimmed: blanks at both ends go, while the line breaks and the
    // tab before "red" stay.
    DictionaryFile file({{"  apel  ", "  apple\nfruit\n\tred  "}, {"bulan", "moon"}});
    MainWindow w(file.path());
    w.type(w.search, "a");
    // Created after the typing, so it sees just the resets that the click might cause.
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
    // Keys typed on a list can also start an edit; the numbers still reading 1 and 2 show that
    // neither the double click nor the typing changed a cell.
    QTest::keyClicks(w.list, "9");
    QCOMPARE(Column(w.list, NumberColumn), QStringList({"1", "2"}));
}

void MainWindowTest::saveChecksTheEditor_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("alert");
    // With both boxes empty a single alert is expected, about the word: it is checked before the
    // meaning. Texts are compared exactly, trailing blank included.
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
    MainWindow w(file.path());
    w.type(w.word, word);
    w.setMeaning(meaning);
    // Has to exist before the click, because the alert comes up while the click is being handled.
    AlertWatcher alerts;
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(alerts.texts(), QStringList({alert}));
    QCOMPARE(alerts.seen()[0].title, QString("Alert"));
    QCOMPARE(alerts.seen()[0].icon, QMessageBox::Warning);
    QCOMPARE(alerts.seen()[0].buttons, 1);
    // A refused Save leaves both boxes as typed, and the row count below, read over a second
    // connection, shows that nothing was written.
    QCOMPARE(w.word->text(), word);
    QCOMPARE(w.meaning->toPlainText(), meaning);
    QCOMPARE(OtherConnection(file.path()).count(), 1);
}

void MainWindowTest::saveAddsANewRow() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.path());
    // Leaves bulan as the only row, so row 0 is the entry with Id 2.
    w.type(w.search, "bul");
    test::ClickRow(w.list, 0);
    QCOMPARE(w.id->text(), QString("2"));
    // Editing a clicked word and saving adds a second entry; the first stays.
    w.setMeaning("  month\nof the year ");
    QTest::mouseClick(w.save, Qt::LeftButton);
    // Save lists the whole dictionary while the search box still holds "bul", so the rows and the
    // box disagree until the next edit of the term.
    QCOMPARE(w.words(), QStringList({"apel", "bulan", "bulan"}));  // all words again
    QCOMPARE(w.search->text(), QString("bul"));
    QCOMPARE(w.word->text(), QString());
    QCOMPARE(w.meaning->toPlainText(), QString());
    // Still the clicked entry's Id, not the 3 that the new row received.
    QCOMPARE(w.id->text(), QString("2"));
    OtherConnection other(file.path());
    QCOMPARE(other.count(), 3);
    // Stored untrimmed, as typed; listed and shown trimmed.
    w.type(w.word, " cinta ");
    w.setMeaning("love");
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(other.words().last(), QString(" cinta "));
    QCOMPARE(w.words(), QStringList({"apel", "bulan", "bulan", "cinta"}));  // in its place
    // Row 2 is the second bulan, the one saved above: its stored "  month\nof the year " is shown
    // without the outer blanks.
    test::ClickRow(w.list, 2);
    QCOMPARE(w.meaning->toPlainText(), QString("month\nof the year"));
    QCOMPARE(w.id->text(), QString("3"));
}

// Delete goes by the Id kept from the last click, not by the selection or the editor's text.
void MainWindowTest::deleteRemovesTheLastClickedWord() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}, {"cinta", "love"}});
    MainWindow w(file.path());
    OtherConnection other(file.path());
    test::ClickRow(w.list, 1);
    QTest::mouseClick(w.add, Qt::LeftButton);  // Add clears the editor but not the Id
    QCOMPARE(w.word->text(), QString());
    QCOMPARE(w.id->text(), QString("2"));
    QCOMPARE(other.count(), 3);
    // All three words contain "a", so bulan is still listed, with no new click, when Delete
    // removes it.
    w.type(w.search, "a");
    AlertWatcher alerts;
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(w.words(), QStringList({"apel", "cinta"}));
    QCOMPARE(other.words(), QStringList({"apel", "cinta"}));
    QCOMPARE(w.id->text(), QString("2"));  // keeps the deleted Id
    // The second Delete finds nothing to delete and says nothing.
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(other.count(), 2);
    QVERIFY(alerts.texts().isEmpty());
    // A new word never takes the deleted Id.
    w.type(w.word, "durian");
    w.setMeaning("durian");
    QTest::mouseClick(w.save, Qt::LeftButton);
    // The kept Id is still 2, so this Delete would remove durian if the new entry had been given
    // that number.
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(other.words(), QStringList({"apel", "cinta", "durian"}));
}

void MainWindowTest::deleteWithNothingClickedSendsNothing() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.path());
    // Typing a listed word into the editor does not pick its entry; without a click there is no Id
    // to delete by.
    w.type(w.word, "apel");
    AlertWatcher alerts;
    QSignalSpy refills(w.list->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(OtherConnection(file.path()).count(), 1);
    // Not even a refill follows, so the list was left untouched.
    QCOMPARE(refills.count(), 0);
    QCOMPARE(w.word->text(), QString("apel"));
    QVERIFY(alerts.texts().isEmpty());
}

// Save and Delete both fail while the file is locked, and neither may lose what the user typed or
// change the rows shown.
void MainWindowTest::refusedWritesKeepTheEditor() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.path());
    w.type(w.search, "b");
    test::ClickRow(w.list, 0);
    w.type(w.word, "x");
    OtherConnection other(file.path());
    // SQLite takes the exclusive lock at once and keeps it until the COMMIT below, so both clicks
    // in between are refused.
    other.exec("BEGIN EXCLUSIVE");  // another program holds the file
    {
        AlertWatcher alerts;
        QTest::mouseClick(w.save, Qt::LeftButton);
        QTest::mouseClick(w.remove, Qt::LeftButton);
        QCOMPARE(alerts.texts(),
                 QStringList({"Error 5: database is locked", "Error 5: database is locked"}));
    }
    QCOMPARE(w.word->text(), QString("bulanx"));
    QCOMPARE(w.meaning->toPlainText(), QString("moon"));
    QCOMPARE(w.words(), QStringList({"bulan"}));
    other.exec("COMMIT");
    // Still two entries: the refused Save and Delete were dropped, not queued until the lock was
    // released.
    QCOMPARE(other.count(), 2);
    // Once the other program lets go, the same Save goes through.
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(other.words(), QStringList({"apel", "bulan", "bulanx"}));
    QCOMPARE(w.word->text(), QString());
}

// Two windows share one file with nothing passing between them: a search reads the file again, so
// a keystroke is enough to pick up the other window's words.
void MainWindowTest::otherProgramsWordsShowAtTheNextKeystroke() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow first(file.path());
    MainWindow second(file.path());
    first.type(first.word, "bulan");
    first.setMeaning("moon");
    QTest::mouseClick(first.save, Qt::LeftButton);
    second.type(second.search, "u");
    QCOMPARE(second.words(), QStringList({"bulan"}));
    second.type(second.word, "buku");
    second.setMeaning("book");
    QTest::mouseClick(second.save, Qt::LeftButton);
    // The first window finds its own bulan together with the buku saved by the second, in
    // alphabetical order.
    first.type(first.search, "u");
    QCOMPARE(first.words(), QStringList({"buku", "bulan"}));
}

void MainWindowTest::refusedRefillKeepsThePreviousRows() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    MainWindow w(file.path());
    w.type(w.search, "b");
    OtherConnection other(file.path());
    other.exec("BEGIN EXCLUSIVE");
    // Written inside the open transaction, so cinta becomes visible to the window after the
    // COMMIT.
    other.exec("INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('cinta', 'love')");
    {
        AlertWatcher alerts;
        // Empties the term, which would list everything, but the read is refused: the row for "b"
        // stays although the box is now blank.
        QTest::keyClick(w.search, Qt::Key_Backspace);
        QCOMPARE(alerts.texts(), QStringList({"Error 5: database is locked"}));
    }
    QCOMPARE(w.words(), QStringList({"bulan"}));
    other.exec("COMMIT");
    // The next edit searches afresh and brings the list back in step with the file, cinta
    // included.
    w.type(w.search, "a");
    QCOMPARE(w.words(), QStringList({"apel", "bulan", "cinta"}));
}

void MainWindowTest::unusableFileStopsBeforeTheWindow_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("alert");
    // "-" is a marker meaning that no file is written. Empty content does make a file, which
    // SQLite opens as an empty database, so that row fails later, at the missing table.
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
    // Created before the window, since Load runs in the constructor of MainWindow and raises its
    // alert there.
    AlertWatcher alerts;
    MainWindow w(path);
    QVERIFY(!w.loaded);
    QVERIFY(!w.window.isVisible());
    QCOMPARE(alerts.texts().size(), 1);
    // Only the start is compared, so further text may follow the SQLite message.
    QVERIFY2(alerts.texts()[0].startsWith(alert), qPrintable(alerts.texts()[0]));
    // For the "missing" row this checks that the failed Load did not create an empty database at
    // the path.
    QCOMPARE(QFile::exists(path), content != "-");
}

void MainWindowTest::aboutIsOneModelessWindow() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.path());
    QAction* about = w.window.findChild<QAction*>("mnuAbout");
    about->trigger();
    // The second trigger must not open another window; the loop below counts the visible ones
    // among the top-level widgets.
    about->trigger();
    QList<about::frmAbout*> open;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<about::frmAbout*>(top); a && a->isVisible()) open << a;
    QCOMPARE(open.size(), 1);
    QVERIFY(!open[0]->isModal());
    QCOMPARE(open[0]->parentWidget(), nullptr);
    // The main window stays usable.
    w.type(w.search, "x");
    // No word contains "x", so an empty list proves that the keystroke reached the main window and
    // ran a search.
    QCOMPARE(w.words(), QStringList());
    // With no parent, the About window is not destroyed along with w, so it is closed here.
    open[0]->close();
}

void MainWindowTest::exitClosesEveryWindow() {
    DictionaryFile file({{"apel", "apple"}});
    MainWindow w(file.path());
    // Opens a second top-level window, so that Exit has more to close than the main one.
    w.window.findChild<QAction*>("mnuAbout")->trigger();
    w.window.findChild<QAction*>("mnuExit")->trigger();
    QVERIFY(!w.window.isVisible());
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
