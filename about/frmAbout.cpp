// SPDX-License-Identifier: MIT
#include "frmAbout.h"

#include "Application.h"
#include "Buttons.h"
#include "Colours.h"
#include "FileOpener.h"
#include "Fonts.h"
#include "Twips.h"
#include "WholeText.h"

#include <QLabel>
#include <QPushButton>

namespace tivor::about {

using windowing::ClassicFont;
using windowing::TwipsRect;

namespace {

// Builds the small modeless window that tells which program this is and opens its help file. The
// constructor sets the window's behaviour, has CreateControls make the controls, and then fixes
// the size and gives the focus to a button made there. All positions are in twips and go through
// the windowing helpers. Closing deletes the dialog, so it has to be created with new, and no
// pointer to it may be used after it closes.
QLabel* Label(QWidget* parent, const QString& name, QRect rect, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed dialog frame with its close box; no caption text, no icon, no min/max box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString());
    setWindowIcon(QIcon());
    setModal(false);
    CreateControls();
    setFixedSize(windowing::TwipsSize(5235, 2910));
    move(windowing::Twips(2340), windowing::Twips(1935));
    // Has to follow CreateControls, since cmdOK is null until then.
    cmdOK->setFocus();
}

void frmAbout::CreateControls() {
    windowing::LoadFonts();
    // Controls without a font of their own inherit this one, here the Label3 lines and cmdOK.
    setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, false));
    windowing::SetBackground(this, 0x00FFFFFF);

    auto* Image1 = Label(this, QStringLiteral("Image1"), TwipsRect(120, 480, 2145, 1050), {});
    Image1->setPixmap(QPixmap(QStringLiteral(":/tivor/about.jpg")));
    // Stretches the picture to fill the rectangle, whatever its own proportions.
    Image1->setScaledContents(true);

    Label1 = Label(this, QStringLiteral("Label1"), TwipsRect(720, 0, 4095, 615),
                   windowing::AppTitle() + QStringLiteral(" V.1.2"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(ClassicFont(QStringLiteral("Tahoma"), 12, true));

    const QString lines[4] = {
        QStringLiteral("Dibuat oleh para pengembang Tivor"),
        QStringLiteral("sebagai perangkat lunak bebas"),
        QStringLiteral("dipersembahkan untuk Indonesia"),
        QStringLiteral("untuk siapa saja yang belajar kata-kata baru"),
    };
    // The lines start 240 twips apart. The last is 495 high instead of 255, which leaves room for
    // its longer text to wrap.
    const QRect places[4] = {TwipsRect(2400, 360, 2895, 255), TwipsRect(2400, 600, 2415, 255),
                             TwipsRect(2400, 840, 2415, 255), TwipsRect(2400, 1080, 2415, 495)};
    for (int i = 0; i < 4; ++i) {
        Label3[i] = Label(this, QStringLiteral("Label3_%1").arg(i), places[i], lines[i]);
        Label3[i]->setProperty("index", i);
        Label3[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label3[i]->setWordWrap(true);
        windowing::PaintAsButtonFace(Label3[i]);
    }

    Label2 = Label(this, QStringLiteral("Label2"), TwipsRect(360, 1680, 3975, 255),
                   QStringLiteral("https://tivor.example/"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFont(ClassicFont(QStringLiteral("Tahoma"), 9, true));
    // The blue part is in the high byte of the three: 0x80 blue, 0 green, 0 red.
    windowing::SetTextColour(Label2, 0x00800000);  // dark blue

    Command1 = new QPushButton(QStringLiteral("Help/Bantuan"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(240, 2040, 2175, 735));
    Command1->setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    // Buttons in a QDialog are auto-default, so Command1 would take over as default button while
    // focused. With this off cmdOK stays the default, and Enter on Command1 needs the PressOnEnter
    // below.
    Command1->setAutoDefault(false);
    windowing::PressOnEnter(Command1);  // opens the help; About stays open
    windowing::MarkFocus(Command1);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(3000, 2160, 1260, 345));
    cmdOK->setDefault(true);  // Enter; QDialog gives Esc to reject(), which closes it too
    windowing::MarkFocus(cmdOK);

    windowing::KeepLabelsWhole(this);

    // Tab follows creation order unless told otherwise, which would put Command1 first.
    setTabOrder(cmdOK, Command1);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
}

void frmAbout::cmdOK_Click() { close(); }

void frmAbout::Command1_Click() {
    windowing::OpenWithDesktop(windowing::AppFile(QStringLiteral("help.chm")));
}

}  // namespace tivor::about
