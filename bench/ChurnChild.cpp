// SPDX-License-Identifier: MIT
// Started by tivor-bench: opens the main window on a dictionary as the program does, then uses
// it as a user would, through its menus, and prints the resident memory (KiB) after each step
// once the window has had a moment to let go of what the step left over:
//   fresh  after-import  after-undo  after-meanings-on-and-off  after-a-save
// Every question is answered as a user adding a whole file does ("Add All", "Yes").
#include "FileDialogs.h"
#include "ProcessMemory.h"
#include "ReportList.h"
#include "ReturnMemory.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// What a user waits for after a step: the list painted, and five seconds of the window's own
// looks (the reads the step brought land, and what they left over is let go).
long SettledKiB(tivor::mainwindow::frmMain& window) {
    window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"))
        ->viewport()
        ->repaint();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return tivor::bench::StatusKiB("VmRSS:");
}

// Answers every question box: "Add All" (YesToAll) where offered, else Yes, else OK.
void AnswerQuestions() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    for (auto answer : {QMessageBox::YesToAll, QMessageBox::Yes, QMessageBox::Ok}) {
        if (QAbstractButton* button = box->button(answer)) {
            button->click();
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    tivor::store::GiveLargeBlocksBack();  // as the program does, first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString csv = QString::fromLocal8Bit(argv[2]);
    tivor::mainwindow::frmMain window;
    window.show();
    if (!window.Load(QString::fromLocal8Bit(argv[1]))) return 1;
    const long fresh = SettledKiB(window);

    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, &AnswerQuestions);
    answers.start(20);
    tivor::windowing::SetFileChooser([&](bool save) { return save ? QString() : csv; });
    auto action = [&](const char* name) {
        window.findChild<QAction*>(QLatin1String(name))->trigger();
        return SettledKiB(window);
    };
    const long imported = action("mnuImport");
    const long undone = action("mnuUndo");
    (void)action("mnuSearchMeanings");                  // on: every meaning read
    const long meanings = action("mnuSearchMeanings");  // and off again
    window.findChild<QLineEdit*>(QStringLiteral("txtWord"))->setText(QStringLiteral("churned"));
    window.findChild<QPlainTextEdit*>(QStringLiteral("txtMeaning"))
        ->setPlainText(QStringLiteral("diaduk"));
    window.findChild<QToolButton*>(QStringLiteral("cmdSave"))->click();
    const long saved = SettledKiB(window);
    std::printf("%ld %ld %ld %ld %ld\n", fresh, imported, undone, meanings, saved);
    return 0;
}
