// SPDX-License-Identifier: MIT
// How the main window looks: every control at its place, in twips, as drawn.
#include "frmMain.h"

#include "Buttons.h"
#include "Colours.h"
#include "Fonts.h"
#include "MeaningEdit.h"
#include "OneLine.h"
#include "Placement.h"
#include "ReportList.h"
#include "Twips.h"
#include "WholeText.h"
#include "WordListModel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

#include <limits>

namespace tivor::mainwindow {

using windowing::ClassicFont;
using windowing::SetBackground;
using windowing::SetTextColour;
using windowing::Twips;
using windowing::TwipsRect;

namespace {

// The new widget belongs to its parent, which deletes it, so callers never do. Its rectangle
// counts from the parent's top left corner, not the window's. setGeometry takes the numbers as
// they come, so callers convert twips with TwipsRect first.
template <class Widget>
Widget* Place(QWidget* parent, const char* name, QRect twipsRect) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twipsRect);
    return widget;
}

// An opaque label shows as a button-face bar; a transparent one lets its parent show.
QLabel* Label(QWidget* parent, const char* name, QRect rect, const QString& text,
              bool transparent = false) {
    auto* label = Place<QLabel>(parent, name, rect);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this QLabel guesses from the text whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    if (!transparent) windowing::PaintAsButtonFace(label);
    return label;
}

// The picture fills its rectangle whatever its own proportions. A resource that can't be loaded
// gives an empty label and no error.
QLabel* Picture(QWidget* parent, const char* name, QRect rect, const QString& resource) {
    auto* picture = Place<QLabel>(parent, name, rect);
    picture->setPixmap(QPixmap(resource));
    picture->setScaledContents(true);  // stretched to the control
    return picture;
}

// What goes inside takes the frame as parent, so its places count from the frame's corner and it
// moves with the frame.
QFrame* Frame(QWidget* parent, const char* name, QRect rect) {
    auto* frame = Place<QFrame>(parent, name, rect);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched line, no caption
    return frame;
}

// The button shows an image only, so the accessible name is all a screen reader has to call it by;
// the tool tip is a separate text.
QToolButton* PictureButton(QWidget* parent, const char* name, QRect rect, const QString& image,
                           const QString& toolTip, const QString& accessibleName) {
    auto* button = Place<QToolButton>(parent, name, rect);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(toolTip);
    button->setAccessibleName(accessibleName);
    // A tool button takes focus by Tab alone by default; this lets a click give it focus too.
    button->setFocusPolicy(Qt::StrongFocus);
    windowing::PressOnEnter(button);
    windowing::MarkFocus(button);
    return button;
}

}  // namespace

// Fills the control members the rest of the window works with, such as lstView and model_ for
// FitNumberColumn and StatusBar1Panel1 for AddToStatus, so it must run before them. Call it before
// the window is shown, as setWindowFlags hides a window already on screen. Among controls of one
// parent, a later one lies above an earlier one, so moving a line can change what covers what.
void frmMain::CreateControls() {
    // Kept ahead of the first ClassicFont, so that the fonts are loaded when they are asked for by
    // name.
    windowing::LoadFonts();
    const QFont defaultFont = ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, false);
    const QFont editorFont = ClassicFont(QStringLiteral("Arial"), 9.75, true);
    const QFont headingFont = ClassicFont(QStringLiteral("Arial"), 9, true);
    // Children inherit this font; only controls given their own below differ from it.
    setFont(defaultFont);
    setWindowIcon(QIcon(QStringLiteral(":/tivor/tivor.ico")));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The window's size comes from this one: at 15 twips to a pixel, 706 by 361 pixels, with the
    // menu bar and the status bar added.
    client->setFixedSize(windowing::TwipsSize(10590, 5415));
    SetBackground(client, 0x00FFFFFF);
    setCentralWidget(client);

    // Created first, so it lies beneath every other control.
    Picture(client, "Image1", TwipsRect(-120, -120, 10875, 5805),
            QStringLiteral(":/tivor/background.jpg"));

    auto* Frame2 = Frame(client, "Frame2", TwipsRect(120, 1080, 3855, 3135));
    SetBackground(Frame2, windowing::kInactiveCaptionText);

    // Ends flush with the frame: 600 + 2535 = 3135, the frame's height.
    lstView = Place<windowing::ReportList>(Frame2, "lstView", TwipsRect(0, 600, 3855, 2535));
    lstView->setFont(ClassicFont(QStringLiteral("Arial"), 12, true));
    lstView->setToolTip(QStringLiteral("Kata yang terdata"));
    lstView->setAccessibleName(QStringLiteral("Words"));
    // A view doesn't own its model, so the window is made the parent and deletes it.
    model_ = new WordListModel(this);
    // The model goes in before the widths, as a view has no columns until it has a model.
    lstView->setModel(model_);
    lstView->SetColumnWidths({Twips(640), Twips(3400)});

    txtSearch = Place<QLineEdit>(Frame2, "txtSearch", TwipsRect(1200, 120, 2655, 405));
    txtSearch->setAccessibleName(QStringLiteral("Search"));
    Label(Frame2, "Label3", TwipsRect(120, 240, 975, 255), QStringLiteral("Search/Cari :"));

    auto* Frame1 = Frame(client, "Frame1", TwipsRect(4440, 1080, 6015, 3135));
    SetBackground(Frame1, windowing::kButtonFace);  // a frame's own default
    cmdDelete = PictureButton(Frame1, "cmdDelete", TwipsRect(4680, 360, 615, 615),
                              QStringLiteral(":/tivor/delete.gif"), QStringLiteral("Hapus"),
                              QStringLiteral("Delete"));
    cmdNew = PictureButton(Frame1, "cmdNew", TwipsRect(3480, 360, 615, 615),
                           QStringLiteral(":/tivor/add.gif"),
                           QStringLiteral("Penambahan Kata Baru"), QStringLiteral("Add"));
    // Its place overlaps the meaning box, which runs from 1440 to 3135, so it stays hidden and out
    // of the keyboard's reach.
    gintIdItem = Place<QLineEdit>(Frame1, "gintIdItem", TwipsRect(240, 2880, 615, 285));
    gintIdItem->setFocusPolicy(Qt::NoFocus);
    gintIdItem->hide();
    // The three buttons stand in a row, each overlapping the next by 15 twips: Add ends at 3480 +
    // 615 = 4095, and Save begins at 4080.
    cmdSave = PictureButton(Frame1, "cmdSave", TwipsRect(4080, 360, 615, 615),
                            QStringLiteral(":/tivor/save.gif"), QStringLiteral("Simpan"),
                            QStringLiteral("Save"));
    txtMeaning =
        Place<windowing::MeaningEdit>(Frame1, "txtMeaning", TwipsRect(240, 1440, 5655, 1695));
    txtMeaning->setFont(editorFont);
    // With the bar always there, the lines don't wrap anew when the text outgrows the box.
    txtMeaning->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to Save instead of typing a tab; otherwise the keyboard order set below would
    // stop here.
    txtMeaning->setTabChangesFocus(true);
    txtMeaning->setAccessibleName(QStringLiteral("Meaning"));
    txtWord = Place<QLineEdit>(Frame1, "txtWord", TwipsRect(240, 600, 3135, 405));
    txtWord->setFont(editorFont);
    txtWord->setAccessibleName(QStringLiteral("Word"));
    // Words and terms as long as the user likes; a line edit stops at 32767 by default.
    txtWord->setMaxLength(std::numeric_limits<int>::max());
    txtSearch->setMaxLength(std::numeric_limits<int>::max());
    // Both boxes treat a paste alike, so text pasted to search for matches the form it has when
    // pasted as a word.
    for (QLineEdit* box : {txtSearch, txtWord}) windowing::PasteAsOneLine(box);
    Label(Frame1, "Label9", TwipsRect(4680, 120, 615, 255), QStringLiteral("Delete"));
    Label(Frame1, "Label6", TwipsRect(4080, 120, 495, 255), QStringLiteral("Save"));
    Label(Frame1, "Label4", TwipsRect(3480, 120, 615, 255), QStringLiteral("Add"));
    Label(Frame1, "Label2", TwipsRect(240, 1080, 1215, 255), QStringLiteral("Meaning/Artinya"));
    Label(Frame1, "Label1", TwipsRect(240, 360, 1095, 255), QStringLiteral("Word/Kata"));

    QLabel* Label7 = Label(client, "Label7", TwipsRect(1800, 5040, 7935, 255),
                           QStringLiteral("Tivor - made by the Tivor developers, free software "
                                          "for everyone who keeps a glossary"),
                           true);
    Label7->setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    SetTextColour(Label7, 0x0080C0FF);
    Picture(client, "Image2", TwipsRect(120, 4680, 1620, 585), QStringLiteral(":/tivor/logo.jpg"));
    QLabel* Label10 =
        Label(client, "Label10", TwipsRect(4800, 360, 735, 375), QStringLiteral("V.1.2"), true);
    Label10->setFont(ClassicFont(QStringLiteral("Arial Black"), 12, true));
    SetTextColour(Label10, 0x0080FFFF);
    // The heading reaches down to 840 + 495 = 1335, past the frame's top at 1080. It is created
    // after the frame and transparent, so it lies over the edge without blanking it.
    Label(client, "Label5", TwipsRect(4560, 840, 975, 495), QStringLiteral("Edit Kata"), true)
        ->setFont(headingFont);
    Label(client, "Cari", TwipsRect(240, 840, 2175, 495), QStringLiteral("Pencarian Kata"), true)
        ->setFont(headingFont);

    // Comes once the labels have their final texts and fonts; a label added below this line would
    // be missed.
    windowing::KeepLabelsWhole(client);

    // Keyboard order; labels, frames and pictures take no focus.
    setTabOrder(txtWord, txtMeaning);
    // Each call starts from the control the last one ended with. Out of sequence, the calls would
    // make a different chain.
    setTabOrder(txtMeaning, cmdSave);
    setTabOrder(cmdSave, txtSearch);
    setTabOrder(txtSearch, lstView);
    setTabOrder(lstView, cmdNew);
    setTabOrder(cmdNew, cmdDelete);
    txtWord->setFocus();

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(Twips(375));
    StatusBar1Panel1 = new QLabel(status);
    StatusBar1Panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBar1Panel1->setMinimumWidth(Twips(1440));  // grows with what it says
    StatusBar1Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Notes from import and export carry file names, which must show as they are and not be read
    // as markup.
    StatusBar1Panel1->setTextFormat(Qt::PlainText);
    status->addWidget(StatusBar1Panel1);
    setStatusBar(status);

    // A fixed window with a title bar and close box, but no minimize or maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The layout holds the window to its size hint, so the user can't resize it, and it follows
    // when its contents change size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Items appear in the order they are added, so the order of these calls is the order on screen.
void frmMain::CreateMenus() {
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuImport = mnuFile->addAction(QStringLiteral("Import\u2026"));
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    mnuExport = mnuFile->addAction(QStringLiteral("Export\u2026"));
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    AddRestoreItem(mnuFile);
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    CreateEditMenu();  // between File and Help
    // Both calls add to mnuEdit, so they must stay after CreateEditMenu.
    AddSearchMeaningsItem(mnuEdit);
    AddCheckSpellingItem(mnuEdit);
    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    // On macOS Qt moves items with names such as About or Exit into the application menu; NoRole
    // keeps them where they were added.
    for (QAction* action : {mnuImport, mnuExport, mnuExit, mnuAbout})
        action->setMenuRole(QAction::NoRole);
}

// The corner asked for is 309 by 360 pixels at 15 twips to a pixel.
void frmMain::PlaceOnScreen() { windowing::PlaceWhole(this, QPoint(Twips(4635), Twips(5400))); }

// At least the designed width, and always wide enough for the largest row number shown.
// Changes only when the number of rows gains or loses a digit.
void frmMain::FitNumberColumn() {
    // An empty list counts as one row, so there is always at least one digit; 12345 rows give 5.
    const int digits = QString::number(qMax(1, model_->rowCount())).size();
    // Measures a row of zeros, "00000" for 12345 rows, instead of the number itself, so the width
    // depends on the digit count alone. This relies on no digit being wider than 0 in the list's
    // font.
    const int needed = lstView->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) +
                       windowing::ReportList::kCellPadding;
    // The same 640 as the first column width in CreateControls; change the two together.
    const int width = qMax(Twips(640), needed);
    // Any other width, however it came about, is put back here, while a width already right is
    // left untouched.
    if (lstView->columnWidth(WordListModel::NumberColumn) != width)
        lstView->setColumnWidth(WordListModel::NumberColumn, width);
}

}  // namespace tivor::mainwindow
