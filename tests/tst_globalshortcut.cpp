// SPDX-License-Identifier: MIT
// The key that looks up the selection from anywhere: which key the settings file asks for,
// and on X11 (a virtual display, keys pressed through XTEST) that it reaches us wherever
// the focus is, and that a key another program holds is reported as taken.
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

void SkipWithoutX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("global keys are an X11 grab here; this display has none");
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
    SkipWithoutX11();
    GlobalShortcut key;
    QCOMPARE(key.Register(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)),
             GlobalShortcut::Outcome::Held);
    QSignalSpy pressed(&key, &GlobalShortcut::Pressed);
    // No window of ours is open, let alone focused. Another key is not ours.
    if (!PressOnX11(QStringLiteral("ctrl+alt+j"))) QSKIP("xdotool is not installed");
    QVERIFY(PressOnX11(QStringLiteral("ctrl+alt+k")));
    QVERIFY(pressed.wait(5000));
    QTest::qWait(200);
    QCOMPARE(pressed.count(), 1);
}

void GlobalShortcutTest::aKeyAnotherProgramHoldsIsTaken() {
    SkipWithoutX11();
    TIVOR_SKIP_FORK_UNDER_TSAN();
    // The real program, which holds Ctrl+Alt+K while it runs.
    test::DictionaryFile file({{"apple", "apel"}});
    const QString program = QDir(file.Folder()).filePath(QStringLiteral(TIVOR_PROGRAM_NAME));
    QVERIFY(QFile::copy(Built(), program));
    QProcess other;
    other.start(program, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(windowing::ChannelName(file.Path())), kProgramMs);
    QTest::qWait(500);  // its key is asked for just after its channel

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
