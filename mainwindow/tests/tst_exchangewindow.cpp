// SPDX-License-Identifier: MIT
// The real main window's import of awkward files, its questions answered as a user does (a
// file with columns past the meaning, a file of UTF-8 with stray bytes), and its export in
// each format the save dialog offers.
#include "Connection.h"
#include "DictionaryLocation.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "Transfer.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tivor;
using test::AlertWatcher;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

// Drives the real main window from its import and export actions to the entries or bytes that come
// of them. An import gets its path from a chooser function set for the whole process, an export
// from Qt's own save dialog, worked with keys and mouse. The tests count on trigger() returning
// after the dialogs have closed, so whatever answers them is made first; the two answerers here
// act from a timer that fires inside the dialog's event loop. Results are read through a second
// connection or from the written file, so the checks see what reached the disk.
constexpr int kTestLockWait = 200;

// Imports the file at path into a window on dictionary, answering each question in turn;
// what the questions said.
QList<AlertWatcher::Seen> Import(const QString& dictionary, const QString& path,
                                 QList<QMessageBox::StandardButton> answers) {
    // The chooser serves the import alone: asked for a file to save, it gives an empty path. It
    // holds path by reference, so it must not be called after Import has returned.
    windowing::SetFileChooser([&](bool save) { return save ? QString() : path; });
    mainwindow::frmMain window;
    // A dictionary that does not load gives an empty list, which fails the callers' check on the
    // number of questions.
    if (!window.Load(dictionary)) return {};
    window.show();
    AlertWatcher alerts(answers);
    window.findChild<QAction*>("mnuImport")->trigger();
    // An empty chooser replaces the lambda, so that the export tests later in the run meet the
    // save dialog itself.
    windowing::SetFileChooser({});
    return alerts.AllSeen();
}

// Answers the save dialog as a user does: the file type chosen in its list with the keyboard,
// the path put into the name box, then Save.
class SaveDialogAnswer : public QObject {
public:
    // The dialog does not exist yet when this is made, so the timer looks for it every 5 ms.
    // Connecting by member pointer needs no Q_OBJECT for a plain method.
    SaveDialogAnswer(QString type, QString path) : type_(std::move(type)), path_(std::move(path)) {
        connect(&timer_, &QTimer::timeout, this, &SaveDialogAnswer::Answer);
        timer_.start(5);
    }
    // Stays false when no save dialog came up, which the tests check after the trigger.
    bool answered = false;

private:
    void Answer() {
        // Null while nothing modal is open, and null too for a modal window of another kind.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (answered || !dialog || !dialog->isVisible()) return;
        // Set before any key is sent: the timer can fire again while the dialog handles them, and
        // a second pass must do nothing.
        answered = true;
        // These are the object names inside Qt's own dialog; a native one has no such children,
        // hence the attribute set in initTestCase.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!types || !name || !buttons) {
            dialog->reject();  // not the dialog this expects: the test fails, and ends
            QFAIL("the save dialog lacks its list of types, name box or buttons");
        }
        types->setFocus();
        // Moves down only, from the entry current at the start. A type that is not listed ends the
        // loop at the last entry, and the comparison below then fails.
        while (types->currentText() != type_ && types->currentIndex() + 1 < types->count())
            QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentText(), type_);
        name->setFocus();
        name->selectAll();
        // The insert replaces the selected text, so the full path takes the place of any name the
        // dialog proposed.
        name->insert(path_);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    }
    QString type_, path_;
    QTimer timer_;
};

// Answers the question which item to take as a user does: the item chosen in its list with the
// keyboard, then OK.
class ItemAnswer : public QObject {
public:
    explicit ItemAnswer(QString item) : item_(std::move(item)) {
        connect(&timer_, &QTimer::timeout, this, &ItemAnswer::Answer);
        timer_.start(5);
    }
    // Doubles as the mark that the question was answered: while it is empty the timer goes on
    // looking. It stays empty when no question came, and the test's comparison fails.
    QString asked;  // the question's text

private:
    void Answer() {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!asked.isEmpty() || !dialog || !dialog->isVisible()) return;
        asked = dialog->labelText();
        // An input dialog's children are found by type here, not by name; the list exists when the
        // question offers items to choose from.
        auto* items = dialog->findChild<QComboBox*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!items || !buttons) {
            dialog->reject();
            QFAIL("the question lacks its list or its buttons");
        }
        items->setFocus();
        // As in the save dialog: down to the item, or to the last entry when it is missing.
        while (items->currentText() != item_ && items->currentIndex() + 1 < items->count())
            QTest::keyClick(items, Qt::Key_Down);
        QCOMPARE(items->currentText(), item_);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    QString item_;
    QTimer timer_;
};

}  // namespace

// Qt Test runs the slots in the order declared, and a test with a _data slot once for each of its
// rows.
class ExchangeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        store::SetLockWait(kTestLockWait);
        // Qt's own dialogs, which a test can answer, on Windows too.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    // Runs before every row, so the glossary languages that one test writes into the settings
    // cannot reach the TBX row, which expects en and id.
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void furtherColumnsAreKeptOrLeftOut_data();
    void furtherColumnsAreKeptOrLeftOut();
    void strayBytesAreShownBeforeTheyComeIn();
    void exportInTheFormatChosen_data();
    void exportInTheFormatChosen();
    void aTbxOfMoreLanguagesAsksWhichTwo();
    void tbxExportTakesTheLanguagesOfTheSettings();
};

void ExchangeWindowTest::furtherColumnsAreKeptOrLeftOut_data() {
    // The button travels as an int and is cast back in the test.
    QTest::addColumn<int>("answer");  // to the columns question; NoButton presses Enter
    QTest::addColumn<QStringList>("meanings");
    QTest::addColumn<QString>("told");  // how the import question ends
    // The part common to the three rows that import: of 4 columns the word and the meaning take
    // two, which leaves the "other 2".
    const QString columns =
        "Each line has 4 columns: the first is taken as the word, the "
        "second as the meaning; the other 2 (Example, Class) are ";
    // The leading "-" is the meaning of kata, in the dictionary before the import. The second line
    // of the sheet has an empty Example cell, so moon gets a Class line and no Example line.
    const QStringList kept = {"-", "apple\nExample: apel merah\nClass: noun", "moon\nClass: noun"};
    QTest::newRow("Keep Them") << int(QMessageBox::Yes) << kept
                               << columns + "added to the meaning, each under its name.";
    // Same result as "Keep Them": keeping must be the question's default button.
    QTest::newRow("Enter keeps them") << int(QMessageBox::NoButton) << kept
                                      << columns + "added to the meaning, each under its name.";
    QTest::newRow("Leave Them Out")
        << int(QMessageBox::No) << QStringList({"-", "apple", "moon"}) << columns + "left out.";
    // An empty text stands for no import question at all; the dictionary keeps its one entry.
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringList({"-"}) << QString();
}

void ExchangeWindowTest::furtherColumnsAreKeptOrLeftOut() {
    QFETCH(int, answer);
    QFETCH(QStringList, meanings);
    QFETCH(QString, told);
    DictionaryFile file({{"kata", "-"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.csv");
    test::WriteFile(path,
                    "Word,Meaning,Example,Class\r\napel,apple,apel merah,noun\r\n"
                    "bulan,moon,,noun\r\n");
    // The second answer is given in every row; after Cancel it goes unused, as no further question
    // comes.
    const QList<AlertWatcher::Seen> seen =
        Import(file.Path(), path, {QMessageBox::StandardButton(answer), QMessageBox::YesToAll});
    QCOMPARE(seen.size(), told.isEmpty() ? 1 : 2);
    QCOMPARE(seen[0].title, QString("Alert"));
    // One button for each choice: keep, leave out, cancel.
    QCOMPARE(seen[0].buttons, 3);
    QVERIFY2(seen[0].text.endsWith("are left out.\n\nKeep them in the meaning, each on a line "
                                   "under its name?"),
             qPrintable(seen[0].text));
    // After Cancel there is no second entry in the list to look at.
    if (!told.isEmpty()) {
        QVERIFY2(seen[1].text.startsWith("Add 2 words from sheet.csv?"), qPrintable(seen[1].text));
        QVERIFY2(seen[1].text.endsWith(told), qPrintable(seen[1].text));
    }
    QCOMPARE(OtherConnection(file.Path()).Meanings(), meanings);
}

// The first entries of such a file are plain ASCII: the question shows those that hold the
// stray bytes too, read as they will come in, the UTF-8 beside them unchanged.
void ExchangeWindowTest::strayBytesAreShownBeforeTheyComeIn() {
    DictionaryFile file;
    QTemporaryDir dir;
    const QString path = dir.filePath("edited.csv");
    // Five plain lines, then one that mixes valid UTF-8 (c3 a9, c3 af) with a lone 80, which is no
    // UTF-8 and comes in as the euro sign, its meaning in Windows-1252. A hex escape swallows
    // every hex digit after it, so a letter from a to f must not follow one directly.
    test::WriteFile(path, "a,1\nb,2\nc,3\nd,4\ne,5\ncaf\xc3\xa9,harga \x80 5 na\xc3\xafve\n");
    const QList<AlertWatcher::Seen> seen =
        Import(file.Path(), path, {QMessageBox::Yes, QMessageBox::YesToAll});
    // The question about the bytes, then the one about the import.
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].text.contains("Only the bytes that are not UTF-8 read so; the first entries "
                                   "that hold them:\n    caf\u00e9 \u2013 harga \u20ac 5 "
                                   "na\u00efve\n\nNothing is added before you choose."),
             qPrintable(seen[0].text));
    // The line with the stray byte is the file's last, so its entry is the last one added.
    QCOMPARE(OtherConnection(file.Path()).Words().last(), QString("caf\u00e9"));
    QCOMPARE(OtherConnection(file.Path()).Meanings().last(), QString("harga \u20ac 5 na\u00efve"));
}

void ExchangeWindowTest::exportInTheFormatChosen_data() {
    QTest::addColumn<QString>("type");  // as the save dialog lists it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");
    // The comma separates here, so "apple, red" is quoted and the semicolons stand bare; the next
    // row has it the other way round.
    QTest::newRow("CSV") << "CSV (*.csv)"
                         << "words.csv"
                         << QByteArray(
                                "\xEF\xBB\xBFWord,Meaning\r\napel,\"apple, red\"\r\n"
                                "bulan;moon,satu;dua\r\n");
    QTest::newRow("CSV with semicolons")
        << "CSV with semicolons (*.csv)"
        << "words.csv"
        << QByteArray(
               "\xEF\xBB\xBFWord;Meaning\r\napel;apple, red\r\n\"bulan;moon\";\"satu;dua\"\r\n");
    // The name has no ending, so the test looks for words.tbx. With no settings the languages are
    // en and id.
    QTest::newRow("TBX, the ending given by the dialog")
        << "TermBase eXchange (*.tbx)"
        << "words"
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE martif SYSTEM "
               "\"TBXBasiccoreStructV02.dtd\"><martif type=\"TBX-Basic\" xml:lang=\"en\">"
               "<martifHeader><fileDesc><sourceDesc><p>Written by Tivor</p></sourceDesc>"
               "</fileDesc><encodingDesc><p type=\"XCSURI\">TBXBasicXCSV02.xcs</p></encodingDesc>"
               "</martifHeader><text><body><termEntry id=\"e1\"><langSet xml:lang=\"en\"><tig>"
               "<term>apel</term></tig></langSet><langSet xml:lang=\"id\"><tig><term>apple, red"
               "</term></tig></langSet></termEntry>\n<termEntry id=\"e2\"><langSet "
               "xml:lang=\"en\"><tig><term>bulan;moon</term></tig></langSet><langSet "
               "xml:lang=\"id\"><tig><term>satu;dua</term></tig></langSet></termEntry>\n"
               "</body></text></martif>\n");
    // An index entry is the word, a zero byte and two 4-byte numbers: apel takes 4 + 9 = 13 bytes,
    // bulan;moon 10 + 9 = 19, together the 32 of idxfilesize.
    QTest::newRow("StarDict")
        << "StarDict dictionary (*.ifo)"
        << "words.ifo"
        << QByteArray(
               "StarDict's dict ifo file\nversion=2.4.2\nbookname=words\nwordcount=2\n"
               "idxfilesize=32\nsametypesequence=m\n");
    // The ending typed in the name wins over the type chosen in the list: tabs, not semicolons.
    QTest::newRow("semicolons chosen, a .tsv name")
        << "CSV with semicolons (*.csv)"
        << "words.tsv"
        << QByteArray(
               "#separator:tab\n#html:false\n#columns:Word\tMeaning\napel\tapple, red\n"
               "bulan;moon\tsatu;dua\n");
}

// A glossary of three languages: the user is asked which two to take, and the question
// before the import says what the file holds that the entries leave out.
void ExchangeWindowTest::aTbxOfMoreLanguagesAsksWhichTwo() {
    DictionaryFile file({{"apel", "apple"}});
    QTemporaryDir dir;
    const QString tbx = dir.filePath("three.tbx");
    QFile f(tbx);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<martif type="TBX" xml:lang="en"><text><body><termEntry>
<langSet xml:lang="en"><tig><term>water</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Wasser</term></tig></langSet>
<langSet xml:lang="id"><tig><term>air</term><termNote type="partOfSpeech">noun</termNote></tig></langSet>
</termEntry></body></text></martif>)");
    // Closed before the import, so that the buffered text is on disk when the window reads it.
    f.close();
    // Made before Import and alive throughout it. It takes only input dialogs, so it leaves the
    // import question to the AlertWatcher.
    ItemAnswer pair(QString("de \u2192 id"));
    const QList<AlertWatcher::Seen> seen = Import(file.Path(), tbx, {QMessageBox::YesToAll});
    QCOMPARE(pair.asked, QString("three.tbx holds terms in 3 languages. Take the words and their "
                                 "meanings in:"));
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].text.contains("The words are its terms in de, their meanings those in id."),
             qPrintable(seen[0].text));
    // What de and id leave behind: the English term water, and the note on air.
    QVERIFY2(seen[0].text.contains("1 term in en, 1 termNote (partOfSpeech)"),
             qPrintable(seen[0].text));
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", "Wasser"}));
    QCOMPARE(OtherConnection(file.Path()).Meanings(), QStringList({"apple", "air"}));
}

void ExchangeWindowTest::tbxExportTakesTheLanguagesOfTheSettings() {
    {
        // The inner block ends the QSettings object, which writes the values out before the window
        // is made.
        QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
        settings.setValue("glossary/words", "en-GB");
        settings.setValue("glossary/meanings", "ms");
    }
    DictionaryFile file({{"lorry", "lori"}});
    QTemporaryDir dir;
    const QString path = dir.filePath("words.tbx");
    mainwindow::frmMain window;
    QVERIFY(window.Load(file.Path()));
    window.show();
    {
        SaveDialogAnswer answer("TermBase eXchange (*.tbx)", path);
        window.findChild<QAction*>("mnuExport")->trigger();
        QVERIFY(answer.answered);
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    // Words go under the first language and meanings under the second, each tag exactly as set.
    QVERIFY2(written.contains("<langSet xml:lang=\"en-GB\"><tig><term>lorry</term>") &&
                 written.contains("<langSet xml:lang=\"ms\"><tig><term>lori</term>"),
             written.constData());
}

void ExchangeWindowTest::exportInTheFormatChosen() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    // Entered in the reverse of the order expected in the file, and with both a comma and a
    // semicolon in the texts, so that each separator has something to quote.
    DictionaryFile file({{"bulan;moon", "satu;dua"}, {"apel", "apple, red"}});
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Of the rows, the TBX one alone has a name without an ending.
    const QString written_to = QFileInfo(path).suffix().isEmpty() ? path + ".tbx" : path;
    mainwindow::frmMain window;
    QVERIFY(window.Load(file.Path()));
    window.show();
    {
        SaveDialogAnswer answer(type, path);
        AlertWatcher alerts;
        window.findChild<QAction*>("mnuExport")->trigger();
        QVERIFY(answer.answered);
        // An export that goes well ends without a message.
        QVERIFY(alerts.Texts().isEmpty());
    }
    QFile out(written_to);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), written);
    // And it comes back whole.
    QStringList words;
    // For StarDict the .ifo holds no words, so this row also reads the index and text files
    // written beside it.
    for (const store::NewEntry& e : exchange::ReadImport(written_to).entries)
        words << QString::fromUtf8(e.word) << QString::fromUtf8(e.meaning);
    QCOMPARE(words, QStringList({"apel", "apple, red", "bulan;moon", "satu;dua"}));
}

QTEST_MAIN(ExchangeWindowTest)
#include "tst_exchangewindow.moc"
