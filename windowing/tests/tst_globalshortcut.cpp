// SPDX-License-Identifier: MIT
// The key that looks up the selection from anywhere: which key the settings file asks for;
// that it is ours, and one another program holds is reported as taken (X11 and Windows);
// and on X11 (a virtual display, keys pressed through XTEST) that it reaches us wherever
// the focus is.
#include "DictionaryLocation.h"
#include "Fixture.h"
#include "GlobalShortcut.h"
#include "Gui.h"
#include "OneWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tivor;
using windowing::GlobalShortcut;

namespace {

// The program, built beside the tests.
QString Built() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TIVOR_PROGRAM_NAME));
}

constexpr int kProgramMs = 20000;

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
// Where the program has global keys: X11, and Windows' hot keys.
bool WithGlobalKeys() {
    return OnX11() || QGuiApplication::platformName() == QLatin1String("windows");
}

// A key pressed as the user would, from outside the program (XTEST).
bool PressOnX11(const QString& keys) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) return false;
    return QProcess::execute(xdotool, {QStringLiteral("key"), keys}) == 0;
}

}  // namespace

class GlobalShortcutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void theSettingsFileChoosesTheKey_data();
    void theSettingsFileChoosesTheKey();
    void theKeyReachesUsWhereverTheFocusIs();
    void aKeyAnotherProgramHoldsIsTaken();
};

void GlobalShortcutTest::theSettingsFileChoosesTheKey_data() {
    QTest::addColumn<QVariant>("written");  // null: nothing written
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("not set") << QVariant() << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
    QTest::newRow("another key") << QVariant("Meta+F9") << QKeySequence(Qt::META | Qt::Key_F9);
    QTest::newRow("off") << QVariant("off") << QKeySequence();
    QTest::newRow("Off") << QVariant("Off") << QKeySequence();
    QTest::newRow("empty") << QVariant("") << QKeySequence();
}

void GlobalShortcutTest::theSettingsFileChoosesTheKey() {
    QFETCH(QVariant, written);
    QFETCH(QKeySequence, key);
    if (written.isValid()) {
        QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("lookup/shortcut"), written);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QCOMPARE(windowing::LookUpShortcut(), key);
}

void GlobalShortcutTest::theKeyReachesUsWhereverTheFocusIs() {
    if (!WithGlobalKeys()) QSKIP("this display has no global keys");
    GlobalShortcut key;
    QCOMPARE(key.Register(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)),
             GlobalShortcut::Outcome::Held);
    if (!OnX11()) QSKIP("a key pressed from outside the program is XTEST's, on X11");
    QSignalSpy pressed(&key, &GlobalShortcut::Pressed);
    // No window of ours is open, let alone focused. Another key is not ours.
    if (!PressOnX11(QStringLiteral("ctrl+alt+j"))) QSKIP("xdotool is not installed");
    QVERIFY(PressOnX11(QStringLiteral("ctrl+alt+k")));
    QVERIFY(pressed.wait(5000));
    QTest::qWait(200);
    QCOMPARE(pressed.count(), 1);
}

void GlobalShortcutTest::aKeyAnotherProgramHoldsIsTaken() {
    if (!WithGlobalKeys()) QSKIP("this display has no global keys");
    TIVOR_SKIP_FORK_UNDER_TSAN();
    // The real program, which holds Ctrl+Alt+K while it runs.
    test::DictionaryFile file({{"apple", "apel"}});
    const QString program = QDir(file.Folder()).filePath(QStringLiteral(TIVOR_PROGRAM_NAME));
    QVERIFY(QFile::copy(Built(), program));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QCoreApplication::applicationDirPath());
    other.setProcessEnvironment(env);
    other.start(program, {});
    // It answers from its event loop, which runs once it holds its key.
    const windowing::OneWindow channel(file.Path());
    QTRY_VERIFY_WITH_TIMEOUT(channel.HandOver(QString()), kProgramMs);

    GlobalShortcut key;
    QCOMPARE(key.Register(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)),
             GlobalShortcut::Outcome::Taken);
    // Another key is still ours to have.
    QCOMPARE(key.Register(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J)),
             GlobalShortcut::Outcome::Held);
    other.kill();
    other.waitForFinished(kProgramMs);
    QLocalServer::removeServer(windowing::ChannelName(file.Path()));  // the killed one's
}

QTEST_MAIN(GlobalShortcutTest)
#include "tst_globalshortcut.moc"
