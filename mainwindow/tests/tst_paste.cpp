// SPDX-License-Identifier: MIT
// Pasting into the main window's single-line boxes: a line copied with its break, or lines
// dropped from elsewhere, arrive as one line, however the user pastes.
#include "DictionaryLocation.h"
#include "Fixture.h"
#include "Gui.h"
#include "frmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace tivor;

namespace {

// Checks that text given to the txtSearch and txtWord boxes by a user loses its line breaks: those
// at the end vanish and each one inside becomes a space. PasteInto plays the user, through the
// clipboard for the keys and the menu, or through drag events for a drop. A new dictionary file
// and window are made for each data row, so text and undo history never carry over between rows.
// The other tests cover undo after a paste and text set by code, which must keep its break.
enum class How { CtrlV, ShiftInsert, ContextMenu, Drop };

// Pastes the text into the box, as a user would that way.
void PasteInto(QLineEdit* box, const QString& text, How how) {
    if (how == How::Drop) {
        QMimeData data;
        data.setText(text);
        // Four pixels inside the right edge lies past the short text, so the drop lands after the
        // "h" already typed. A point at the left would put the pasted text before it.
        const QPoint end(box->width() - 4, box->height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &drop);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    switch (how) {
        case How::CtrlV:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case How::ShiftInsert:
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case How::ContextMenu: {
            const QPoint at = box->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
            QCoreApplication::sendEvent(box, &event);
            QMenu* menu = nullptr;
            // Retries the assignment while events run; the cast gives null until the active popup
            // is a QMenu.
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            for (QAction* action : menu->actions())
                if (action->text().startsWith("&Paste")) action->trigger();
            // Triggering an action from code leaves the popup open, so it is closed here before
            // the test goes on.
            menu->close();
            break;
        }
        // Not reached, since a drop returned above; it keeps the switch naming every value of How.
        case How::Drop:
            break;
    }
}

}  // namespace

class PasteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { test::RemoveSettings(); }
    void pastedLinesBecomeOne_data();
    void pastedLinesBecomeOne();
    void pasteIsOneUndoStep();
    void textSetByTheProgramIsKept();

private:
    test::DictionaryFile* file_ = nullptr;
    mainwindow::frmMain* window_ = nullptr;
};

// Search Meanings Too left on in a settings file would add its note to the status bar: every
// window starts with no settings at all.
void PasteTest::initTestCase() { test::StartWithNoSettings(); }

void PasteTest::init() {
    test::StartWithNoSettings();
    QVERIFY(!QFile::exists(windowing::SettingsFile()));
    file_ = new test::DictionaryFile(
        {{"house", "rumah"}, {"greenhouse", "rumah kaca"}, {"mouse", "tikus"}});
    window_ = new mainwindow::frmMain;
    QVERIFY(window_->Load(file_->Path()));
    window_->show();
    // The box gets real keyboard focus only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

// Runs after each row and takes things down in the reverse of init's order, the window before the
// file it loaded.
void PasteTest::cleanup() {
    delete window_;
    delete file_;
}

void PasteTest::pastedLinesBecomeOne_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<How>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");  // after "h" and the paste
    const struct {
        const char* name;
        const char* pasted;
        const char* shown;
    } texts[] = {
        {"a line with its break", "ouse\n", "house"},
        {"a line with its break from Windows", "ouse\r\n", "house"},
        {"breaks at the end", "ouse\n\r\n\n", "house"},
        {"a break inside", "ou\nse", "hou se"},
        {"breaks of other kinds inside", "o\r\nu\rs\u2028e\u2029", "ho u s e"},
        {"no break", "ouse", "house"},
    };
    const struct {
        const char* name;
        How how;
    } ways[] = {{"Ctrl+V", How::CtrlV},
                {"Shift+Insert", How::ShiftInsert},
                {"context menu", How::ContextMenu},
                {"dropped", How::Drop}};
    // Two boxes, four ways and six texts make 48 rows.
    for (const char* box : {"txtSearch", "txtWord"})
        for (const auto& way : ways)
            for (const auto& text : texts)
                QTest::addRow("%s, %s, %s", box, way.name, text.name)
                    << box << way.how << QString::fromUtf8(text.pasted)
                    << QString::fromUtf8(text.shown);
}

void PasteTest::pastedLinesBecomeOne() {
    QFETCH(QString, box);
    QFETCH(How, how);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    auto* edit = window_->findChild<QLineEdit*>(box);
    edit->setFocus();
    QTest::keyClicks(edit, "h");
    PasteInto(edit, pasted, how);
    QCOMPARE(edit->text(), shown);
    if (box == "txtSearch") {
        // Shows that the search ran on the joined text: "house" is found in house and greenhouse
        // but not in mouse, and "hou se" in none. The count is compared without waiting, so the
        // list must answer the paste at once.
        const QString count = shown == "house" ? "2 words" : "0 words";
        QCOMPARE(window_->findChild<QLabel*>("StatusBar1Panel1")->text(),
                 QString("%1 for '%2'").arg(count, shown));
    }
}

// Undo takes back the paste alone, and then the typing before it.
void PasteTest::pasteIsOneUndoStep() {
    auto* edit = window_->findChild<QLineEdit*>("txtSearch");
    edit->setFocus();
    QTest::keyClicks(edit, "h");
    PasteInto(edit, "ouse\n", How::CtrlV);
    QTest::keyClicks(edit, "s");
    QCOMPARE(edit->text(), QString("houses"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString("house"));
    // Taking out the break must not be an undo step of its own, or this second undo would stop
    // short of "h".
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString("h"));
}

// A word the file holds with a line break in it reaches the editor as it is.
void PasteTest::textSetByTheProgramIsKept() {
    auto* word = window_->findChild<QLineEdit*>("txtWord");
    // Joining lines on every change of the text, not just on a paste or drop, would make this "two
    // lines".
    word->setText("two\nlines");
    QCOMPARE(word->text(), QString("two\nlines"));
}

QTEST_MAIN(PasteTest)
#include "tst_paste.moc"
