// SPDX-License-Identifier: MIT
#include "Application.h"

#include <QApplication>
#include <QDir>

namespace tivor::windowing {

// AppFile builds on AppFolder, which asks Qt for the executable's folder and so needs the
// application object to exist.
QString AppTitle() { return QStringLiteral("Tivor"); }

QString AppFolder() { return QCoreApplication::applicationDirPath(); }

QString AppFile(const QString& name) { return QDir(AppFolder()).filePath(name); }

void EndProgram() {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace tivor::windowing
