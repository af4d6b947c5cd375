// SPDX-License-Identifier: MIT
// Started by tivor-bench for each dictionary: opens the main window on it as the program does,
// paints the list, and prints the resident memory before the dictionary was opened, at its
// highest, and at the end (KiB), so that each size is measured in a process of its own.
#include "ProcessMemory.h"
#include "ReturnMemory.h"
#include "frmMain.h"

#include "ReportList.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    tivor::store::GiveLargeBlocksBack();  // as the program does, first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    tivor::mainwindow::frmMain window;
    window.show();
    QCoreApplication::processEvents();
    const long before = tivor::bench::StatusKiB("VmRSS:");
    if (!window.Load(QString::fromLocal8Bit(argv[1]))) return 1;
    window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"))
        ->viewport()
        ->repaint();
    QCoreApplication::processEvents();
    std::printf("%ld %ld %ld\n", before, tivor::bench::StatusKiB("VmHWM:"),
                tivor::bench::StatusKiB("VmRSS:"));
    return 0;
}
