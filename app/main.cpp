// SPDX-License-Identifier: MIT
#include "Application.h"
#include "DictionaryLocation.h"
#include "KeyboardMenus.h"
#include "ReturnMemory.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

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
    tivor::mainwindow::frmMain window;
    if (!window.Load(dictionary)) return 1;
    window.show();
    return QApplication::exec();
}
