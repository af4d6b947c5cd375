// SPDX-License-Identifier: MIT
// Started by tivor-bench for each dictionary: opens the main window on it as the program does,
// paints the list, and prints the resident memory before the dictionary was opened, at its
// highest, and at the end (KiB), so that each size is measured in a process of its own.
#include "ReturnMemory.h"
#include "frmMain.h"

#include "ReportList.h"

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    long value = 0;
    while (status >> word) {
        if (word == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tivor::store::GiveLargeBlocksBack();  // as the program does, first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    tivor::mainwindow::frmMain window;
    window.show();
    QCoreApplication::processEvents();
    const long before = StatusKiB("VmRSS:");
    if (!window.Load(QString::fromLocal8Bit(argv[1]))) return 1;
    window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"))
        ->viewport()
        ->repaint();
    QCoreApplication::processEvents();
    std::printf("%ld %ld %ld\n", before, StatusKiB("VmHWM:"), StatusKiB("VmRSS:"));
    return 0;
}
