// SPDX-License-Identifier: MIT
// Edit > Undo, Redo and Update Word on the real main window and a real dictionary file, with
// another program's connection writing behind its back.
#include "Connection.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "ReportList.h"
#include "WordListModel.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <iterator>
#include <optional>
#include <vector>

using namespace tivor;
using test::AlertWatcher;
using test::Column;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

enum { NumberColumn, WordColumn };

// The Id each listed row carries, top to bottom.
QStringList ListedIds(const QAbstractItemView* list) {
    QStringList out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()
                   ->index(row, WordColumn)
                   .data(mainwindow::WordListModel::IdRole)
                   .toString();
    return out;
}

constexpr int kTestLockWait = 200;

// Every row of the file in Id order, as SQLite quotes its values: "2 'beta' 'b'", NULL as
// NULL, a blob as X'…'; so a value that comes back as another type or other bytes shows.
QStringList FileRows(const QString& path) {
    OtherConnection other(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(),
                       "SELECT Id || ' ' || quote(Istilah) || ' ' || quote(IstilahDesc) "
                       "FROM EngToMalay ORDER BY Id",
                       -1, &stmt, nullptr);
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rows;
}

const QStringList kBase = {"1 'alpha' 'a'", "2 'beta' 'b'", "3 'delta' 'd'"};

// One row byte for byte, each value as its type and its bytes in hex: "text:6B617461
// null:"; empty when there is no such row.
QString StoredBytes(const QString& path, qint64 id) {
    OtherConnection other(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        other.Handle(),
        "SELECT typeof(Istilah) || ':' || hex(Istilah) || ' ' || "
        "typeof(IstilahDesc) || ':' || hex(IstilahDesc) FROM EngToMalay WHERE Id = ?",
        -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, id);
    QString row;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        row = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return row;
}

// The part of StoredBytes for one text value.
QString TextBytes(const QByteArray& utf8) {
    return "text:" + QString::fromLatin1(utf8.toHex().toUpper());
}

// frmMain on a file, active (so that its keys work), its controls found by name.
struct MainWindow {
    explicit MainWindow(const QString& path) {
        loaded = window.Load(path);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        list = window.findChild<windowing::ReportList*>("lstView");
        search = window.findChild<QLineEdit*>("txtSearch");
        word = window.findChild<QLineEdit*>("txtWord");
        meaning = window.findChild<QPlainTextEdit*>("txtMeaning");
        id = window.findChild<QLineEdit*>("gintIdItem");
        save = window.findChild<QToolButton*>("cmdSave");
        remove = window.findChild<QToolButton*>("cmdDelete");
        status = window.findChild<QLabel*>("StatusBar1Panel1");
        undo = window.findChild<QAction*>("mnuUndo");
        redo = window.findChild<QAction*>("mnuRedo");
        update = window.findChild<QAction*>("mnuUpdateWord");
    }
    QStringList Words() const { return Column(list, WordColumn); }
    // The highlighted row's word; empty when none is.
    QString Highlighted() const {
        const QModelIndex current = list->currentIndex();
        return current.isValid() ? list->model()->index(current.row(), WordColumn).data().toString()
                                 : QString();
    }
    void Click(const QString& listed) {
        const int row = static_cast<int>(Words().indexOf(listed));
        QVERIFY2(row >= 0, qPrintable(listed));
        test::ClickRow(list, row);
    }
    // The list agrees with the file: the same Ids with the same words, in listing order.
    bool ListsTheFile(const QString& path) const {
        QStringList ids;
        for (const auto& [id, listed] : test::ReferenceSearch(path, QString()))
            ids << QString("%1 %2").arg(id).arg(listed);
        QStringList shown;
        const QStringList listed = Words();
        const QStringList listedIds = ListedIds(list);
        for (qsizetype i = 0; i < listed.size(); ++i) shown << listedIds[i] + " " + listed[i];
        if (ids != shown) qWarning() << "file" << ids << "list" << shown;
        return ids == shown;
    }
    // Presses Undo ('U') and Redo ('R') in the Edit menu, in turn.
    void Press(const QString& keys) {
        for (QChar key : keys) (key == 'U' ? undo : redo)->trigger();
    }

    mainwindow::frmMain window;
    bool loaded = false;
    bool active = false;
    windowing::ReportList* list;
    QLineEdit* search;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QLineEdit* id;
    QToolButton* save;
    QToolButton* remove;
    QLabel* status;
    QAction* undo;
    QAction* redo;
    QAction* update;
};

// One change made as a user makes it, on alpha, beta and delta (Ids 1, 2, 3).
void Act(MainWindow& w, const QString& action, const QString& csv) {
    if (action == "save") {
        QTest::keyClicks(w.word, "cinta");
        QTest::keyClicks(w.meaning, "love");
        QTest::mouseClick(w.save, Qt::LeftButton);
    } else if (action == "delete") {
        w.Click("beta");
        QTest::mouseClick(w.remove, Qt::LeftButton);
    } else if (action == "update") {
        w.Click("beta");
        w.word->setText("betta");
        w.meaning->setPlainText("bb");
        w.update->trigger();
    } else if (action == "import") {
        test::WriteFile(csv, "Word,Meaning\r\ngamma,g\r\nepsilon,e\r\n");
        windowing::SetFileChooser([&](bool save) { return save ? QString() : csv; });
        AlertWatcher yes(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
        windowing::SetFileChooser({});
    }
}

// The system's temporary folder is `path` while this lives, as each system names it (TMPDIR;
// TMP and TEMP on Windows).
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path) {
        for (const char* name : kNames) {
            were_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                            : std::nullopt);
            qputenv(name, QFile::encodeName(QDir::toNativeSeparators(path)));
        }
    }
    ~TemporaryFolder() {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            were_[i] ? qputenv(kNames[i], *were_[i]) : qunsetenv(kNames[i]);
    }

private:
    static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
    std::vector<std::optional<QByteArray>> were_;
};

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(kTestLockWait); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void undoAndRedoEachChange_data();
    void undoAndRedoEachChange();
    void deletedWordComesBackExactly_data();
    void deletedWordComesBackExactly();
    void itemsGreyedWhileThereIsNothingToDo();
    void anotherProgramsChangeIsNeverOverwritten_data();
    void anotherProgramsChangeIsNeverOverwritten();
    void undoOfAnImportLeavesOtherWords();
    void manyRowsAtOnce();
    void largeImportWaitsOutOfMemory_data();
    void largeImportWaitsOutOfMemory();
    void updateWordChecksLikeSave_data();
    void updateWordChecksLikeSave();
    void keysOutsideTextBoxesOnly_data();
    void keysOutsideTextBoxesOnly();
    void updateWordKeyWorksWhileTyping_data();
    void updateWordKeyWorksWhileTyping();
    void nothingGoesIntoAFileThatTookTheDictionarysPlace_data();
    void nothingGoesIntoAFileThatTookTheDictionarysPlace();
    void importTellsTheIdOfEachWord_data();
    void importTellsTheIdOfEachWord();
    void updateWordKeepsWhatWasNotChanged_data();
    void updateWordKeepsWhatWasNotChanged();
    void updateWordOnlyOnAWordShown_data();
    void updateWordOnlyOnAWordShown();
    void takenIdComesBackUnderANewId_data();
    void takenIdComesBackUnderANewId();
};

// Each kind of change, then Undo and Redo in turn: the file's rows (Ids kept), the list, what
// the status bar says and the word highlighted and loaded.
void UndoTest::undoAndRedoEachChange_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("highlighted");  // and in the editor
    const QStringList withCinta = kBase + QStringList{"4 'cinta' 'love'"};
    const QStringList all4 = {"alpha", "beta", "cinta", "delta"};
    const QStringList all3 = {"alpha", "beta", "delta"};
    QTest::newRow("Save") << "save"
                          << "" << withCinta << all4 << "4 words"
                          << "";
    QTest::newRow("Save, Undo") << "save"
                                << "U" << kBase << all3 << "3 words \u2013 Undid: Save of 'cinta'"
                                << "";
    QTest::newRow("Save, Undo, Redo")
        << "save"
        << "UR" << withCinta << all4 << "4 words \u2013 Redid: Save of 'cinta'"
        << "cinta";
    QTest::newRow("Save, Undo, Redo, Undo")
        << "save"
        << "URU" << kBase << all3 << "3 words \u2013 Undid: Save of 'cinta'"
        << "";
    const QStringList withoutBeta = {"1 'alpha' 'a'", "3 'delta' 'd'"};
    QTest::newRow("Delete") << "delete"
                            << "" << withoutBeta << QStringList{"alpha", "delta"}
                            << "2 words \u2013 Deleted 'beta'"
                            << "";
    QTest::newRow("Delete, Undo") << "delete"
                                  << "U" << kBase << all3
                                  << "3 words \u2013 Undid: Delete of 'beta'"
                                  << "beta";
    QTest::newRow("Delete, Undo, Redo") << "delete"
                                        << "UR" << withoutBeta << QStringList{"alpha", "delta"}
                                        << "2 words \u2013 Redid: Delete of 'beta'"
                                        << "";
    const QStringList updated = {"1 'alpha' 'a'", "2 'betta' 'bb'", "3 'delta' 'd'"};
    const QStringList betta = {"alpha", "betta", "delta"};
    QTest::newRow("Update Word") << "update"
                                 << "" << updated << betta << "3 words \u2013 Updated 'beta'"
                                 << "betta";
    QTest::newRow("Update Word, Undo")
        << "update"
        << "U" << kBase << all3 << "3 words \u2013 Undid: Update of 'beta'"
        << "beta";
    QTest::newRow("Update Word, Undo, Redo")
        << "update"
        << "UR" << updated << betta << "3 words \u2013 Redid: Update of 'beta'"
        << "betta";
    const QStringList imported = kBase + QStringList{"4 'gamma' 'g'", "5 'epsilon' 'e'"};
    const QStringList all5 = {"alpha", "beta", "delta", "epsilon", "gamma"};
    QTest::newRow("Import") << "import"
                            << "" << imported << all5
                            << "5 words \u2013 2 words came in from words.csv"
                            << "";
    QTest::newRow("Import, Undo") << "import"
                                  << "U" << kBase << all3
                                  << "3 words \u2013 Undid: Import of 2 words from words.csv"
                                  << "";
    QTest::newRow("Import, Undo, Redo")
        << "import"
        << "UR" << imported << all5 << "5 words \u2013 Redid: Import of 2 words from words.csv"
        << "";
}

void UndoTest::undoAndRedoEachChange() {
    QFETCH(QString, action);
    QFETCH(QString, keys);
    QFETCH(QStringList, file);
    QFETCH(QStringList, listed);
    QFETCH(QString, status);
    QFETCH(QString, highlighted);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    QTemporaryDir dir;
    MainWindow w(dictionary.Path());
    Act(w, action, dir.filePath("words.csv"));  // answers the import's question itself
    AlertWatcher alerts;
    w.Press(keys);
    QCOMPARE(FileRows(dictionary.Path()), file);
    QCOMPARE(w.Words(), listed);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QCOMPARE(w.status->text(), status);
    QCOMPARE(w.Highlighted(), highlighted);
    QCOMPARE(w.word->text(), highlighted);
    QVERIFY(alerts.Texts().isEmpty());
    // Every change can be undone until the file is as it was, and made again in full.
    while (w.undo->isEnabled()) w.undo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), kBase);
    if (!keys.isEmpty() || action == "update") return;
    while (w.redo->isEnabled()) w.redo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), file);
}

// The word and meaning as another program stored them, blanks, line breaks, NULL and all.
void UndoTest::deletedWordComesBackExactly_data() {
    QTest::addColumn<QString>("values");
    QTest::newRow("blanks, CR LF, tab") << "('  gamma ', ' g' || char(13, 10) || char(9) || 'x  ')";
    QTest::newRow("no-break space, emoji") << "('gamma', 'a' || char(160) || char(128512))";
    QTest::newRow("NULL meaning") << "('gamma', NULL)";
    QTest::newRow("NULL word") << "(NULL, 'g')";
    QTest::newRow("empty meaning") << "('gamma', '')";
}

void UndoTest::deletedWordComesBackExactly() {
    QFETCH(QString, values);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    OtherConnection(dictionary.Path())
        .Exec(qPrintable("INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES " + values));
    const QStringList stored = FileRows(dictionary.Path());
    MainWindow w(dictionary.Path());
    const int row = static_cast<int>(ListedIds(w.list).indexOf("4"));
    QVERIFY(row >= 0);
    test::ClickRow(w.list, row);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(FileRows(dictionary.Path()), kBase);
    w.undo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), stored);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QCOMPARE(w.id->text(), QString("4"));
    w.redo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), kBase);
}

void UndoTest::itemsGreyedWhileThereIsNothingToDo() {
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    MainWindow w(dictionary.Path());
    auto state = [&] {
        return QString("%1%2%3").arg(w.undo->isEnabled() ? "U" : "-",
                                     w.redo->isEnabled() ? "R" : "-",
                                     w.update->isEnabled() ? "W" : "-");
    };
    QCOMPARE(state(), QString("---"));
    w.Click("beta");
    QCOMPARE(state(), QString("---"));  // the editor holds what was loaded
    QTest::keyClicks(w.meaning, "e");
    QCOMPARE(state(), QString("--W"));
    QTest::keyClick(w.meaning, Qt::Key_Backspace);
    QCOMPARE(state(), QString("---"));
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(state(), QString("U--"));
    QTest::keyClicks(w.word, "x");  // no entry in the editor: nothing to update
    QCOMPARE(state(), QString("U--"));
    w.word->clear();
    w.undo->trigger();
    QCOMPARE(state(), QString("-R-"));
    // A new change: what was undone cannot be redone any more.
    w.Click("alpha");
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(state(), QString("U--"));
    w.undo->trigger();
    w.undo->trigger();  // nothing more to undo: the undone Delete of beta went with the redo
    QCOMPARE(FileRows(dictionary.Path()), kBase);
    QCOMPARE(state(), QString("-R-"));
}

// Another program changed what Tivor's step would change back, or took its Id: the step
// writes nothing, says so in an Alert, and is dropped.
void UndoTest::anotherProgramsChangeIsNeverOverwritten_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("before");  // Undo and Redo pressed before the change
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refused");  // the key that is refused
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("alert");
    const QString list = " The list now shows the words as the file holds them.\n\n";
    QTest::newRow("saved word's meaning changed")
        << "save"
        << ""
        << "UPDATE EngToMalay SET IstilahDesc = 'cinta' WHERE Id = 4"
        << "U" << kBase + QStringList{"4 'cinta' 'cinta'"}
        << "Another program has changed or removed \"cinta\", so the Save of 'cinta' was not "
           "undone." +
               list + "It is no longer offered to undo.";
    QTest::newRow("saved word removed")
        << "save"
        << ""
        << "DELETE FROM EngToMalay WHERE Id = 4"
        << "U" << kBase
        << "Another program has changed or removed \"cinta\", so the Save of 'cinta' was not "
           "undone." +
               list + "It is no longer offered to undo.";
    QTest::newRow("deleted word's Id taken")
        << "delete"
        << ""
        << "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (2, 'theirs', 't')"
        << "U" << QStringList{"1 'alpha' 'a'", "2 'theirs' 't'", "3 'delta' 'd'"}
        << "Another program has given the Id of \"beta\" to a word of its own, so the Delete of "
           "'beta' was not undone." +
               list + "Bring 'beta' back under a new Id? If not, it is no longer offered to undo.";
    QTest::newRow("updated word changed again")
        << "update"
        << ""
        << "UPDATE EngToMalay SET Istilah = 'BETTA' WHERE Id = 2"
        << "U" << QStringList{"1 'alpha' 'a'", "2 'BETTA' 'bb'", "3 'delta' 'd'"}
        << "Another program has changed or removed \"betta\", so the Update of 'beta' was not "
           "undone." +
               list + "It is no longer offered to undo.";
    QTest::newRow("one imported word changed")
        << "import"
        << ""
        << "UPDATE EngToMalay SET IstilahDesc = 'mine' WHERE Id = 5"
        << "U" << kBase + QStringList{"4 'gamma' 'g'", "5 'epsilon' 'mine'"}
        << "Another program has changed or removed \"epsilon\", so the Import of 2 words from "
           "words.csv was not undone." +
               list + "It is no longer offered to undo.";
    QTest::newRow("word put back by Undo changed, then Redo")
        << "delete"
        << "U"
        << "UPDATE EngToMalay SET IstilahDesc = 'theirs' WHERE Id = 2"
        << "R" << QStringList{"1 'alpha' 'a'", "2 'beta' 'theirs'", "3 'delta' 'd'"}
        << "Another program has changed or removed \"beta\", so the Delete of 'beta' was not "
           "redone." +
               list + "It is no longer offered to redo.";
}

void UndoTest::anotherProgramsChangeIsNeverOverwritten() {
    QFETCH(QString, action);
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, refused);
    QFETCH(QStringList, file);
    QFETCH(QString, alert);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    QTemporaryDir dir;
    MainWindow w(dictionary.Path());
    Act(w, action, dir.filePath("words.csv"));
    w.Press(before);
    OtherConnection(dictionary.Path()).Exec(qPrintable(change));
    AlertWatcher alerts(QMessageBox::No);  // not under a new Id either, where that is asked
    w.Press(refused);
    QCOMPARE(alerts.Texts(), QStringList{alert});
    QCOMPARE(alerts.AllSeen()[0].title, QString("Alert"));
    QCOMPARE(FileRows(dictionary.Path()), file);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QVERIFY(!w.undo->isEnabled());
    QVERIFY(!w.redo->isEnabled());
}

// Another program's words that came in after an import stay when the import is undone.
void UndoTest::undoOfAnImportLeavesOtherWords() {
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    QTemporaryDir dir;
    MainWindow w(dictionary.Path());
    Act(w, "import", dir.filePath("words.csv"));
    OtherConnection(dictionary.Path()).Insert("theirs", "t");
    w.undo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), kBase + QStringList{"6 'theirs' 't'"});
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    w.redo->trigger();
    QCOMPARE(FileRows(dictionary.Path()),
             kBase + QStringList({"4 'gamma' 'g'", "5 'epsilon' 'e'", "6 'theirs' 't'"}));
    QVERIFY(w.ListsTheFile(dictionary.Path()));
}

// An import of more words than the words in memory take one by one: they are read again.
void UndoTest::manyRowsAtOnce() {
    std::vector<test::Word> words;
    for (int i = 0; i < 500; ++i) words.push_back({QString("kata %1").arg(i), "m"});
    DictionaryFile dictionary(words);
    QTemporaryDir dir;
    QByteArray csv = "Word,Meaning\r\n";
    for (int i = 0; i < 300; ++i) csv += QString("baru %1,n\r\n").arg(299 - i).toUtf8();
    const QString path = dir.filePath("many.csv");
    test::WriteFile(path, csv);
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(dictionary.Path());
    {
        AlertWatcher yes(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
    }
    windowing::SetFileChooser({});
    const QStringList imported = FileRows(dictionary.Path());
    QCOMPARE(imported.size(), 800);
    QCOMPARE(imported[500], QString("501 'baru 299' 'n'"));
    w.undo->trigger();
    QCOMPARE(OtherConnection(dictionary.Path()).Count(), 500);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    w.redo->trigger();
    QCOMPARE(FileRows(dictionary.Path()), imported);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QCOMPARE(w.status->text(),
             QString("800 words \u2013 Redid: Import of 300 words from many.csv"));
}

// An import of many megabytes waits for Undo and Redo in a temporary file, not in memory: it
// comes back from there exactly, and a file that no longer holds what was written is refused.
void UndoTest::largeImportWaitsOutOfMemory_data() {
    QTest::addColumn<QString>("temporaryFile");  // what another hand does to it
    QTest::newRow("left alone") << "kept";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("a byte changed") << "changed";
}

void UndoTest::largeImportWaitsOutOfMemory() {
    QFETCH(QString, temporaryFile);
    QTemporaryDir temporary;
    const TemporaryFolder folder(temporary.path());
    QCOMPARE(QDir(QDir::tempPath()), QDir(temporary.path()));
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    QTemporaryDir dir;
    QByteArray csv = "Word,Meaning\r\n";
    for (int i = 0; i < 30000; ++i)
        csv += "besar " + QByteArray::number(i) + ",\"" + QByteArray(300, char('a' + i % 26)) +
               "\r\n\"\r\n";
    const QString path = dir.filePath("large.csv");
    test::WriteFile(path, csv);
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    MainWindow w(dictionary.Path());
    {
        AlertWatcher yes(QMessageBox::YesToAll);
        w.window.findChild<QAction*>("mnuImport")->trigger();
    }
    windowing::SetFileChooser({});
    const QStringList imported = FileRows(dictionary.Path());
    QCOMPARE(imported.size(), 30003);
    const QStringList waiting = QDir(temporary.path()).entryList({"tivor-undo-*"}, QDir::Files);
    QCOMPARE(waiting.size(), 1);
    const QString held = temporary.filePath(waiting[0]);
    QFile file(held);
    if (temporaryFile == "cut") {
        QVERIFY(file.resize(file.size() - 1));
    } else if (temporaryFile == "changed") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2));
        const char byte = file.peek(1).at(0);
        QVERIFY(file.putChar(char(byte ^ 1)));
        file.close();
    }
    AlertWatcher alerts;
    w.undo->trigger();
    if (temporaryFile == "kept") {
        QCOMPARE(alerts.Texts(), QStringList());
        QCOMPARE(FileRows(dictionary.Path()), kBase);
        w.redo->trigger();
        QCOMPARE(FileRows(dictionary.Path()), imported);
        QVERIFY(w.ListsTheFile(dictionary.Path()));
        // A new change drops what could be redone, and its file goes with it.
        w.undo->trigger();
        Act(w, "save", {});
        QVERIFY(!QFile::exists(held));
    } else {
        QCOMPARE(alerts.Texts().size(), 1);
        QVERIFY2(alerts.Texts()[0].startsWith("The Import of 30,000 words from large.csv was not "
                                              "undone: nothing was changed. The rows it needs "
                                              "were kept in the temporary file"),
                 qPrintable(alerts.Texts()[0]));
        QVERIFY(alerts.Texts()[0].endsWith("It is no longer offered to undo."));
        QCOMPARE(FileRows(dictionary.Path()), imported);
        QVERIFY(!w.undo->isEnabled());
    }
}

void UndoTest::updateWordChecksLikeSave_data() {
    QTest::addColumn<QString>("click");  // the word clicked first, if any
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("change");  // another program's, before Update Word
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QStringList>("file");
    // With no entry in the editor, Update Word is greyed out: the key does nothing.
    QTest::newRow("no word clicked") << ""
                                     << "beta"
                                     << "bb"
                                     << ""
                                     << "" << kBase;
    QTest::newRow("no word") << "beta"
                             << ""
                             << "bb"
                             << ""
                             << "Enter the word. " << kBase;
    QTest::newRow("no word, no meaning") << "beta"
                                         << ""
                                         << ""
                                         << ""
                                         << "Enter the word. " << kBase;
    QTest::newRow("no meaning") << "beta"
                                << "beta"
                                << ""
                                << ""
                                << "Enter the meaning of word." << kBase;
    QTest::newRow("changed since it was loaded")
        << "beta"
        << "betta"
        << "bb"
        << "UPDATE EngToMalay SET IstilahDesc = 'B' WHERE Id = 2"
        << "Another program has changed or removed \"beta\", so nothing was updated. The list "
           "now shows the words as the file holds them."
        << QStringList{"1 'alpha' 'a'", "2 'beta' 'B'", "3 'delta' 'd'"};
    QTest::newRow("removed since it was loaded")
        << "beta"
        << "betta"
        << "bb"
        << "DELETE FROM EngToMalay WHERE Id = 2"
        << "Another program has changed or removed \"beta\", so nothing was updated. The list "
           "now shows the words as the file holds them."
        << QStringList{"1 'alpha' 'a'", "3 'delta' 'd'"};
    QTest::newRow("spaces kept as typed")
        << "beta"
        << " betta "
        << "b\nb"
        << ""
        << "" << QStringList{"1 'alpha' 'a'", "2 ' betta ' 'b\nb'", "3 'delta' 'd'"};
}

void UndoTest::updateWordChecksLikeSave() {
    QFETCH(QString, click);
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    QFETCH(QString, change);
    QFETCH(QString, alert);
    QFETCH(QStringList, file);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    MainWindow w(dictionary.Path());
    if (!click.isEmpty()) w.Click(click);
    w.word->setText(word);
    w.meaning->setPlainText(meaning);
    if (!change.isEmpty()) OtherConnection(dictionary.Path()).Exec(qPrintable(change));
    AlertWatcher alerts;
    w.update->trigger();
    QCOMPARE(alerts.Texts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(FileRows(dictionary.Path()), file);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    if (click.isEmpty()) QVERIFY(!w.update->isEnabled());
    if (alert.isEmpty() && !click.isEmpty()) {
        QCOMPARE(w.id->text(), QString("2"));  // the same entry, still highlighted
        QCOMPARE(w.Highlighted(), QString("betta"));
        QCOMPARE(w.word->text(), QString("betta"));  // as listed
        QCOMPARE(w.meaning->toPlainText(), QString("b\nb"));
    } else {
        QCOMPARE(w.word->text(), word);  // the editor keeps what was typed
        QCOMPARE(w.meaning->toPlainText(), meaning);
        QCOMPARE(w.undo->isEnabled(), false);
    }
}

// Ctrl+Z undoes Tivor's last change, and Ctrl+Y and Ctrl+Shift+Z redo it, only while the focus
// is outside the text boxes: there they are the box's own.
void UndoTest::keysOutsideTextBoxesOnly_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("before");  // pressed in the menu first
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("beta");  // in the file afterwards
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Z in the list") << "lstView"
                                        << "" << int(Qt::Key_Z) << ctrl << true;
    QTest::newRow("Ctrl+Z on a button") << "cmdNew"
                                        << "" << int(Qt::Key_Z) << ctrl << true;
    QTest::newRow("Ctrl+Z in the word") << "txtWord"
                                        << "" << int(Qt::Key_Z) << ctrl << false;
    QTest::newRow("Ctrl+Z in the meaning") << "txtMeaning"
                                           << "" << int(Qt::Key_Z) << ctrl << false;
    QTest::newRow("Ctrl+Z in the search box") << "txtSearch"
                                              << "" << int(Qt::Key_Z) << ctrl << false;
    QTest::newRow("Ctrl+Y in the list") << "lstView"
                                        << "U" << int(Qt::Key_Y) << ctrl << false;
    QTest::newRow("Ctrl+Shift+Z in the list") << "lstView"
                                              << "U" << int(Qt::Key_Z) << ctrlShift << false;
    QTest::newRow("Ctrl+Y in the word") << "txtWord"
                                        << "U" << int(Qt::Key_Y) << ctrl << true;
    QTest::newRow("Ctrl+Shift+Z in the meaning") << "txtMeaning"
                                                 << "U" << int(Qt::Key_Z) << ctrlShift << true;
}

void UndoTest::keysOutsideTextBoxesOnly() {
    QFETCH(QString, focus);
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, beta);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    MainWindow w(dictionary.Path());
    QVERIFY(w.active);
    Act(w, "delete", QString());
    w.Press(before);
    auto* target = w.window.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    if (qobject_cast<QLineEdit*>(target) || qobject_cast<QPlainTextEdit*>(target))
        QTest::keyClicks(target, "xy");
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(OtherConnection(dictionary.Path()).Words().contains("beta"), beta);
}

void UndoTest::updateWordKeyWorksWhileTyping_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("word, Ctrl+Return") << "txtWord" << int(Qt::Key_Return);
    QTest::newRow("meaning, Ctrl+Return") << "txtMeaning" << int(Qt::Key_Return);
    QTest::newRow("meaning, Ctrl+Enter") << "txtMeaning" << int(Qt::Key_Enter);
    QTest::newRow("search box") << "txtSearch" << int(Qt::Key_Return);
    QTest::newRow("list") << "lstView" << int(Qt::Key_Return);
}

void UndoTest::updateWordKeyWorksWhileTyping() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    MainWindow w(dictionary.Path());
    QVERIFY(w.active);
    w.Click("beta");
    w.meaning->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.meaning, "x");
    auto* target = w.window.findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(FileRows(dictionary.Path()),
             QStringList({"1 'alpha' 'a'", "2 'beta' 'bx'", "3 'delta' 'd'"}));
    QCOMPARE(w.meaning->toPlainText(), QString("bx"));                 // no line break typed
    QCOMPARE(w.update->shortcut().toString(), QString("Ctrl+Enter"));  // as the key is labelled
}

// The changes were made to the file that was there: none is undone into another file put in
// its place, whether a key or the Undo itself finds it, and Undo starts afresh.
void UndoTest::nothingGoesIntoAFileThatTookTheDictionarysPlace_data() {
    QTest::addColumn<bool>("keyFirst");
    QTest::newRow("found by Undo") << false;
    QTest::newRow("found at a key before") << true;
}

void UndoTest::nothingGoesIntoAFileThatTookTheDictionarysPlace() {
#ifdef Q_OS_WIN
    QSKIP("Windows lets no program replace a file that another has open");
#endif
    QFETCH(bool, keyFirst);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    DictionaryFile replacement({{"kata", "word"}, {"dua", "two"}});
    MainWindow w(dictionary.Path());
    Act(w, "delete", QString());
    Act(w, "save", QString());
    const QStringList theirs = FileRows(replacement.Path());
    QVERIFY(test::ReplaceFile(replacement.Path(), dictionary.Path()));
    if (keyFirst) {
        QTest::keyClicks(w.search, "a");
        QTest::keyClick(w.search, Qt::Key_Backspace);
    }
    AlertWatcher alerts;
    w.undo->trigger();
    QCOMPARE(alerts.Texts().size(), 1);
    QVERIFY2(alerts.Texts()[0].startsWith("Another file has taken the place of"),
             qPrintable(alerts.Texts()[0]));
    QCOMPARE(FileRows(dictionary.Path()), theirs);
    QVERIFY(!w.undo->isEnabled());
    QVERIFY(!w.redo->isEnabled());
    QCOMPARE(w.Words(), QStringList({"dua", "kata"}));
}

// The store's side of an import's Undo: each word's Id, across the statements an import is
// cut into, past an Id another program left unused, and in a file whose own trigger adds a
// row for each of ours.
void UndoTest::importTellsTheIdOfEachWord_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<qint64>("step");  // between the Ids of two words added
    QTest::newRow("plain file") << "" << qint64(1);
    QTest::newRow("trigger adding rows")
        << "CREATE TRIGGER echo AFTER INSERT ON EngToMalay WHEN NEW.IstilahDesc <> 'echo' "
           "BEGIN INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (NEW.Istilah, 'echo'); END"
        << qint64(2);
}

void UndoTest::importTellsTheIdOfEachWord() {
    QFETCH(QString, rules);
    QFETCH(qint64, step);
    DictionaryFile dictionary({{"alpha", "a"}});
    {
        OtherConnection other(dictionary.Path());
        other.Insert("gone", "g");
        other.Exec("DELETE FROM EngToMalay WHERE Istilah = 'gone'");
        if (!rules.isEmpty()) other.Exec(qPrintable(rules));
    }
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(dictionary.Path(), &e);
    QVERIFY(dict);
    std::vector<store::NewEntry> entries;
    for (int i = 0; i < 600; ++i)
        entries.push_back({QString("w%1").arg(599 - i).toUtf8(), QByteArray::number(i)});
    bool cancelled = false;
    std::vector<qint64> ids;
    QVERIFY(!test::ImportAsTheWindowDoes(*dict, entries, {}, &cancelled, &ids));
    QCOMPARE(ids.size(), entries.size());
    OtherConnection other(dictionary.Path());
    QStringList told, stored;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        QCOMPARE(ids[i], 3 + qint64(i) * step);
        told << QString::fromUtf8(entries[i].word + ' ' + entries[i].meaning);
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(),
                       "SELECT Istilah || ' ' || IstilahDesc FROM EngToMalay WHERE Id = ?", -1,
                       &stmt, nullptr);
    for (qint64 id : ids) {
        sqlite3_bind_int64(stmt, 1, id);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            stored << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    QCOMPARE(stored, told);
    // Cancelled: nothing added, no Id told.
    const int count = other.Count();
    QVERIFY(!test::ImportAsTheWindowDoes(
        *dict, entries, [](std::size_t done) { return done < 256; }, &cancelled, &ids));
    QVERIFY(cancelled);
    QVERIFY(ids.empty());
    QCOMPARE(other.Count(), count);
}

// Each way of changing an entry another program stored with odd bytes: what the user did not
// change is written back byte for byte, type and all, by Update Word, Undo and Redo alike.
void UndoTest::updateWordKeepsWhatWasNotChanged_data() {
    QTest::addColumn<QString>("values");   // the row another program stored, as SQL
    QTest::addColumn<QString>("changed");  // "word", "meaning", "both" or "none"
    const QList<std::pair<const char*, const char*>> stored = {
        {"CR LF, trailing blanks", "('gamma', 'b' || char(13, 10) || 'c  ')"},
        {"surrounding spaces", "('  gamma  ', '  beta  ')"},
        {"tab, lone CR, no-break space",
         "('ga' || char(9) || 'mma ', 'x' || char(13) || 'y' || char(160, 32))"},
        {"bytes that are no UTF-8", "(CAST(X'67616D6D61FF' AS TEXT), CAST(X'62C3' AS TEXT))"},
        {"a blob", "(X'67616D6D61', 'm' || char(13, 10))"},
        {"NULL meaning", "('gamma', NULL)"},
    };
    for (const auto& [name, values] : stored)
        for (const char* changed : {"word", "meaning", "both", "none"})
            QTest::addRow("%s, %s changed", name, changed) << values << changed;
    // The word typed again with the blanks that the box does not show: nothing to write.
    QTest::newRow("surrounding spaces, word typed as stored") << "('  gamma  ', '  beta  ')"
                                                              << "as stored";
}

void UndoTest::updateWordKeepsWhatWasNotChanged() {
    QFETCH(QString, values);
    QFETCH(QString, changed);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    OtherConnection(dictionary.Path())
        .Exec(qPrintable("INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (4, " +
                         values.mid(1)));
    const QString stored = StoredBytes(dictionary.Path(), 4);
    QVERIFY(!stored.isEmpty());
    MainWindow w(dictionary.Path());
    QVERIFY(w.active);
    const int row = static_cast<int>(ListedIds(w.list).indexOf("4"));
    QVERIFY(row >= 0);
    test::ClickRow(w.list, row);
    const QString shownMeaning = w.meaning->toPlainText();
    const bool word = changed == "word" || changed == "both";
    const bool meaning = changed == "meaning" || changed == "both";
    if (word || changed == "as stored") {
        w.word->selectAll();
        QTest::keyClicks(w.word, word ? "kata" : "  gamma  ");
    }
    w.meaning->setFocus();
    if (meaning) {
        w.meaning->selectAll();
        QTest::keyClicks(w.meaning, "arti");
    } else {
        // Typed and taken back: the box holds what it showed.
        w.meaning->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.meaning, "x");
        QTest::keyClick(w.meaning, Qt::Key_Backspace);
    }
    QCOMPARE(w.update->isEnabled(), changed != "none");
    AlertWatcher alerts;
    QTest::keyClick(w.meaning, Qt::Key_Return, Qt::ControlModifier);  // Update Word
    const QStringList storedValues = stored.split(' ');
    const QString updated = (word ? TextBytes("kata") : storedValues[0]) + ' ' +
                            (meaning ? TextBytes("arti") : storedValues[1]);
    QCOMPARE(StoredBytes(dictionary.Path(), 4), updated);
    QCOMPARE(alerts.Texts(), QStringList());
    QVERIFY(!w.update->isEnabled());  // the editor holds the entry as the file has it now
    if (!word && !meaning) {
        QVERIFY(!w.undo->isEnabled());  // nothing was written, so nothing to undo
        QVERIFY2(!w.status->text().contains("Updated"), qPrintable(w.status->text()));
        if (changed == "as stored")
            QVERIFY2(w.status->text().endsWith("Nothing to update: 'gamma' is stored so already"),
                     qPrintable(w.status->text()));
        QCOMPARE(w.meaning->toPlainText(), shownMeaning);  // and no line break typed
        return;
    }
    QVERIFY2(w.status->text().contains(" \u2013 Updated '"), qPrintable(w.status->text()));
    // Tivor reads every value as text: a value the user changed comes back with its bytes,
    // as text; one left alone was never written.
    const QString restored =
        (word ? QString(storedValues[0]).replace("blob:", "text:") : storedValues[0]) + ' ' +
        (meaning ? QString(storedValues[1]).replace("blob:", "text:") : storedValues[1]);
    w.undo->trigger();
    QCOMPARE(StoredBytes(dictionary.Path(), 4), restored);
    w.redo->trigger();
    QCOMPARE(StoredBytes(dictionary.Path(), 4), updated);
    w.undo->trigger();
    QCOMPARE(StoredBytes(dictionary.Path(), 4), restored);
    QCOMPARE(alerts.Texts(), QStringList());
    QCOMPARE(OtherConnection(dictionary.Path()).Count(), 4);
}

// Update Word acts on the entry the editor shows. After Add or Save it shows none, and the
// word clicked before is left alone; a row chosen again can be updated.
void UndoTest::updateWordOnlyOnAWordShown_data() {
    QTest::addColumn<bool>("save");  // Save pressed after Add, then a word typed again
    QTest::newRow("after Add") << false;
    QTest::newRow("after Add and Save") << true;
}

void UndoTest::updateWordOnlyOnAWordShown() {
    QFETCH(bool, save);
    DictionaryFile dictionary({{"glasshouse", "a house of glass"}, {"beer", "a drink"}});
    const QStringList before = FileRows(dictionary.Path());
    MainWindow w(dictionary.Path());
    QVERIFY(w.active);
    QTest::keyClicks(w.search, "glasshouse");
    w.Click("glasshouse");
    QTest::mouseClick(w.window.findChild<QToolButton*>("cmdNew"), Qt::LeftButton);
    QVERIFY(!w.update->isEnabled());
    QStringList file = before;
    if (save) {
        QTest::keyClicks(w.word, "saved");
        QTest::keyClicks(w.meaning, "kept");
        QTest::mouseClick(w.save, Qt::LeftButton);
        file << "3 'saved' 'kept'";
        QCOMPARE(FileRows(dictionary.Path()), file);
    }
    QTest::keyClicks(w.word, "brandnewword");
    QTest::keyClicks(w.meaning, "fresh");
    QVERIFY(!w.update->isEnabled());
    AlertWatcher alerts;
    QTest::keyClick(w.meaning, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(FileRows(dictionary.Path()), file);
    QCOMPARE(alerts.Texts(), QStringList());
    QCOMPARE(w.word->text(), QString("brandnewword"));  // the editor keeps what was typed
    QCOMPARE(w.meaning->toPlainText(), QString("fresh"));
    QVERIFY(!w.status->text().contains("Updated"));
    // Chosen again, the word can be updated.
    w.Click("glasshouse");
    w.meaning->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.meaning, "!");
    QVERIFY(w.update->isEnabled());
    QTest::keyClick(w.meaning, Qt::Key_Return, Qt::ControlModifier);
    file[0] = "1 'glasshouse' 'a house of glass!'";
    QCOMPARE(FileRows(dictionary.Path()), file);
    QVERIFY2(w.status->text().endsWith("Updated 'glasshouse'"), qPrintable(w.status->text()));
}

// Another program gave the Id of a word Tivor took out to one of its own: the Undo (or the
// Redo of a Save) asks whether the word comes back under a new Id. Yes brings it back with
// its bytes and every older step follows it there; No leaves it out, as before.
void UndoTest::takenIdComesBackUnderANewId_data() {
    QTest::addColumn<QString>("made");  // the changes made first, then the keys pressed
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("takenBy");  // another program's insert
    QTest::addColumn<QString>("refused");  // the key that meets the taken Id
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("then");  // keys pressed after it
    QTest::addColumn<QStringList>("fileThen");
    const QString theirs2 =
        "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (2, 'theirs', 't')";
    const QString theirs4 =
        "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (4, 'theirs', 't')";
    const QString list = " The list now shows the words as the file holds them.\n\n";
    const QString deleteOfBeta =
        "Another program has given the Id of \"beta\" to a word of its own, so the Delete of "
        "'beta' was not undone." +
        list + "Bring 'beta' back under a new Id? If not, it is no longer offered to undo.";
    const QStringList withTheirs = {"1 'alpha' 'a'", "2 'theirs' 't'", "3 'delta' 'd'"};
    QTest::newRow("Delete, Undo: Yes") << "delete"
                                       << "" << theirs2 << "U" << int(QMessageBox::Yes)
                                       << deleteOfBeta << withTheirs + QStringList{"4 'beta' 'b'"}
                                       << "4 words \u2013 Undid: Delete of 'beta', under a new Id"
                                       << "R" << withTheirs;
    QTest::newRow("Delete, Undo: No")
        << "delete"
        << "" << theirs2 << "U" << int(QMessageBox::No) << deleteOfBeta << withTheirs << "3 words"
        << "" << withTheirs;
    // The Update made before the Delete is undone on the word where it is now.
    QTest::newRow("Update, Delete, Undo: Yes, Undo")
        << "update,delete"
        << "" << theirs2 << "U" << int(QMessageBox::Yes)
        << "Another program has given the Id of \"betta\" to a word of its own, so the Delete "
           "of 'betta' was not undone." +
               list + "Bring 'betta' back under a new Id? If not, it is no longer offered to undo."
        << withTheirs + QStringList{"4 'betta' 'bb'"}
        << "4 words \u2013 Undid: Delete of 'betta', under a new Id"
        << "U" << withTheirs + QStringList{"4 'beta' 'b'"};
    QTest::newRow("Save, Undo, Redo: Yes")
        << "save"
        << "U" << theirs4 << "R" << int(QMessageBox::Yes)
        << "Another program has given the Id of \"cinta\" to a word of its own, so the Save of "
           "'cinta' was not redone." +
               list + "Bring 'cinta' back under a new Id? If not, it is no longer offered to redo."
        << kBase + QStringList{"4 'theirs' 't'", "5 'cinta' 'love'"}
        << "5 words \u2013 Redid: Save of 'cinta', under a new Id"
        << "U" << kBase + QStringList{"4 'theirs' 't'"};
}

void UndoTest::takenIdComesBackUnderANewId() {
    QFETCH(QString, made);
    QFETCH(QString, keys);
    QFETCH(QString, takenBy);
    QFETCH(QString, refused);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, file);
    QFETCH(QString, status);
    QFETCH(QString, then);
    QFETCH(QStringList, fileThen);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    MainWindow w(dictionary.Path());
    QVERIFY(w.active);
    for (const QString& action : made.split(',')) {
        if (action == "delete" && made.contains("update"))
            QTest::mouseClick(w.remove, Qt::LeftButton);  // the updated word, still shown
        else
            Act(w, action, QString());
    }
    w.Press(keys);
    OtherConnection(dictionary.Path()).Exec(qPrintable(takenBy));
    AlertWatcher alerts{QMessageBox::StandardButton(answer)};
    w.Press(refused);
    QCOMPARE(alerts.Texts(), QStringList{question});
    QCOMPARE(alerts.AllSeen()[0].title, QString("Alert"));
    QCOMPARE(alerts.AllSeen()[0].icon, QMessageBox::Warning);
    QCOMPARE(FileRows(dictionary.Path()), file);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QCOMPARE(w.status->text(), status);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(w.word->text(), file.last().section('\'', 1, 1));  // shown, as Undo shows it
        QCOMPARE(w.id->text(), file.last().section(' ', 0, 0));
    } else {
        QVERIFY(!w.undo->isEnabled() && !w.redo->isEnabled());  // let go, as said
    }
    w.Press(then);
    QCOMPARE(FileRows(dictionary.Path()), fileThen);
    QVERIFY(w.ListsTheFile(dictionary.Path()));
    QCOMPARE(alerts.Texts().size(), 1);
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
