// SPDX-License-Identifier: MIT
// Bad files, refused writes, two programs on one file and hostile input, on the real window.
#include "Connection.h"
#include "Fixture.h"
#include "Gui.h"
#include "MeaningEdit.h"
#include "frmMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include "ReportList.h"

#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <functional>

using namespace tivor;
using test::AlertWatcher;
using test::Column;
using test::DictionaryFile;
using test::OtherConnection;

namespace {

// Drives the real main window against damaged, locked, full or read-only files and odd text, then
// compares what it shows with what the file holds. Window loads a dictionary and works its named
// widgets as a user would, OtherConnection plays a second program on the same file, and
// AlertWatcher collects the messages shown meanwhile. Settings are cleared before each test row.
// An AlertWatcher has to exist before the action whose alert it should catch.
struct Window {
    explicit Window(const QString& path) : loaded(window.Load(path)) {
        if (loaded) window.show();
    }
    template <class T = QWidget>
    T* Find(const char* name) {
        return window.findChild<T*>(QLatin1String(name));
    }
    // Column 1 of the list holds the words, in the order shown.
    QStringList Words() { return Column(Find<tivor::windowing::ReportList>("lstView"), 1); }
    // Sets the term in one change, so a long one does not search letter by letter. Setting the
    // text already there changes nothing and starts no new search.
    void Search(const QString& term) { Find<QLineEdit>("txtSearch")->setText(term); }
    void Edit(const QString& word, const QString& meaning) {
        Find<QLineEdit>("txtWord")->setText(word);
        Find<QPlainTextEdit>("txtMeaning")->setPlainText(meaning);
    }
    QString Word() { return Find<QLineEdit>("txtWord")->text(); }
    // Every character of the editor, as the program reads it (toPlainText() would turn
    // no-break spaces into spaces).
    // What the editor holds for Save, in full even when it shows only its beginning.
    QString Meaning() { return Find<tivor::windowing::MeaningEdit>("txtMeaning")->Meaning(); }
    void Click(const char* button) { QTest::mouseClick(Find<QToolButton>(button), Qt::LeftButton); }
    void ClickRow(int row) { test::ClickRow(Find<tivor::windowing::ReportList>("lstView"), row); }

    // Must stay declared before loaded: members are initialised in this order, and loaded takes
    // its value from window.Load().
    mainwindow::frmMain window;
    bool loaded;
};

// Gives empty bytes both for an empty file and for one that cannot be opened, so a comparison of
// two results proves something only while the file is readable.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Root reads and writes whatever the permission bits say, so the tests that rely on them are
// skipped for it.
bool IsRoot() { return ::geteuid() == 0; }

// Lets no file of this process grow past its size now, as a full disk would.
class FileSizeLimit {
public:
    // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead, which SQLite then reports. The limit holds for each file
    // the process writes, not just the dictionary.
    explicit FileSizeLimit(qint64 bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Starts from the old values so that the hard limit stays as it was; only the soft one is
        // lowered, and an ordinary user may raise that again in the destructor.
        rlimit limit = old_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

}  // namespace

class ReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    // In the locked row the other connection keeps its lock for the whole of Save and Delete, so
    // each has to wait this out before it is refused.
    void initTestCase() { store::SetLockWait(200); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void malformedFilesStopCleanly_data();
    void malformedFilesStopCleanly();
    void refusedWritesLoseNothing_data();
    void refusedWritesLoseNothing();
    void twoProgramsSavingAlternately();
    void unusualTextStoredExactly_data();
    void unusualTextStoredExactly();
    void invalidUtf8FromAnotherProgram();
    void hostileInputIsJustText_data();
    void hostileInputIsJustText();
};

void ReliabilityTest::malformedFilesStopCleanly_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind :
         {"empty file", "truncated database", "random bytes", "access database header", "directory",
          "no table", "other columns", "unreadable"})
        QTest::newRow(kind) << kind;
}

// Builds one kind of bad file at the path, notes its bytes, and tries to load it. The load must
// fail with a single alert, show no window, and leave both the file and its folder as they were.
void ReliabilityTest::malformedFilesStopCleanly() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    auto write = [&](const QByteArray& bytes) { test::WriteFile(path, bytes); };
    // SQLite accepts a file of no bytes as an empty database, so here it is the missing table that
    // has to stop the load.
    if (kind == "empty file") write({});
    if (kind == "random bytes") {
        QByteArray noise(64 * 1024, '\0');
        // Unless something calls std::srand, std::rand gives the same bytes on each run, so a
        // failure can be repeated.
        for (char& c : noise) c = static_cast<char>(std::rand());
        write(noise);
    }
    if (kind == "access database header") TIVOR_SKIP_FORK_UNDER_TSAN();
    // The length is given because the text begins with a NUL: 4 bytes, 15 letters and spaces, and
    // a closing NUL make 20. The filler after it holds no usable Access page.
    if (kind == "access database header")
        write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096, '\x7f'));
    if (kind == "directory") QVERIFY(QDir().mkdir(path));
    // One file has the right columns under another table name, the other the right table name with
    // other columns. Both are sound SQLite databases, so only a look at the schema can refuse
    // them.
    if (kind == "no table" || kind == "other columns") {
        write({});
        OtherConnection(path).Exec(kind == "no table" ? "CREATE TABLE Words(Id, Istilah)"
                                                      : "CREATE TABLE EngToMalay(Id, Kata, Arti)");
    }
    if (kind == "truncated database") {
        std::vector<test::Word> words;
        for (int i = 0; i < 5000; ++i) words.push_back({QString("kata%1").arg(i), "arti"});
        DictionaryFile full(words);
        QByteArray bytes = Bytes(full.Path());
        // Keeps the first two fifths, so 100000 bytes would become 40000. SQLite's header at the
        // start survives, and the pages it counts on are gone.
        bytes.truncate(bytes.size() * 2 / 5);
        write(bytes);
    }
    if (kind == "unreadable") {
        if (IsRoot()) QSKIP("file permissions do not bind root");
        // A good dictionary, so that the permissions are all that stands in the way.
        DictionaryFile good({{"apel", "apple"}});
        QFile::copy(good.Path(), path);
    }
    // Read before the permissions go, since afterwards Bytes() would give nothing; for the same
    // reason they are given back before the comparison at the end.
    const QByteArray before = Bytes(path);
    if (kind == "unreadable") QFile::setPermissions(path, {});
    AlertWatcher alerts;
    {
        // The window is destroyed at the end of this block, so the folder is listed after it has
        // let go of its files.
        Window w(path);
        QVERIFY(!w.loaded);
        QVERIFY(!w.window.isVisible());
    }
    QCOMPARE(alerts.Texts().size(), 1);
    // An Access header goes to the Access reader, which refuses what it cannot read.
    const bool said = kind == "access database header"
                          ? alerts.Texts()[0].contains("The Access file was left as it was")
                          : alerts.Texts()[0].startsWith("Error ");
    QVERIFY2(said, qPrintable(alerts.Texts()[0]));
    qInfo("%s: %s", qPrintable(kind), qPrintable(alerts.Texts()[0].section('\n', 0, 0)));
    // Bytes() is empty for a directory before and after, so the comparison below could not tell if
    // it had been replaced.
    if (kind == "directory") QVERIFY(QFileInfo(path).isDir());
    if (kind == "unreadable") QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(Bytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"Tivor.mdb"}));  // no journal or other file left behind
}

void ReliabilityTest::refusedWritesLoseNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("cause");  // what the Alert says stood in the way, after SQLite
    // False where the Delete succeeds all the same: it adds nothing to the size of the file, so a
    // file that may not grow does not stop it.
    QTest::addColumn<bool>("deleteRefused");
    QTest::newRow("locked") << "locked"
                            << "Error 5: database is locked"
                            << "Another program is using %1." << true;
    // A file that may not grow: SQLite reports the failed write as an I/O error.
    QTest::newRow("disk full") << "full"
                               << "Error 10: disk I/O error"
                               << "The dictionary is %1." << false;
    QTest::newRow("file removed") << "removed"
                                  << "Error 14: unable to open database file"
                                  << "The dictionary was removed or moved: there is no file at %1."
                                  << true;
    QTest::newRow("read-only file") << "read-only file"
                                    << "Error 8: attempt to write a readonly database"
                                    << "%1 is read-only." << true;
    QTest::newRow("made read-only while running") << "made read-only"
                                                  << "Error 8: attempt to write a readonly database"
                                                  << "%1 is read-only." << true;
    // Only "Error " is asked for here, which leaves the number open; the cause is still compared
    // in full, with %2 standing for the folder.
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "Error "
                                      << "The folder %2 is read-only: SQLite needs to write a "
                                         "journal file beside the dictionary."
                                      << true;
}

// Puts one fault in the way of a Save and a Delete, and verifies that the alert names the cause
// and that editor and list keep their contents. Then it takes the fault away and expects the same
// Save to succeed.
void ReliabilityTest::refusedWritesLoseNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, alert);
    QFETCH(QString, cause);
    QFETCH(bool, deleteRefused);
    if (fault.contains("read-only") && IsRoot()) QSKIP("file permissions do not bind root");
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    const QString path = file.Path();
    const QString backup = file.Folder() + "/backup.mdb";
    // Copied while the file is still whole; the "removed" row puts this copy back later.
    QFile::copy(path, backup);
    // This row is read-only before the window loads it, while "made read-only" changes the file
    // under a window already open.
    if (fault == "read-only file") QFile::setPermissions(path, QFile::ReadOwner);
    Window w(path);
    QVERIFY(w.loaded);
    w.ClickRow(0);                                                          // apel
    // 80 characters a line times 2500 lines is 200000, more than free room in so small a file
    // could take, so the Save has to make it grow.
    const QString big = (QString("x").repeated(79) + "\n").repeated(2500);  // grows the file
    w.Edit("cinta", "love " + big);

    // Held by pointer so that the lock and the limit can be lifted halfway through the test.
    std::unique_ptr<OtherConnection> holder;
    std::unique_ptr<FileSizeLimit> limit;
    if (fault == "locked") {
        holder = std::make_unique<OtherConnection>(path);
        holder->Exec("BEGIN EXCLUSIVE");
    }
    // The limit is the present size, so a write that stays inside the file still succeeds.
    if (fault == "full") limit = std::make_unique<FileSizeLimit>(QFileInfo(path).size());
    if (fault == "removed") QVERIFY(QFile::remove(path));
    if (fault == "made read-only") QFile::setPermissions(path, QFile::ReadOwner);
    // Without write permission on the folder SQLite cannot create its journal, though the
    // dictionary itself stays writable.
    if (fault == "read-only folder")
        QFile::setPermissions(file.Folder(), QFile::ReadOwner | QFile::ExeOwner);
    {
        AlertWatcher alerts;
        w.Click("cmdSave");
        QCOMPARE(alerts.Texts().size(), 1);
        QVERIFY2(alerts.Texts()[0].startsWith(alert), qPrintable(alerts.Texts()[0]));
        const QString expectedCause = QString(cause)
                                          .replace("%1", QDir::toNativeSeparators(path))
                                          .replace("%2", QDir::toNativeSeparators(file.Folder()));
        QVERIFY2(alerts.Texts()[0].contains("\n\n" + expectedCause), qPrintable(alerts.Texts()[0]));
        qInfo("%s, Save: %s", qPrintable(fault), qPrintable(alerts.Texts()[0]));
        QCOMPARE(w.Word(), QString("cinta"));  // the editor keeps what was typed
        QCOMPARE(w.Meaning(), "love " + big);
        QCOMPARE(w.Words(), QStringList({"apel", "bulan"}));
        w.Click("cmdDelete");
        // The watcher goes on counting: one alert from the Save, and a second only if the Delete
        // was refused too.
        QCOMPARE(alerts.Texts().size(), deleteRefused ? 2 : 1);
        if (deleteRefused) QCOMPARE(w.Words(), QStringList({"apel", "bulan"}));
    }
    if (!deleteRefused) {  // the Delete went through and cleared the editor
        QCOMPARE(w.Words(), QStringList({"bulan"}));
        // The text must be entered again, or the Save below would have nothing to store.
        w.Edit("cinta", "love " + big);
    }
    // The cause goes away; the same Save goes through.
    holder.reset();
    limit.reset();
    if (fault == "removed") {
        // What stands at the path now is another file, though it holds the same words: the
        // first Save is refused, and the list shows that file.
        QVERIFY(QFile::copy(backup, path));
        AlertWatcher replaced;
        w.Click("cmdSave");
        QCOMPARE(replaced.Texts().size(), 1);
        QVERIFY2(replaced.Texts()[0].startsWith("Another file has taken the place of"),
                 qPrintable(replaced.Texts()[0]));
        QCOMPARE(w.Word(), QString("cinta"));
        // Read through a connection of its own: the refused Save has written nothing into the new
        // file.
        QCOMPARE(OtherConnection(path).Words(), QStringList({"apel", "bulan"}));
    }
    // Matches three faults: "read-only file", "made read-only" and "read-only folder". Restoring
    // both permissions serves them all.
    if (fault.contains("read-only")) {
        QFile::setPermissions(file.Folder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    AlertWatcher none;
    w.Click("cmdSave");
    QVERIFY2(none.Texts().isEmpty(), qPrintable(none.Texts().join('|')));
    // A Save that succeeds clears the editor, which tells it from one that was quietly ignored.
    QCOMPARE(w.Word(), QString());
    // The row apel was selected when the word became cinta, yet apel stays: saving under a new
    // word adds a row. It is missing only where the Delete succeeded.
    const QStringList expected =
        deleteRefused ? QStringList({"apel", "bulan", "cinta"}) : QStringList({"bulan", "cinta"});
    QCOMPARE(w.Words(), expected);
    QCOMPARE(OtherConnection(path).Words(), deleteRefused ? QStringList({"apel", "bulan", "cinta"})
                                                          : QStringList({"bulan", "cinta"}));
    QCOMPARE(OtherConnection(path).IntegrityCheck(), QString("ok"));
}

void ReliabilityTest::twoProgramsSavingAlternately() {
    DictionaryFile file;
    Window a(file.Path());
    Window b(file.Path());
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // Even rounds save in a, odd ones in b, so each window has to notice the other's writes
        // between its own.
        Window& saver = i % 2 ? b : a;
        Window& other = i % 2 ? a : b;
        // Two digits make the order of the text that of the saving; without them kata10 would sort
        // before kata2.
        const QString word = QString("kata%1").arg(i, 2, 10, QChar('0'));
        saver.Edit(word, "arti");
        saver.Click("cmdSave");
        expected << word;
        // The other one sees it at its next keystroke.
        other.Search("k");
        QCOMPARE(other.Words(), expected);
        // Emptied so that the next "k" is a change again and starts a search.
        other.Search("");
    }
    QCOMPARE(OtherConnection(file.Path()).Count(), 40);
}

void ReliabilityTest::unusualTextStoredExactly_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    // The word is 7 + 1048576 characters long, the meaning 5 x 204800 = 1024000.
    QTest::newRow("1 MB each") << "panjang" + QString("ab").repeated(512 * 1024)
                               << QString("arti\n").repeated(200 * 1024);
    QTest::newRow("10000 characters") << QString("kata").repeated(2500) << "long";
    // The lengths are given, since otherwise the text would end at its first NUL. The meaning also
    // ends in one, which must not be cut off.
    QTest::newRow("NUL characters")
        << QString::fromUtf16(u"nul\0word", 8) << QString::fromUtf16(u"a\0b\0", 4);
    QTest::newRow("right to left") << "שלום עולם"
                                   << "مرحبا بالعالم";
    // The accents are separate characters after their letters and must come back that way, not
    // joined into one.
    QTest::newRow("combining accents") << QString::fromUtf8("cafe\u0301 n\u0303o") << "e\u0301";
    QTest::newRow("emoji") << "kucing 🐈‍⬛"
                           << "👩‍👩‍👧 🇮🇩";
    QTest::newRow("no-break spaces")
        << QString::fromUtf8("Rp\u00a0100") << QString::fromUtf8("se\u00a0ratus");
}

// Saves the text, compares the file through another connection, then finds it by its first 7
// characters and opens it again, so both writing and reading back are covered.
void ReliabilityTest::unusualTextStoredExactly() {
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    DictionaryFile file({{"apel", "apple"}});
    Window w(file.Path());
    w.Edit(word, meaning);
    AlertWatcher alerts;
    w.Click("cmdSave");
    QVERIFY(alerts.Texts().isEmpty());
    QCOMPARE(OtherConnection(file.Path()).Words(), QStringList({"apel", word}));
    QCOMPARE(OtherConnection(file.Path()).Meanings().last(), meaning);
    w.Search(word.left(7));
    QCOMPARE(w.Words(), QStringList({word}));
    w.ClickRow(0);
    QCOMPARE(w.Word(), word);
    QCOMPARE(w.Meaning(), meaning);
}

// Inserts through SQLite directly, because a QString could not carry these bytes. SQLite stores
// text without checking that it is valid UTF-8.
void ReliabilityTest::invalidUtf8FromAnotherProgram() {
    DictionaryFile file({{"apel", "apple"}});
    {
        OtherConnection other(file.Path());
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other.Handle(),
                           "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES (?, ?)", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, "bad \xff\xfe word \xc3", -1, SQLITE_STATIC);
        // A blob in a text column, 2 stray bytes and 8 good ones making 10. The literals outlast
        // the statement, so SQLITE_STATIC spares SQLite a copy.
        sqlite3_bind_blob(stmt, 2, "\x80\x81 meaning", 10, SQLITE_STATIC);
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    Window w(file.Path());
    QVERIFY(w.loaded);
    QCOMPARE(w.Words().size(), 2);
    w.Search("word");
    QCOMPARE(w.Words().size(), 1);
    QVERIFY(w.Words()[0].contains(QChar::ReplacementCharacter));
    w.ClickRow(0);
    // Only the readable end is compared; how the stray bytes are shown is left open.
    QVERIFY(w.Meaning().endsWith(" meaning"));
}

void ReliabilityTest::hostileInputIsJustText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("drop table") << "'); DROP TABLE EngToMalay; --";
    QTest::newRow("always true") << "%' OR '1'='1";
    QTest::newRow("quotes") << "\"'\"''\"";
    QTest::newRow("backslashes") << "\\'; \\\\ \\%";
    QTest::newRow("comment") << "x */ /* -- ;";
    QTest::newRow("second statement") << "a'); DELETE FROM EngToMalay WHERE ('1'='1";
}

// Sends the text through search, save, search again and delete. Each must take it literally, and
// at the end the two first words must be all that is left.
void ReliabilityTest::hostileInputIsJustText() {
    QFETCH(QString, text);
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    Window w(file.Path());
    AlertWatcher alerts;
    w.Search(text);  // the search box
    // Neither word holds the text. Were its % or its OR taken as SQL, rows would be listed here.
    QCOMPARE(w.Words(), QStringList());
    w.Search("");
    w.Edit(text, text);  // the word and the meaning
    w.Click("cmdSave");
    w.Search(text);
    QCOMPARE(w.Words(), QStringList({text}));
    // Opens the new row, so that the Delete below removes it and not one of the first two.
    w.ClickRow(0);
    QCOMPARE(w.Meaning(), text);
    w.Click("cmdDelete");
    QVERIFY(alerts.Texts().isEmpty());
    OtherConnection other(file.Path());
    QCOMPARE(other.Words(), QStringList({"apel", "bulan"}));  // the table intact
}

QTEST_MAIN(ReliabilityTest)
#include "tst_reliability.moc"
