// SPDX-License-Identifier: MIT
// The About window and the help file it opens.
#include "Application.h"
#include "FileOpener.h"
#include "Gui.h"
#include "Twips.h"
#include "frmAbout.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tivor;
using windowing::TwipsRect;

namespace {

// Checks the window by driving the real one with mouse clicks and key presses. Tests that need it
// on the screen get it from ShowAbout and close it at the end; as it deletes itself on closing,
// they hold it through a QPointer, which then turns null and so shows that it is gone. Tests that
// count help requests first put in a file opener that notes the path it is asked for instead of
// opening anything. The last test uses no window: it reads the built help file with outside
// programs.
QPointer<about::frmAbout> ShowAbout() {
    QPointer<about::frmAbout> about = new about::frmAbout;
    about->show();
    if (!QTest::qWaitForWindowActive(about)) qWarning("About window not active");
    return about;
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data is
// not a test itself but fills the table for the one it is named after, which then runs once for
// each row.
class AboutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test and each data row, failed ones included. The openers set below write to
    // a list local to their test, so none may outlive it, and helpWithoutAViewerSaysNothing needs
    // none to be set.
    void cleanup() { windowing::SetFileOpener({}); }
    void controlsAndTexts_data();
    void controlsAndTexts();
    void windowAndFocus();
    void labelsAreWhole();
    void closesWith_data();
    void closesWith();
    void helpAsksForTheHelpFileBesideTheProgram();
    void helpWithoutAViewerSaysNothing();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void focusedButtonsShowAMark();
#ifndef Q_OS_WIN  // read back with chmlib's Linux programs (libchm-bin)
    void helpFileHoldsItsPages();
#endif
};

void AboutTest::controlsAndTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << TwipsRect(720, 0, 4095, 615) << "Tivor V.1.2";
    QTest::newRow("Label3(1)") << "Label3_1" << TwipsRect(2400, 600, 2415, 255)
                               << "sebagai perangkat lunak bebas";
    QTest::newRow("Label3(2)") << "Label3_2" << TwipsRect(2400, 840, 2415, 255)
                               << "dipersembahkan untuk Indonesia";
    QTest::newRow("Command1") << "Command1" << TwipsRect(240, 2040, 2175, 735) << "Help/Bantuan";
    QTest::newRow("cmdOK") << "cmdOK" << TwipsRect(3000, 2160, 1260, 345) << "OK";
    // An empty text, here and in the rows below, means the wording is not compared; for the Label3
    // rows it must still not be empty.
    QTest::newRow("Label3(0)") << "Label3_0" << TwipsRect(2400, 360, 2895, 255) << "";
    QTest::newRow("Label3(3)") << "Label3_3" << TwipsRect(2400, 1080, 2415, 495) << "";
    QTest::newRow("Label2") << "Label2" << TwipsRect(360, 1680, 3975, 255) << "";
    QTest::newRow("Image1") << "Image1" << TwipsRect(120, 480, 2145, 1050) << "";
}

void AboutTest::controlsAndTexts() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    about::frmAbout about;
    // Looked up as a plain QWidget because the rows name both labels and buttons. A wrong name
    // gives null, and QVERIFY then leaves the test before the pointer is used.
    QWidget* control = about.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), twips);
    const QString shown = qobject_cast<QLabel*>(control)
                              ? qobject_cast<QLabel*>(control)->text()
                              : qobject_cast<QPushButton*>(control)->text();
    if (!text.isEmpty()) QCOMPARE(shown, text);
    if (name.startsWith("Label3")) {
        // The index is the last character of the object name: Label3_2 must carry the property
        // index 2.
        QCOMPARE(control->property("index").toInt(), name.back().digitValue());
        QVERIFY(control->autoFillBackground());  // opaque button-face bars
        QCOMPARE(control->palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Button));
        QVERIFY(!shown.isEmpty());
    }
}

void AboutTest::windowAndFocus() {
    auto about = ShowAbout();
    QCOMPARE(about->size(), QSize(349, 194));
    // Equal smallest and largest sizes mean the user cannot resize the window.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(
        !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about->windowTitle().isEmpty());
    QVERIFY(!about->isModal());
    // The application has a focus widget only while one of its windows is active, which is why
    // ShowAbout waits for that first.
    QCOMPARE(QApplication::focusWidget(), about->findChild<QWidget*>("cmdOK"));
    QVERIFY(about->findChild<QPushButton*>("cmdOK")->isDefault());
    QVERIFY(!about->findChild<QLabel*>("Image1")->pixmap().isNull());
    QCOMPARE(about->findChild<QLabel*>("Label2")->palette().color(QPalette::WindowText),
             QColor(0, 0, 0x80));
    about->close();
}

// Every line whole, in the faces this system has, at the scale this run is made at.
void AboutTest::labelsAreWhole() {
    auto about = ShowAbout();
    const QStringList cut = test::CutLabels(about);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    about->close();
}

void AboutTest::closesWith_data() {
    QTest::addColumn<int>("key");  // 0: the title bar's close box
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("close box") << 0;
}

void AboutTest::closesWith() {
    QFETCH(int, key);
    auto about = ShowAbout();
    // The key goes to whatever has the focus when the window opens, as a user's would. Row value 0
    // is no key, so that row closes the window directly.
    if (key)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    else
        about->close();
    // The deletion happens later, from the event loop, so the pointer is not yet null right after
    // closing; qWaitFor keeps events running until it is.
    QVERIFY(QTest::qWaitFor([&] { return about.isNull(); }));  // unloaded, not just hidden
}

void AboutTest::helpAsksForTheHelpFileBesideTheProgram() {
    QStringList asked;
    windowing::SetFileOpener([&](const QString& path) { asked << path; });
    auto about = ShowAbout();
    QTest::mouseClick(about->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    // Comparing the whole list also proves that one click asks exactly once.
    QCOMPARE(asked, QStringList({QCoreApplication::applicationDirPath() + "/help.chm"}));
    QVERIFY(about->isVisible());  // the About window stays open
    about->close();
}

// Enter presses the focused button, as Space does; with OK focused it means OK.
void AboutTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("helpOpened");
    QTest::addColumn<bool>("closed");
    // OK is the default button, so this row would fail if Enter went to it: the window would close
    // and no help be asked for.
    QTest::newRow("Enter on Help/Bantuan") << "Command1" << int(Qt::Key_Return) << true << false;
    QTest::newRow("keypad Enter on Help/Bantuan")
        << "Command1" << int(Qt::Key_Enter) << true << false;
    QTest::newRow("Space on Help/Bantuan") << "Command1" << int(Qt::Key_Space) << true << false;
    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return) << false << true;
}

void AboutTest::enterPressesTheFocusedButton() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, helpOpened);
    QFETCH(bool, closed);
    QStringList asked;
    windowing::SetFileOpener([&](const QString& path) { asked << path; });
    auto about = ShowAbout();
    auto* button = about->findChild<QPushButton*>(focused);
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);
    // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it too.
    QTest::keyClick(button, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(asked.size(), helpOpened ? 1 : 0);
    if (closed)
        QVERIFY(QTest::qWaitFor([&] { return about.isNull(); }));
    else
        QVERIFY(about && about->isVisible());
    // In the OK row the window is already deleted here and the pointer null.
    if (about) about->close();
}

// Every button that can take the focus shows that it has it.
void AboutTest::focusedButtonsShowAMark() {
    auto about = ShowAbout();
    auto* ok = about->findChild<QPushButton*>("cmdOK");
    auto* help = about->findChild<QPushButton*>("Command1");
    QCOMPARE(QApplication::focusWidget(), ok);
    // Both pictures are taken while OK has the focus, as the reference for the comparisons after
    // each Tab.
    const QImage okFocused = ok->grab().toImage();
    const QImage helpUnfocused = help->grab().toImage();
    QTest::keyClick(ok, Qt::Key_Tab);  // as the user moves the focus
    QCOMPARE(QApplication::focusWidget(), help);
    QVERIFY(help->grab().toImage() != helpUnfocused);
    QTest::keyClick(help, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
    // Two Tabs lead back to OK, and its picture must match the first one exactly.
    QVERIFY(ok->grab().toImage() == okFocused);
    about->close();
}

void AboutTest::helpWithoutAViewerSaysNothing() {
    // The desktop's own opener; with no viewer to be found it reports nothing either.
    auto about = ShowAbout();
    test::AlertWatcher boxes;
    QTest::mouseClick(about->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    // Lets events run for a moment, so that a box opened with a delay would be noticed too.
    QTest::qWait(50);
    QVERIFY(boxes.Texts().isEmpty());
    QVERIFY(about->isVisible());
    about->close();
}

#ifndef Q_OS_WIN
void AboutTest::helpFileHoldsItsPages() {
    const QString chm = windowing::AppFile("help.chm");
    // A missing help file or missing tools skip the test instead of failing it.
    if (!QFile::exists(chm)) QSKIP("help.chm was not built (no chmcmd)");
    const QString lister = QStandardPaths::findExecutable("enum_chmLib");
    const QString extractor = QStandardPaths::findExecutable("test_chmLib");
    if (lister.isEmpty() || extractor.isEmpty()) QSKIP("libchm-bin is not installed");
    QProcess list;
    list.start(lister, {chm});
    QVERIFY(list.waitForFinished());
    const QString names = QString::fromUtf8(list.readAllStandardOutput());
    for (const char* page : {"/index.html", "/searching.html", "/editing.html", "/dictionary.html",
                             "/credits.html", "/toc.hhc", "/index.hhk"})
        QVERIFY2(names.contains(QLatin1String(page)), page);
    // Read pages back: the contents lists every page, the credits name the dictionary's licence.
    QTemporaryDir dir;
    // Has the extractor write one object of the help file to a temporary file and returns its
    // text. A file that cannot be opened gives an empty text, which fails the caller's check.
    auto extract = [&](const char* object) {
        QProcess p;
        const QString out = dir.filePath("out");
        p.start(extractor, {chm, QString::fromLatin1(object), out});
        p.waitForFinished();
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    const QString toc = extract("/toc.hhc");
    // The contents are searched for bare page names, without the leading slash they have in the
    // listing above.
    for (const char* page :
         {"index.html", "searching.html", "editing.html", "dictionary.html", "credits.html"})
        QVERIFY2(toc.contains(QLatin1String(page)), page);
    QVERIFY(extract("/credits.html").contains("Attribution-ShareAlike 3.0"));
}
#endif

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AboutTest)
#include "tst_about.moc"
