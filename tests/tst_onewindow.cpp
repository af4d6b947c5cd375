// SPDX-License-Identifier: MIT
// One window per dictionary: a later start of the real program hands its words to the
// window open on the same file and ends; another file gets its own window; a program that
// was killed leaves nothing in the way.
#include "Fixture.h"
#include "Gui.h"
#include "OneWindow.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tivor;
using test::DictionaryFile;

namespace {

// The program, built beside the tests.
QString Built() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TIVOR_PROGRAM_NAME));
}

enum { WordColumn = 1 };
constexpr int kProgramMs = 20000;  // a start under wine on a busy machine is slow

// A portable folder: the program beside its own dictionary, which it then opens.
struct Portable {
    explicit Portable(const std::vector<test::Word>& words) : file(words) {
        program = QDir(file.Folder()).filePath(QStringLiteral(TIVOR_PROGRAM_NAME));
        copied = QFile::copy(Built(), program);
    }
    DictionaryFile file;
    QString program;
    bool copied = false;
};

// The program, started with the arguments; it finds its Qt plugins where the tests do.
std::unique_ptr<QProcess> Start(const Portable& where, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QCoreApplication::applicationDirPath());
    process->setProcessEnvironment(env);
    process->setProgram(where.program);
    process->setArguments(arguments);
    process->start();
    return process;
}

// Waits, with this program's events served (the window answers from them), for the other
// to end; its exit status, or -1 when it is still running.
int ExitStatus(QProcess& process, int ms = kProgramMs) {
    if (process.state() != QProcess::NotRunning) {
        QSignalSpy finished(&process, &QProcess::finished);
        if (!finished.wait(ms)) return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Killed, so that its socket stays behind; unless told to keep it, the socket goes too, as
// the next start on the file would remove it (the file goes with the test).
void Stop(QProcess& process, const QString& dictionaryPath = QString()) {
    process.kill();
    process.waitForFinished(kProgramMs);
    if (!dictionaryPath.isEmpty())
        QLocalServer::removeServer(windowing::ChannelName(dictionaryPath));
}

// The window open on a file, taking terms as the program does.
struct OpenWindow {
    explicit OpenWindow(const QString& path) : one(path) {
        loaded = window.Load(path);
        listening = one.Listen();
        QObject::connect(&one, &windowing::OneWindow::Asked, &window, &mainwindow::frmMain::LookUp);
        one.StartTaking();
        window.show();
        search = window.findChild<QLineEdit*>("txtSearch");
        list = window.findChild<windowing::ReportList*>("lstView");
    }
    QStringList Words() const { return test::Column(list, WordColumn); }

    mainwindow::frmMain window;
    windowing::OneWindow one;
    bool loaded = false;
    bool listening = false;
    QLineEdit* search;
    windowing::ReportList* list;
};

const QString kLong = QString(100, QLatin1Char('a'));
const QString kEmoji = QStringLiteral("\U0001F600 grin");

}  // namespace

class OneWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void aLaterStartHandsOverItsWords_data();
    void aLaterStartHandsOverItsWords();
    void aTermWhileTheWindowLoadsIsKept();
    void anotherDictionaryGetsItsOwnWindow();
    void startsAtOnceOpenOneWindow();
    void aKilledProgramLeavesNothingInTheWay();
    void theChannelIsPrivateAndTakesOnlyATerm();

private:
    std::unique_ptr<Portable> shared_;
};

void OneWindowTest::initTestCase() {
    shared_ = std::make_unique<Portable>(std::vector<test::Word>{{"apple", "apel"},
                                                                 {"red apple", "apel merah"},
                                                                 {"café crème", "kopi susu"},
                                                                 {kEmoji, "senyum"},
                                                                 {"first line", "baris"},
                                                                 {kLong, "panjang"},
                                                                 {"moon", "bulan"}});
    QVERIFY(shared_->copied);
}

void OneWindowTest::aLaterStartHandsOverItsWords_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("search");  // what the open window's search box then holds
    QTest::newRow("one word") << QStringList{"apple"} << "apple";
    QTest::newRow("words joined by spaces") << QStringList{"red", "apple"} << "red apple";
    QTest::newRow("spaces at the ends") << QStringList{"  red apple "} << "red apple";
    QTest::newRow("accents") << QStringList{"café", "crème"} << "café crème";
    QTest::newRow("emoji") << QStringList{kEmoji} << kEmoji;
    QTest::newRow("a line break: the first line")
        << QStringList{"first line\nsecond line"} << "first line";
    QTest::newRow("10 KB: cut") << QStringList{QString(10240, QLatin1Char('a'))} << kLong;
    QTest::newRow("cut before an emoji, not inside it")
        << QStringList{QString(99, QLatin1Char('a')) + kEmoji} << QString(99, QLatin1Char('a'));
    // Nothing given: the window only comes forward, with what its search box held.
    QTest::newRow("a plain start") << QStringList{} << "moo";
}

void OneWindowTest::aLaterStartHandsOverItsWords() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    QFETCH(QStringList, arguments);
    QFETCH(QString, search);
    OpenWindow open(shared_->file.Path());
    QVERIFY(open.loaded);
    QVERIFY(open.listening);
    QTest::keyClicks(open.search, QStringLiteral("moo"));

    auto later = Start(*shared_, arguments);
    QCOMPARE(ExitStatus(*later), 0);
    QCOMPARE(open.search->text(), search);
    const QStringList words = open.Words();
    // Narrowed to the words that hold the term.
    QVERIFY(!words.isEmpty());
    QVERIFY(words.size() < 7);
    for (const QString& word : words) QVERIFY2(word.contains(search), qPrintable(word));
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<mainwindow::frmMain*>(w) && w->isVisible();
    QCOMPARE(windows, 1);
}

// The channel is ours before the window has loaded the file: a start meanwhile hands over
// and ends, and the window takes its term once it is ready.
void OneWindowTest::aTermWhileTheWindowLoadsIsKept() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    windowing::OneWindow one(shared_->file.Path());
    QVERIFY(one.Listen());
    auto later = Start(*shared_, {QStringLiteral("moon")});
    QCOMPARE(ExitStatus(*later), 0);
    mainwindow::frmMain window;
    QVERIFY(window.Load(shared_->file.Path()));
    QObject::connect(&one, &windowing::OneWindow::Asked, &window, &mainwindow::frmMain::LookUp);
    one.StartTaking();
    QCOMPARE(window.findChild<QLineEdit*>("txtSearch")->text(), QStringLiteral("moon"));
    QCOMPARE(test::Column(window.findChild<windowing::ReportList*>("lstView"), WordColumn),
             QStringList{"moon"});
}

void OneWindowTest::anotherDictionaryGetsItsOwnWindow() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    OpenWindow open(shared_->file.Path());
    QVERIFY(open.listening);
    Portable other({{"apple", "apel"}, {"star", "bintang"}});
    QVERIFY(other.copied);
    auto second = Start(other, {});
    // It opens its own window and stays, rather than handing over to ours.
    QCOMPARE(ExitStatus(*second, 3000), -1);
    // Its words go to it, not to us: the start hands over and ends all the same.
    auto third = Start(other, {QStringLiteral("star")});
    QCOMPARE(ExitStatus(*third), 0);
    QCOMPARE(open.search->text(), QString());
    QCOMPARE(second->state(), QProcess::Running);
    Stop(*second, other.file.Path());
}

// Started together, as a double click may: one opens the window, the others hand over to it.
void OneWindowTest::startsAtOnceOpenOneWindow() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    Portable portable({{"apple", "apel"}, {"moon", "bulan"}});
    QVERIFY(portable.copied);
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i) starts.push_back(Start(portable, {QStringLiteral("moon")}));
    int handedOver = 0;
    for (auto& start : starts) handedOver += ExitStatus(*start, 5000) == 0;
    QCOMPARE(handedOver, 3);
    for (auto& start : starts)
        if (start->state() != QProcess::NotRunning) Stop(*start, portable.file.Path());
}

void OneWindowTest::aKilledProgramLeavesNothingInTheWay() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
#ifdef Q_OS_WIN
    QSKIP("a pipe goes with the program that made it on Windows: nothing is left to clear");
#endif
    Portable portable({{"apple", "apel"}, {"moon", "bulan"}});
    QVERIFY(portable.copied);
    const QString name = windowing::ChannelName(portable.file.Path());
    auto first = Start(portable, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(name), kProgramMs);
    Stop(*first);  // SIGKILL: its socket stays behind
    QVERIFY(QFile::exists(name));

    // The next start opens normally, and takes the words of the one after it.
    OpenWindow open(portable.file.Path());
    QVERIFY(open.loaded);
    QVERIFY(open.listening);
    auto later = Start(portable, {QStringLiteral("moon")});
    QCOMPARE(ExitStatus(*later), 0);
    QCOMPARE(open.Words(), QStringList{"moon"});
}

// Nobody else can reach the socket; a sender that says more than a term, or never ends its
// line, is cut off without changing the search; the next term is taken as ever.
void OneWindowTest::theChannelIsPrivateAndTakesOnlyATerm() {
    OpenWindow open(shared_->file.Path());
    QVERIFY(open.listening);
#ifndef Q_OS_WIN
    const QFileInfo folder(QFileInfo(open.one.Name()).path());
    QCOMPARE(folder.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions());
#endif
    QSignalSpy asked(&open.one, &windowing::OneWindow::Asked);
    for (const QByteArray& message : {QByteArray(64 * 1024, 'x'), QByteArray("apple")}) {
        QLocalSocket sender;
        sender.connectToServer(open.one.Name());
        QVERIFY(sender.waitForConnected(kProgramMs));
        sender.write(message);
        QSignalSpy cut(&sender, &QLocalSocket::disconnected);
        QVERIFY(cut.wait(kProgramMs));
    }
    QCOMPARE(asked.count(), 0);
    QCOMPARE(open.search->text(), QString());
    QLocalSocket sender;
    sender.connectToServer(open.one.Name());
    QVERIFY(sender.waitForConnected(kProgramMs));
    sender.write("moon\n");
    QTRY_COMPARE_WITH_TIMEOUT(open.search->text(), QStringLiteral("moon"), kProgramMs);
    QCOMPARE(open.Words(), QStringList{"moon"});
}

QTEST_MAIN(OneWindowTest)
#include "tst_onewindow.moc"
