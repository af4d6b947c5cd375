// SPDX-License-Identifier: MIT
// The main window's looks: every control at its place, keyboard order, tips, menus, icon.
#include "Fixture.h"
#include "Gui.h"
#include "KeyboardMenus.h"
#include "Placement.h"
#include "Twips.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include "ReportList.h"

#include <QHeaderView>
#include <QTest>
#include <QtEndian>

using namespace tivor;
using windowing::TwipsRect;

// Holds the main window to its designed looks and keyboard behaviour, in numbers and in pictures.
// Most tests share one window, shown by initTestCase on a dictionary of two entries, so a test
// that changes it has to put it back; tests that need other rows, an untouched list or a first
// placement make a window of their own. Designed places are given in twips, 15 to a pixel, and
// compared in pixels. Where a highlight is the point, the widget is grabbed before and after and
// the pictures compared. The slots run in the order declared, and the keyboard test needs the
// focus still where the window first put it.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() {
        // The window goes before the file it has loaded. Both pointers start as null, so this also
        // holds when initTestCase stopped early.
        delete window_;
        delete file_;
        test::RemoveSettings();
    }
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void windowIsFixedAndWhite();
    void keyboardOrderStartsInTheWordBox();
    void toolTipsAndAccessibleNames_data();
    void toolTipsAndAccessibleNames();
    void fontsAndColours();
    void labelsAreWhole();
    void listShowsItsHeaderAndRowsUncovered();
    void listShowsWhereTheFocusIs_data();
    void listShowsWhereTheFocusIs();
    void menusHaveNoShortcuts();
    void altReachesTheMenusFromTheKeyboard();
    void statusBarHasOnePanel();
    void numberColumnFitsTheLastRow_data();
    void numberColumnFitsTheLastRow();
    void placedWholeOnSmallScreens_data();
    void placedWholeOnSmallScreens();
    void placedAgainOnceTheFrameIsKnown();
    void iconHoldsSevenImages();

private:
    template <class T = QWidget>
    T* Find(const char* name) {
        // Searches the whole tree below the window, so the container need not be known. Gives null
        // when the name is missing or belongs to another type than T.
        return window_->findChild<T*>(QLatin1String(name));
    }
    test::DictionaryFile* file_ = nullptr;
    mainwindow::frmMain* window_ = nullptr;
};

void LayoutTest::initTestCase() {
    test::StartWithNoSettings();
    // The two entries matter later: the status bar test expects "2 words".
    file_ = new test::DictionaryFile({{"apel", "apple"}, {"bulan", "moon"}});
    window_ = new mainwindow::frmMain;
    QVERIFY(window_->Load(file_->Path()));
    window_->show();
    // Until the window is active the application has no focus widget, and the keyboard tests would
    // have nothing to send keys to.
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void LayoutTest::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    const char* window = "client";
    // Left, top, width and height in twips, relative to the container named in the second field.
    // txtSearch at 1200, 120, sized 2655 by 405, lies at 80, 8 in Frame2 and measures 177 by 27
    // pixels. Image1 starts 8 pixels outside the client area and is 725 by 387, so it covers the
    // area to every edge.
    struct Row {
        const char* name;
        const char* in;
        int l, t, w, h;
    } rows[] = {
        {"Frame2", window, 120, 1080, 3855, 3135},
        {"lstView", "Frame2", 0, 600, 3855, 2535},
        {"txtSearch", "Frame2", 1200, 120, 2655, 405},
        {"Label3", "Frame2", 120, 240, 975, 255},
        {"Frame1", window, 4440, 1080, 6015, 3135},
        {"cmdDelete", "Frame1", 4680, 360, 615, 615},
        {"cmdNew", "Frame1", 3480, 360, 615, 615},
        {"gintIdItem", "Frame1", 240, 2880, 615, 285},
        {"cmdSave", "Frame1", 4080, 360, 615, 615},
        {"txtMeaning", "Frame1", 240, 1440, 5655, 1695},
        {"txtWord", "Frame1", 240, 600, 3135, 405},
        {"Label9", "Frame1", 4680, 120, 615, 255},
        {"Label6", "Frame1", 4080, 120, 495, 255},
        {"Label4", "Frame1", 3480, 120, 615, 255},
        {"Label2", "Frame1", 240, 1080, 1215, 255},
        {"Label1", "Frame1", 240, 360, 1095, 255},
        {"Label7", window, 1800, 5040, 7935, 255},
        {"Image2", window, 120, 4680, 1620, 585},
        {"Label10", window, 4800, 360, 735, 375},
        {"Label5", window, 4560, 840, 975, 495},
        {"Cari", window, 240, 840, 2175, 495},
        {"Image1", window, -120, -120, 10875, 5805},
    };
    // The control's name also labels its row, so a failure tells which control is out of place.
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.name << r.in << TwipsRect(r.l, r.t, r.w, r.h);
}

void LayoutTest::controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QWidget* control = window_->findChild<QWidget*>(name);
    QVERIFY(control);
    // Checked before the geometry, which counts from the parent's corner and means nothing under
    // another parent.
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), twips);
}

void LayoutTest::windowIsFixedAndWhite() {
    QWidget* client = Find("client");
    // The designed 386 pixels of height include the status bar; with its 25 the client area itself
    // is 361 high.
    QCOMPARE(client->size() + QSize(0, Find("StatusBar1")->height()), QSize(706, 386));
    // Equal limits are what keeps the window from being resized.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(client->palette().color(QPalette::Window), QColor(Qt::white));
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // First placed at 4635, 5400 twips, or as near as keeps it whole on a smaller screen.
    const QRect screen = window_->screen()->availableGeometry();
    const QRect frame = window_->frameGeometry();
    QVERIFY2(
        screen.contains(frame),
        qPrintable(QString("%1 on %2").arg(QDebug::toString(frame), QDebug::toString(screen))));
    // The designed place is demanded only where the screen has room for it: a frame 714 wide needs
    // 309 + 714 = 1023 pixels. On a smaller screen the check above, that the frame is whole, has
    // to do.
    if (screen.width() >= 309 + frame.width()) QCOMPARE(frame.x(), 309);
    if (screen.height() >= 360 + frame.height()) QCOMPARE(frame.y(), 360);
    // The background picture lies beneath every other control.
    QCOMPARE(client->children().first(), Find("Image1"));
    // A picture that failed to load leaves the label in its place with a null pixmap, which no
    // check of geometry would notice.
    QVERIFY(!Find<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(!Find<QLabel>("Image2")->pixmap().isNull());
}

void LayoutTest::keyboardOrderStartsInTheWordBox() {
    // Holds only while no earlier test has moved the focus in the shared window.
    QCOMPARE(QApplication::focusWidget(), Find("txtWord"));
    QStringList order;
    // Six stops and the step back to the start: the seventh Tab returns to txtWord, which also
    // leaves the focus as it was found. Each key goes to the widget that has the focus at that
    // moment, so a control that kept the Tab for itself would show up twice in the order.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"txtMeaning", "cmdSave", "txtSearch", "lstView", "cmdNew",
                                 "cmdDelete", "txtWord"}));
    for (const char* name : {"Label1", "Label3", "Frame1", "Frame2", "Image1", "gintIdItem"})
        QCOMPARE(Find(name)->focusPolicy(), Qt::NoFocus);
    // Hidden, though it has a place in the table above; that place lies within txtMeaning's.
    QVERIFY(!Find("gintIdItem")->isVisible());
}

void LayoutTest::toolTipsAndAccessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("accessible");
    // The tips are Indonesian, the names for screen readers English. The three text boxes have a
    // name and no tip.
    QTest::newRow("add") << "cmdNew"
                         << "Penambahan Kata Baru"
                         << "Add";
    QTest::newRow("save") << "cmdSave"
                          << "Simpan"
                          << "Save";
    QTest::newRow("delete") << "cmdDelete"
                            << "Hapus"
                            << "Delete";
    QTest::newRow("list") << "lstView"
                          << "Kata yang terdata"
                          << "Words";
    QTest::newRow("search") << "txtSearch"
                            << ""
                            << "Search";
    QTest::newRow("word") << "txtWord"
                          << ""
                          << "Word";
    QTest::newRow("meaning") << "txtMeaning"
                             << ""
                             << "Meaning";
}

void LayoutTest::toolTipsAndAccessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QFETCH(QString, accessible);
    QWidget* control = window_->findChild<QWidget*>(name);
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(control->accessibleName(), accessible);
    // Null for the list and the text boxes, which have no picture to check.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QVERIFY(button->text().isEmpty());  // only the picture shows
        // A picture that failed to load still makes a non-null icon; it has no sizes.
        QVERIFY(!button->icon().availableSizes().isEmpty());
        QVERIFY(!button->icon().pixmap(32).isNull());
    }
}

// The column headers and the first rows are the list's own, with nothing drawn over them,
// and the rows sit under the headers.
void LayoutTest::listShowsItsHeaderAndRowsUncovered() {
    auto* list = Find<tivor::windowing::ReportList>("lstView");
    QHeaderView* header = list->horizontalHeader();
    QVERIFY(header->isVisible());
    for (int column : {0, 1}) {
        // A point 5 pixels into the column's header and halfway down it, in the header's own
        // coordinates; mapTo turns it into the list's, which childAt expects.
        const QPoint inHeader(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QWidget* at = list->childAt(header->mapTo(list, inHeader));
        // A click on the header may land on the header itself or on its viewport, a child of it;
        // any other widget found there lies on top of it.
        QVERIFY2(at == header || header->isAncestorOf(at),
                 qPrintable(at ? at->metaObject()->className() : QString("nothing")));
        // In the viewport's coordinates, so a top of 0 means the first row begins right at the
        // viewport's upper edge, not scrolled and not pushed down.
        const QRect cell = list->visualRect(list->model()->index(0, column));
        QVERIFY(!cell.isEmpty());
        QCOMPARE(cell.top(), 0);
        QCOMPARE(list->childAt(list->viewport()->mapTo(list, cell.center())), list->viewport());
    }
    // Both rectangles are in the list's coordinates. QRect's bottom is the last pixel inside, so a
    // header that ends exactly where the rows begin passes, and an overlap of one pixel fails.
    QVERIFY(header->geometry().bottom() < list->viewport()->geometry().top());
}

// The pixels where two pictures of the same widget differ.
static QRegion Changed(const QImage& before, const QImage& after) {
    // Both pictures must have the same size, since the loops run over the first one's. The
    // comparison is exact, so a single pixel of another shade counts.
    QRegion changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) changed += QRect(x, y, 1, 1);
    return changed;
}

// Tabbing into the list shows that the keys now act on it, before any row is current as
// well as on the current row, and the mark goes when the focus leaves.
void LayoutTest::listShowsWhereTheFocusIs_data() {
    QTest::addColumn<bool>("rowCurrent");
    QTest::newRow("no row current yet: the first, which Down chooses") << false;
    QTest::newRow("the current row") << true;
}

void LayoutTest::listShowsWhereTheFocusIs() {
    QFETCH(bool, rowCurrent);
    // A window of its own: in the shared one an earlier test may already have made a row current,
    // which would spoil the first case.
    mainwindow::frmMain window;
    QVERIFY(window.Load(file_->Path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* list = window.findChild<tivor::windowing::ReportList*>("lstView");
    auto* search = window.findChild<QLineEdit*>("txtSearch");
    search->setFocus();
    if (rowCurrent) {
        QTest::keyClick(search, Qt::Key_Down);  // into the list, onto the first row
        QCOMPARE(list->currentIndex().row(), 0);
        // Back to the search box with the row still current, so that the two pictures differ by
        // the focus alone.
        search->setFocus();
    }
    QTRY_VERIFY(!list->hasFocus());
    const QImage away = list->viewport()->grab().toImage();
    QTest::keyClick(search, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    // Tabbing in must not choose a row by itself: without a current row before, there is none
    // after.
    QCOMPARE(list->currentIndex().isValid(), rowCurrent);
    const QImage focused = list->viewport()->grab().toImage();
    const QRegion mark = Changed(away, focused);
    QVERIFY(!mark.isEmpty());
    // Round the first row, from the number to the word.
    const qreal ratio = focused.devicePixelRatio();
    // From the number's cell to the word's, in the viewport's logical coordinates.
    const QRect row = list->visualRect(list->model()->index(0, 0))
                          .united(list->visualRect(list->model()->index(0, 1)));
    // A grabbed picture is in device pixels, so the row is scaled to match: at a ratio of 1.5 a
    // row 270 wide covers 405 pixels of it.
    const QRect rowPixels(row.topLeft() * ratio, row.size() * ratio);
    QVERIFY2(rowPixels.contains(mark.boundingRect()),
             qPrintable(QDebug::toString(mark.boundingRect())));
    // A mark round the number's cell alone, 43 of some 270 pixels, is too narrow to pass.
    QVERIFY(mark.boundingRect().width() > rowPixels.width() / 2);
    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(!list->hasFocus());
    // Once the focus has left, the list looks exactly as it did before, to the pixel.
    QCOMPARE(list->viewport()->grab().toImage(), away);
}

void LayoutTest::fontsAndColours() {
    auto* list = Find<tivor::windowing::ReportList>("lstView");
    QCOMPARE(list->font().pointSizeF(), 12.0);
    QVERIFY(list->font().bold());
    // 640 / 15 is 42.67, rounded to 43; below, 3400 / 15 is 226.67, rounded to 227.
    QCOMPARE(list->columnWidth(0), 43);   // 640 twips
    QCOMPARE(list->columnWidth(1), 227);  // 3400 twips
    QCOMPARE(Find("txtWord")->font().pointSizeF(), 9.75);
    QVERIFY(Find("txtMeaning")->font().bold());
    QCOMPARE(Find("Label5")->font().pointSizeF(), 9.0);
    QCOMPARE(Find("Label7")->palette().color(QPalette::WindowText), QColor(0xFF, 0xC0, 0x80));
    QCOMPARE(Find("Label10")->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0x80));
    // Opaque labels are button-face bars; transparent ones let the picture show through.
    const QPalette app = QApplication::palette();
    QVERIFY(Find("Label3")->autoFillBackground());
    // Compared with the application's own palette and not with a fixed colour, so it holds under
    // whatever theme the system has.
    QCOMPARE(Find("Label3")->palette().color(QPalette::Window), app.color(QPalette::Button));
    QCOMPARE(Find("Label3")->palette().color(QPalette::WindowText),
             app.color(QPalette::ButtonText));
    // Without autoFillBackground a label paints its text and leaves the picture beneath in view.
    for (const char* name : {"Label5", "Label7", "Label10", "Cari"})
        QVERIFY2(!Find(name)->autoFillBackground(), name);
    QCOMPARE(Find<QLabel>("Label3")->text(), QString("Search/Cari :"));
    QCOMPARE(Find<QLabel>("Label10")->text(), QString("V.1.2"));
    QCOMPARE(Find<QLabel>("Cari")->text(), QString("Pencarian Kata"));
    QCOMPARE(Find<QLabel>("Label5")->text(), QString("Edit Kata"));
}

// Every label whole, in the faces this system has, at the scale this run is made at; the
// status bar's panel too, with a long term in it.
void LayoutTest::labelsAreWhole() {
    auto* search = Find<QLineEdit>("txtSearch");
    search->setText("a term as long as anyone types in the search box");
    QCoreApplication::processEvents();  // the status bar lays out the panel's new width
    const QStringList cut = test::CutLabels(window_);
    // Cleared before the check, because a failing QVERIFY returns at once, and the tests that
    // follow would find the long term still in the shared window.
    search->clear();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void LayoutTest::menusHaveNoShortcuts() {
    QStringList seen;
    // Collects each menu's title and then its entries, so the one comparison at the end covers the
    // texts, their order and that nothing was added. Of Edit only the title is taken.
    for (QAction* menu : window_->menuBar()->actions()) {
        seen << menu->text();
        if (menu->text() == "Edit") continue;  // beyond the designed menus, with its own keys
        for (QAction* entry : menu->menu()->actions()) {
            // A separator is an action too, with no text to list.
            if (entry->isSeparator()) continue;
            seen << entry->text();
            if (menu->text() == "Edit") continue;  // its items have shortcuts and checks
            QVERIFY(entry->shortcut().isEmpty());
            QVERIFY(!entry->isCheckable());
        }
    }
    // No '&' access keys.
    QCOMPARE(seen, QStringList(
                       {"File", "Import\u2026", "Export\u2026", "Restore From Backup\u2026", "Exit",
                        "Edit", "Help", "About"}));
}

void LayoutTest::altReachesTheMenusFromTheKeyboard() {
    // Set on the application, so it stays in force for the tests after this one.
    windowing::UseKeyboardMenus(*qApp);
    QMenuBar* bar = window_->menuBar();
    // Qt's menu bar asks its style whether a lone Alt should move to the menus.
    QVERIFY(bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    const QImage before = bar->grab().toImage();
    // Alt pressed and let go with no key between, sent to the focused control and not to the bar:
    // the bar has to notice it from there.
    QTest::keyPress(focused, Qt::Key_Alt);
    QTest::keyRelease(focused, Qt::Key_Alt);
    QTRY_VERIFY(bar->activeAction());
    QCOMPARE(bar->activeAction()->text(), QString("File"));
    // And it shows: the first menu is highlighted, the others are as they were.
    const QImage after = bar->grab().toImage();
    const qreal ratio = after.devicePixelRatio();
    // Cuts out a rectangle given in the bar's logical coordinates, scaled to the device pixels of
    // the grabbed picture.
    auto part = [ratio](const QImage& image, QRect r) {
        return image.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
    };
    const QList<QAction*> menus = bar->actions();
    QVERIFY(part(after, bar->actionGeometry(menus[0])) !=
            part(before, bar->actionGeometry(menus[0])));
    // The neighbour stays untouched, so the change is the highlight of one menu and not a repaint
    // of the whole bar.
    QCOMPARE(part(after, bar->actionGeometry(menus[1])),
             part(before, bar->actionGeometry(menus[1])));
    // Leaves the menus again, and waits for the bar to look as before, so that the next test finds
    // the shared window out of menu mode.
    QTest::keyClick(bar, Qt::Key_Escape);
    QTRY_COMPARE(bar->grab().toImage(), before);
}

void LayoutTest::statusBarHasOnePanel() {
    auto* status = Find<QStatusBar>("StatusBar1");
    QCOMPARE(window_->statusBar(), status);
    const QList<QLabel*> panels = status->findChildren<QLabel*>();
    // Every label anywhere within the bar is counted, so a second message beside the panel would
    // fail here.
    QCOMPARE(panels.size(), 1);
    QVERIFY(panels[0]->width() >= 96);  // at least 1440 twips
    // The fixture's two entries, with nothing in the search box.
    QCOMPARE(panels[0]->text(), QString("2 words"));
    QCOMPARE(status->height(), 25);
    // The bar ends on the window's last row of pixels, with no gap beneath it.
    QCOMPARE(status->geometry().bottom(), window_->rect().bottom());
}

void LayoutTest::iconHoldsSevenImages() {
    QFile ico(":/tivor/tivor.ico");
    QVERIFY(ico.open(QIODevice::ReadOnly));
    const QByteArray data = ico.readAll();
    // An .ico file begins with a 6-byte header whose last two bytes, little-endian, are the number
    // of images.
    QCOMPARE(qFromLittleEndian<quint16>(data.constData() + 4), quint16(7));
    QStringList images;  // size x bits per pixel, from the icon's directory
    for (int i = 0; i < 7; ++i) {
        // Directory entries of 16 bytes follow the header: the entry for i = 3 starts at 6 + 48 =
        // 54.
        const char* entry = data.constData() + 6 + 16 * i;
        // The first byte is the width, and 0 stands for 256, which does not fit a byte. The cast
        // keeps widths of 128 and more from turning negative where char is signed.
        const int size =
            static_cast<unsigned char>(entry[0]) ? static_cast<unsigned char>(entry[0]) : 256;
        images << QString("%1x%2").arg(size).arg(qFromLittleEndian<quint16>(entry + 6));
    }
    QCOMPARE(images, QStringList({"48x8", "32x8", "16x8", "256x32", "48x32", "32x32", "16x32"}));
    // Seven images but four different sizes, as 48, 32 and 16 each come in two colour depths.
    QVERIFY(window_->windowIcon().availableSizes().size() >= 4);
    QVERIFY(!window_->windowIcon().pixmap(32).isNull());
}

void LayoutTest::numberColumnFitsTheLastRow_data() {
    QTest::addColumn<int>("rows");
    // From a number that fits the designed column to one of seven digits, for which the column
    // must grow.
    QTest::newRow("9") << 9;
    QTest::newRow("10,000") << 10000;
    QTest::newRow("1,000,000") << 1000000;
}

void LayoutTest::numberColumnFitsTheLastRow() {
    QFETCH(int, rows);
    test::DictionaryFile file;
    // A single recursive statement makes the rows kata1, kata2 and so on up to the count, far
    // quicker than an insert for each. It is done before the window loads the file, so the window
    // reads them all at once.
    test::OtherConnection(file.Path())
        .Exec(qPrintable(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < %1) INSERT INTO EngToMalay(Istilah, IstilahDesc) "
                                 "SELECT 'kata' || i, 'arti' FROM n")
                             .arg(rows)));
    mainwindow::frmMain window;
    QVERIFY(window.Load(file.Path()));
    window.show();
    auto* list = window.findChild<tivor::windowing::ReportList*>("lstView");
    const QString last = list->model()->index(rows - 1, 0).data().toString();
    // The first column counts the rows from 1, whatever the order of the words, so the last row
    // holds the largest number and with it the widest text to fit.
    QCOMPARE(last, QString::number(rows));
    const int needed = list->fontMetrics().horizontalAdvance(last) + 6;  // the cell's margins
    QVERIFY2(list->columnWidth(0) >= needed, qPrintable(QString::number(list->columnWidth(0))));
    QVERIFY(list->columnWidth(0) >= 43);  // never below 640 twips
    // With fewer than 100 rows the designed width is expected exactly: the column may grow for
    // long numbers, but not for short ones.
    if (rows < 100) QCOMPARE(list->columnWidth(0), 43);
    // Narrowing to one row keeps the designed width.
    window.findChild<QLineEdit*>("txtSearch")->setText("kata1");
    QVERIFY(list->columnWidth(0) >= 43);
}

void LayoutTest::placedWholeOnSmallScreens_data() {
    QTest::addColumn<QRect>("screen");  // the available area
    QTest::addColumn<QSize>("outer");   // the window with its frame
    QTest::addColumn<QPoint>("expected");
    const QPoint designed(309, 360);  // 4635, 5400 twips
    // One outer size for all rows, larger than the 706 by 386 inside, since the frame has to stay
    // on the screen too.
    const QSize window(714, 470);
    // Room on both sides: 309 + 714 = 1023 of 1920, and 360 + 470 = 830 of 1040, so the designed
    // place stands.
    QTest::newRow("fits at 1920x1080") << QRect(0, 0, 1920, 1040) << window << designed;
    // 830 is more than the 728 available, so the window moves up to 728 - 470 = 258; across, 1023
    // of 1366 still fits.
    QTest::newRow("1366x768: moved up")
        << QRect(0, 0, 1366, 728) << window << QPoint(309, 728 - 470);
    // At 150 % the screen measures 1280 / 1.5 = 853 by 720 / 1.5 = 480, too small both ways: the
    // window goes to 139, 10.
    QTest::newRow("1280x720 at 150 %: up and in")
        << QRect(0, 0, 853, 480) << window << QPoint(853 - 714, 480 - 470);
    // The available area begins at 400, so 309 would lie under the panel and moves right to 400;
    // downwards the window moves up to 130.
    QTest::newRow("panel on the left")
        << QRect(400, 0, 800, 600) << window << QPoint(400, 600 - 470);
    // Where the window cannot fit at all, the corner with the title's start is the part kept in
    // view, below the 24 pixels taken at the top.
    QTest::newRow("larger than the screen: its top-left corner")
        << QRect(0, 24, 640, 400) << window << QPoint(0, 24);
}

void LayoutTest::placedWholeOnSmallScreens() {
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    // The calculation by itself, with screens this session need not have.
    QCOMPARE(windowing::KeepWhole(QPoint(309, 360), outer, screen), expected);
    // And the real window, frame included, is whole on this session's screen.
    const QRect area = window_->screen()->availableGeometry();
    // For a top-level window pos() is the corner of the frame, while size() leaves the frame out,
    // so the margins are added to the size alone.
    const QRect frame(window_->pos(), window_->size().grownBy(windowing::FrameMargins(window_)));
    // On a screen smaller than the window it cannot be whole, and starting in the area's corner is
    // enough.
    QVERIFY(area.contains(frame) || frame.topLeft() == area.topLeft());
}

// Placed first with a guess at the frame, since none is known before the window shows; then
// again with the frame the window system tells, so that a taller title bar than the guess
// leaves no edge off the screen, and a shorter one no gap.
void LayoutTest::placedAgainOnceTheFrameIsKnown() {
    // A new window, because the shared one was placed long before this test.
    mainwindow::frmMain window;
    QVERIFY(window.Load(file_->Path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The test needs a window system that gives the window a frame; without one there is nothing
    // to place again.
    QVERIFY(!window.windowHandle()->frameMargins().isNull());
    const QRect area = window.screen()->availableGeometry();
    const QPoint designed(309, 360);  // 4635, 5400 twips
    // Tried repeatedly, as the second placement may come some time after the window is exposed.
    QTRY_COMPARE(window.frameGeometry().topLeft(),
                 windowing::KeepWhole(designed, window.frameGeometry().size(), area));
    // Placed once only: where the user moves it, it stays.
    window.move(area.topLeft() + QPoint(7, 9));
    // Gives a late placement the time to happen, which would otherwise pull the window back after
    // the check had passed.
    QTest::qWait(20);
    QCOMPARE(window.frameGeometry().topLeft(), area.topLeft() + QPoint(7, 9));
}

// Makes the QApplication and runs the slots. The .moc file is included because a class with
// Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
