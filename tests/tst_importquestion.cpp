// SPDX-License-Identifier: MIT
// The real main window's import of awkward files, its questions answered as a user does: a
// file with columns past the meaning, a file of UTF-8 with stray bytes.
#include "Connection.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "frmMain.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

using namespace tivor;
using test::AlertWatcher;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

constexpr int kTestLockWait = 200;

// Imports the file at path into a window on dictionary, answering each question in turn;
// what the questions said.
QList<AlertWatcher::Seen> Import(const QString& dictionary, const QString& path,
                                 QList<QMessageBox::StandardButton> answers) {
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    mainwindow::frmMain window;
    if (!window.Load(dictionary)) return {};
    window.show();
    AlertWatcher alerts(answers);
    window.findChild<QAction*>("mnuImport")->trigger();
    windowing::SetFileChooser({});
    return alerts.AllSeen();
}

}  // namespace

class ImportQuestionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(kTestLockWait); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void furtherColumnsAreKeptOrLeftOut_data();
    void furtherColumnsAreKeptOrLeftOut();
    void strayBytesAreShownBeforeTheyComeIn();
};

void ImportQuestionTest::furtherColumnsAreKeptOrLeftOut_data() {
    QTest::addColumn<int>("answer");  // to the columns question; NoButton presses Enter
    QTest::addColumn<QStringList>("meanings");
    QTest::addColumn<QString>("told");  // how the import question ends
    const QString columns =
        "Each line has 4 columns: the first is taken as the word, the "
        "second as the meaning; the other 2 (Example, Class) are ";
    const QStringList kept = {"-", "apple\nExample: apel merah\nClass: noun", "moon\nClass: noun"};
    QTest::newRow("Keep Them") << int(QMessageBox::Yes) << kept
                               << columns + "added to the meaning, each under its name.";
    QTest::newRow("Enter keeps them") << int(QMessageBox::NoButton) << kept
                                      << columns + "added to the meaning, each under its name.";
    QTest::newRow("Leave Them Out")
        << int(QMessageBox::No) << QStringList({"-", "apple", "moon"}) << columns + "left out.";
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringList({"-"}) << QString();
}

void ImportQuestionTest::furtherColumnsAreKeptOrLeftOut() {
    QFETCH(int, answer);
    QFETCH(QStringList, meanings);
    QFETCH(QString, told);
    DictionaryFile file({{"kata", "-"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.csv");
    test::WriteFile(path,
                    "Word,Meaning,Example,Class\r\napel,apple,apel merah,noun\r\n"
                    "bulan,moon,,noun\r\n");
    const QList<AlertWatcher::Seen> seen =
        Import(file.Path(), path, {QMessageBox::StandardButton(answer), QMessageBox::YesToAll});
    QCOMPARE(seen.size(), told.isEmpty() ? 1 : 2);
    QCOMPARE(seen[0].title, QString("Alert"));
    QCOMPARE(seen[0].buttons, 3);
    QVERIFY2(seen[0].text.endsWith("are left out.\n\nKeep them in the meaning, each on a line "
                                   "under its name?"),
             qPrintable(seen[0].text));
    if (!told.isEmpty()) {
        QVERIFY2(seen[1].text.startsWith("Add 2 words from sheet.csv?"), qPrintable(seen[1].text));
        QVERIFY2(seen[1].text.endsWith(told), qPrintable(seen[1].text));
    }
    QCOMPARE(OtherConnection(file.Path()).Meanings(), meanings);
}

// The first entries of such a file are plain ASCII: the question shows those that hold the
// stray bytes too, read as they will come in, the UTF-8 beside them unchanged.
void ImportQuestionTest::strayBytesAreShownBeforeTheyComeIn() {
    DictionaryFile file;
    QTemporaryDir dir;
    const QString path = dir.filePath("edited.csv");
    test::WriteFile(path, "a,1\nb,2\nc,3\nd,4\ne,5\ncaf\xc3\xa9,harga \x80 5 na\xc3\xafve\n");
    const QList<AlertWatcher::Seen> seen =
        Import(file.Path(), path, {QMessageBox::Yes, QMessageBox::YesToAll});
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].text.contains("Only the bytes that are not UTF-8 read so; the first entries "
                                   "that hold them:\n    caf\u00e9 \u2013 harga \u20ac 5 "
                                   "na\u00efve\n\nNothing is added before you choose."),
             qPrintable(seen[0].text));
    QCOMPARE(OtherConnection(file.Path()).Words().last(), QString("caf\u00e9"));
    QCOMPARE(OtherConnection(file.Path()).Meanings().last(), QString("harga \u20ac 5 na\u00efve"));
}

QTEST_MAIN(ImportQuestionTest)
#include "tst_importquestion.moc"
