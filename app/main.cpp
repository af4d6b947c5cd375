// SPDX-License-Identifier: MIT
#include "Application.h"
#include "DictionaryLocation.h"
#include "FirstPaint.h"
#include "GlobalShortcut.h"
#include "KeyboardMenus.h"
#include "LookUpTerm.h"
#include "OneWindow.h"
#include "ReportList.h"
#include "ReturnMemory.h"
#include "Selection.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A term from another start or the global key; while a box asks the user something, that
// box comes forward instead and the search stays as it is.
void TakeTerm(tivor::mainwindow::frmMain& window, const QString& term) {
    if (QWidget* modal = QApplication::activeModalWidget())
        tivor::windowing::BringForward(modal);
    else
        window.LookUp(term);
}

}  // namespace

int main(int argc, char* argv[]) {
    tivor::store::GiveLargeBlocksBack();  // before the dictionary's first large block
#ifdef Q_OS_WIN
    // Held until the process ends: the installer and the uninstaller look for this name and
    // ask for Tivor to be closed before they replace or remove its files.
    CreateMutexW(nullptr, FALSE, L"Local\\org.tivor.Tivor.Running");
#endif
    QApplication app(argc, argv);
    tivor::windowing::UseKeyboardMenus(app);
    QApplication::setApplicationName(tivor::windowing::AppTitle());
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setDesktopFileName(QStringLiteral("org.tivor.Tivor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tivor/tivor.ico")));

    const QString dictionary = tivor::windowing::DictionaryPath();
    if (dictionary.isEmpty()) return 1;  // the user chose not to start without their words

    // Words to look up (none on a plain start), handed to the window open on this
    // dictionary when there is one.
    const auto request = tivor::windowing::ReadLookUpArguments(app.arguments().mid(1));
    const QString term = request.fromSelection ? tivor::windowing::SelectedTerm() : request.term;
    tivor::windowing::OneWindow one(dictionary);
    if (one.HandOver(term) || (!one.Listen() && one.HandOver(term))) return 0;

    tivor::mainwindow::frmMain window;
    tivor::app::QuitAfterFirstPaintIfAsked(
        window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"))->viewport());
    // A plain start paints the list as soon as the words are read; a term to look up is
    // searched before the window shows.
    if (term.isEmpty() ? !window.LoadShown(dictionary) : !window.Load(dictionary)) return 1;
    if (!term.isEmpty()) window.LookUp(term);
    QObject::connect(&one, &tivor::windowing::OneWindow::Asked, &window,
                     [&window](const QString& asked) { TakeTerm(window, asked); });
    one.StartTaking();
    tivor::windowing::GlobalShortcut key;
    QObject::connect(&key, &tivor::windowing::GlobalShortcut::Pressed, &window,
                     [&window] { TakeTerm(window, tivor::windowing::SelectedTerm()); });
    const QKeySequence keys = tivor::windowing::LookUpShortcut();
    if (key.Register(keys) == tivor::windowing::GlobalShortcut::Outcome::Taken)
        window.AddToStatus(tivor::windowing::ShortcutTakenNote(keys));
    if (!term.isEmpty())
        window.show();
    else if (window.isHidden())
        return 0;  // closed by the user while the words were put in order
    return QApplication::exec();
}
