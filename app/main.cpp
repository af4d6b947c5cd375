#include "Application.h"
#include "DictionaryLocation.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(tivor::windowing::AppTitle());
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setDesktopFileName(QStringLiteral("tivor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tivor/tivor.ico")));

    tivor::mainwindow::frmMain window;
    if (!window.Load(tivor::windowing::DictionaryPath())) return 1;
    window.show();
    return QApplication::exec();
}
