// SPDX-License-Identifier: MIT
#include "Application.h"
#include "DictionaryLocation.h"
#include "KeyboardMenus.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>

// Starts the program: it sets the application's identity, finds the dictionary, loads it into the
// main window and runs the event loop. Without a path or a successful load it returns 1 before any
// main window is shown.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tivor::windowing::UseKeyboardMenus(app);
    QApplication::setApplicationName(tivor::windowing::AppTitle());
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setDesktopFileName(QStringLiteral("org.tivor.Tivor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tivor/tivor.ico")));

    const QString dictionary = tivor::windowing::DictionaryPath();
    if (dictionary.isEmpty()) return 1;  // the user chose not to start without their words
    // Declared after app, so it is destroyed first; widgets must not outlive the QApplication.
    tivor::mainwindow::frmMain window;
    if (!window.Load(dictionary)) return 1;
    window.show();
    return QApplication::exec();
}
