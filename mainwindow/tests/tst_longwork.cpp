// SPDX-License-Identifier: MIT
// The file changes while the window's long work runs on it (an import, an export, the undo of
// a large import): the real main window on a real dictionary file, another program acting on
// the file while the work's dialog is up. The file at the path then holds exactly what the
// other program put there, or our whole change; never a mix, and the window never says that
// words came in that are in no file.
#include "Connection.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "Transfer.h"
#include "frmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>
#include <utility>

using namespace tivor;
using test::AlertWatcher;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

// Long enough for the work's commit to wait out the other program's read lock in every
// case that does not keep it; short enough that a lock kept to the end fails soon.
constexpr int kTestLockWait = 1500;
// The rows of the import that is undone: more than the window changes on its own thread.
constexpr int kUndoneRows = 6000;

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of the file in Id order: "2 beta b".
QStringList FileRows(const QString& path) {
    if (!QFile::exists(path)) return {"<no file>"};
    OtherConnection other(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(),
                       "SELECT Id || ' ' || Istilah || ' ' || IstilahDesc FROM EngToMalay "
                       "ORDER BY Id",
                       -1, &stmt, nullptr);
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rows;
}

// Once a progress dialog whose label begins with `label` is up, runs `act` once; then, a
// moment later, `after`. The other program's part, played while the window's work runs.
class WhileShown : public QObject {
public:
    WhileShown(QString label, std::function<void()> act, std::function<void()> after)
        : label_(std::move(label)), act_(std::move(act)), after_(std::move(after)) {
        connect(&look_, &QTimer::timeout, this, [this] { Look(); });
        look_.start(2);
    }
    bool Acted() const { return acted_; }
    bool Done() const { return done_; }

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || !dialog->isVisible() || !dialog->labelText().startsWith(label_))
                continue;
            look_.stop();
            acted_ = true;
            // The work has reached its commit by then, which waits for our read lock.
            QTest::qSleep(30);
            act_();
            QTimer::singleShot(50, this, [this] {
                after_();
                done_ = true;
            });
            return;
        }
    }
    QString label_;
    std::function<void()> act_;
    std::function<void()> after_;
    QTimer look_;
    bool acted_ = false;
    bool done_ = false;
};

struct MainWindow {
    explicit MainWindow(const QString& path) {
        loaded = window.Load(path);
        window.show();
        status = window.findChild<QLabel*>("StatusBar1Panel1");
    }
    void Import(const QString& csv) {
        windowing::SetFileChooser([csv](bool save) { return save ? QString() : csv; });
        window.findChild<QAction*>("mnuImport")->trigger();
        windowing::SetFileChooser({});
    }
    void Export(const QString& out) {
        windowing::SetFileChooser([out](bool save) { return save ? out : QString(); });
        window.findChild<QAction*>("mnuExport")->trigger();
        windowing::SetFileChooser({});
    }
    mainwindow::frmMain window;
    bool loaded = false;
    QLabel* status = nullptr;
};

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(kTestLockWait); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void fileChangesWhileWorkRuns_data();
    void fileChangesWhileWorkRuns();
    void cancelSaysWhatItDid_data();
    void cancelSaysWhatItDid();
    void undoNoteOutlastsTheMeaningsRead();
    void exportOfAFileRewrittenMidwayWritesNothing();
};

void LongWorkTest::fileChangesWhileWorkRuns_data() {
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("change");
    for (const char* work : {"import", "export", "undo"})
        for (const char* change :
             {"none", "renamed over", "rewritten in place", "removed", "locked"})
            QTest::addRow("%s, %s", work, change) << work << change;
}

void LongWorkTest::fileChangesWhileWorkRuns() {
    QFETCH(QString, work);
    QFETCH(QString, change);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    DictionaryFile theirs({{"theirs", "t"}, {"zeta", "z"}});
    const QString path = dictionary.Path();
    const QStringList theirRows = FileRows(theirs.Path());
    QTemporaryDir dir;
    const QString csv = dir.filePath("words.csv");
    const QString out = dir.filePath("out.csv");
    MainWindow w(path);
    QVERIFY(w.loaded);
    if (work == "undo") {
        QByteArray many = "Word,Meaning\r\n";
        for (int i = 0; i < kUndoneRows; ++i) many += QString("baru %1,n\r\n").arg(i).toUtf8();
        test::WriteFile(csv, many);
        AlertWatcher yes(QMessageBox::YesToAll);
        w.Import(csv);
        QCOMPARE(FileRows(path).size(), 3 + kUndoneRows);
    } else {
        test::WriteFile(csv, "Word,Meaning\r\ngamma,g\r\nepsilon,e\r\n");
    }
    const QStringList before = FileRows(path);

    // The other program: a read lock that the work's commit waits for, and then its change.
    OtherConnection reader(path);
    reader.Exec("BEGIN");
    reader.Exec("SELECT count(*) FROM EngToMalay");
    const QString label = work == "import" ? "Adding the words"
                          : work == "undo" ? "Undoing the import"
                                           : "Writing";
    bool keepLock = change == "locked";
    WhileShown other(
        label,
        [&] {
            if (change == "renamed over") {
                QVERIFY(QFile::copy(theirs.Path(), path + ".new"));
                QVERIFY(test::ReplaceFile(path + ".new", path));
            } else if (change == "rewritten in place") {
                test::WriteFile(path, Bytes(theirs.Path()));
            } else if (change == "removed") {
                QVERIFY(QFile::remove(path));
            }
        },
        [&] {
            if (!keepLock) reader.Exec("ROLLBACK");
        });
    // The import's question answered as a user does, and the Alerts after it read.
    AlertWatcher alerts({QMessageBox::YesToAll, QMessageBox::Ok});
    if (work == "import") w.Import(csv);
    if (work == "export") w.Export(out);
    if (work == "undo") w.window.findChild<QAction*>("mnuUndo")->trigger();
    QTRY_VERIFY(other.Acted() || !alerts.Texts().isEmpty() || QFile::exists(out));
    if (other.Acted()) QTRY_VERIFY(other.Done());  // the other program's lock is let go
    if (keepLock) reader.Exec("ROLLBACK");

    // The file at the path: the other program's, or ours with the whole change.
    const QStringList now = FileRows(path);
    QVERIFY(!QFile::exists(path + "-journal"));
    const bool ours = change == "none" || change == "locked";
    QStringList expected = ours                  ? before
                           : change == "removed" ? QStringList{"<no file>"}
                                                 : theirRows;
    const bool changedOurs = work != "export" && change == "none";
    if (changedOurs && work == "import")
        expected << "4 gamma g"
                 << "5 epsilon e";
    if (changedOurs && work == "undo") expected = before.mid(0, 3);
    QCOMPARE(now, expected);
    if (QFile::exists(path)) QCOMPARE(OtherConnection(path).IntegrityCheck(), QString("ok"));

    // What the window says: its change only when the file holds it.
    const QString said = w.status->text();
    QStringList told = alerts.Texts();
    if (work == "import") told.removeFirst();  // the question
    if (work == "import") {
        QCOMPARE(said.contains("came in"), changedOurs);
        if (!changedOurs) {
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.front().contains("Nothing was added"), qPrintable(told.front()));
        }
    }
    if (work == "undo") {
        QCOMPARE(said.contains("Undid"), changedOurs);
        // Told why (the file's trouble may be told first, as for any look at it).
        QCOMPARE(told.isEmpty(), changedOurs);
        if (!changedOurs)
            QVERIFY2(told.back().contains("was not undone") ||
                         told.back().contains("Another program is using"),
                     qPrintable(told.back()));
    }
    if (work == "export") {
        // Whole, from one file: ours as it was, or theirs; or none, and the user told why.
        if (!QFile::exists(out)) {
            QCOMPARE(told.size(), 1);
        } else {
            const QByteArray written = Bytes(out);
            const QByteArray head = "\xEF\xBB\xBFWord,Meaning\r\n";
            QVERIFY2(written == head + "alpha,a\r\nbeta,b\r\ndelta,d\r\n" ||
                         written == head + "theirs,t\r\nzeta,z\r\n",
                     written.constData());
            QVERIFY(said.contains("written to out.csv"));
        }
    }
    // Told once: the next Save goes to the file there now.
    if (work != "export" && (change == "renamed over" || change == "rewritten in place")) {
        QTest::keyClicks(w.window.findChild<QLineEdit*>("txtWord"), "cinta");
        QTest::keyClicks(w.window.findChild<QPlainTextEdit*>("txtMeaning"), "love");
        QTest::mouseClick(w.window.findChild<QToolButton*>("cmdSave"), Qt::LeftButton);
        QCOMPARE(FileRows(path), theirRows + QStringList({"3 cinta love"}));
        QCOMPARE(alerts.Texts().size(), told.size() + (work == "import" ? 1 : 0));
    }
    // Once the work has ended, the list shows the file there now.
    if (QFile::exists(path)) {
        QStringList file;
        for (const QString& row : FileRows(path)) file << row.section(' ', 1, 1);
        file.sort();
        QTRY_COMPARE(test::Column(w.window.findChild<QAbstractItemView*>("lstView"), 1).size(),
                     file.size());
    }
}

// Cancel pressed while an import waits for another program's lock: before the import's
// commit it cancels; once the commit has begun it is too late, and the dialog and the status
// bar say so, rather than claim a cancel while the words come in.
void LongWorkTest::cancelSaysWhatItDid_data() {
    QTest::addColumn<QString>("lock");  // what the other program holds: where the import waits
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("status");
    QTest::newRow("before the commit")
        << "BEGIN IMMEDIATE" << false << "3 words \u2013 import cancelled: nothing was added";
    QTest::newRow("at the commit")
        << "BEGIN" << true
        << "5 words \u2013 2 words came in from words.csv (Cancel came too late: they were "
           "already being written)";
}

void LongWorkTest::cancelSaysWhatItDid() {
    QFETCH(QString, lock);
    QFETCH(bool, added);
    QFETCH(QString, status);
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    const QString path = dictionary.Path();
    QTemporaryDir dir;
    const QString csv = dir.filePath("words.csv");
    test::WriteFile(csv, "Word,Meaning\r\ngamma,g\r\nepsilon,e\r\n");
    MainWindow w(path);
    QVERIFY(w.loaded);
    const QStringList before = FileRows(path);
    OtherConnection other(path);
    other.Exec(lock.toUtf8().constData());
    other.Exec("SELECT count(*) FROM EngToMalay");
    QString label;
    WhileShown user(
        "Adding the words",
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(top);
                    dialog && dialog->isVisible()) {
                    QPushButton* cancel = dialog->findChild<QPushButton*>();
                    QVERIFY(cancel);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    label = dialog->labelText();
                }
        },
        [&] { other.Exec("ROLLBACK"); });
    AlertWatcher yes(QMessageBox::YesToAll);
    w.Import(csv);
    QVERIFY(user.Acted());
    QCOMPARE(label.startsWith("It is too late to cancel"), added);
    const QStringList expected =
        added ? before + QStringList({"4 gamma g", "5 epsilon e"}) : before;
    QCOMPARE(FileRows(path), expected);
    QCOMPARE(w.status->text(), status);
}

// With Search Meanings Too on, the undo of a large import reads the meanings again in the
// background; when they land the list is filled again, and what the status bar said of the
// undo stays there.
void LongWorkTest::undoNoteOutlastsTheMeaningsRead() {
    DictionaryFile dictionary({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    QTemporaryDir dir;
    const QString csv = dir.filePath("words.csv");
    QByteArray many = "Word,Meaning\r\n";
    for (int i = 0; i < kUndoneRows; ++i) many += QString("baru %1,n\r\n").arg(i).toUtf8();
    test::WriteFile(csv, many);
    MainWindow w(dictionary.Path());
    QVERIFY(w.loaded);
    w.window.findChild<QAction*>("mnuSearchMeanings")->trigger();
    QTRY_COMPARE(w.status->text(), QString("3 words"));
    {
        AlertWatcher yes(QMessageBox::YesToAll);
        w.Import(csv);
    }
    QTRY_VERIFY(!w.status->text().contains("reading meanings"));
    w.window.findChild<QAction*>("mnuUndo")->trigger();
    QTRY_COMPARE(w.status->text(),
                 QString("3 words \u2013 Undid: Import of 6,000 words from words.csv"));
}

// A copy put over the dictionary in place while an export reads it, under the change counter
// SQLite last saw: the pages read may come from either file, so nothing is written.
void LongWorkTest::exportOfAFileRewrittenMidwayWritesNothing() {
    std::vector<test::Word> words;
    for (int i = 0; i < 5000; ++i) words.push_back({QString("kata %1").arg(i), "m"});
    DictionaryFile dictionary(words);
    const QString path = dictionary.Path();
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.mdb");
    QVERIFY(QFile::copy(path, copy));
    // One commit on each: the same change counter, other bytes.
    OtherConnection(copy).Exec("UPDATE EngToMalay SET IstilahDesc = 'theirs'");
    OtherConnection(path).Exec("UPDATE EngToMalay SET IstilahDesc = 'ours' WHERE Id = 1");
    QCOMPARE(Bytes(copy).mid(24, 4), Bytes(path).mid(24, 4));
    const QString out = dir.filePath("out.csv");
    bool copied = false;
    const exchange::Outcome outcome =
        exchange::ExportFrom(path, out, words.size(), [&](std::size_t done, std::size_t) {
            if (done > 0 && !std::exchange(copied, true)) test::WriteFile(path, Bytes(copy));
            return true;
        });
    QVERIFY(copied);
    QVERIFY2(outcome.error.contains("rewrote"), qPrintable(outcome.error));
    QVERIFY(!QFile::exists(out));
}

QTEST_MAIN(LongWorkTest)
#include "tst_longwork.moc"
