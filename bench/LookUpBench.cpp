// SPDX-License-Identifier: MIT
// `tivor WORD` looking a word up in the window already open on the real dictionary: from the
// command started to the open window's list painted with the word's words, against the
// start-up of a second window on the same file (to its first painted list), alternately.
#include "Data.h"
#include "OneWindow.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace tivor;

namespace {

double lookUpMs = -1, startupMs = -1;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void PaintList(mainwindow::frmMain& window) {
    window.findChild<windowing::ReportList*>(QStringLiteral("lstView"))->viewport()->repaint();
}

void LookUpAgainstStartup(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    const QString built =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tivor"));
    if (path.isEmpty() || !QFile::exists(built)) {
        state.SkipWithError("needs real.mdb (bench/make-real-dictionary.sh) and tivor beside us");
        return;
    }
    // The program in a portable folder of its own, whose Tivor.mdb is the real dictionary.
    QTemporaryDir portable;
    const QString program = portable.filePath(QStringLiteral("tivor"));
    if (!QFile::copy(built, program) ||
        !QFile::link(path, portable.filePath(QStringLiteral("Tivor.mdb")))) {
        state.SkipWithError("cannot make the portable folder");
        return;
    }
    mainwindow::frmMain open;
    windowing::OneWindow one(path);
    if (!open.Load(path) || !one.Listen()) {
        state.SkipWithError("cannot open the real dictionary and its channel");
        return;
    }
    QObject::connect(&one, &windowing::OneWindow::Asked, &open, &mainwindow::frmMain::LookUp);
    one.StartTaking();
    open.show();
    PaintList(open);

    const char* const words[] = {"schaft", "ung"};  // in turn, so that each changes the list
    double ours = 0, second = 0;
    int turn = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool painted = false;
        // After LookUp, which was connected first and fills the list before it returns.
        const auto shown = QObject::connect(&one, &windowing::OneWindow::Asked, &loop, [&] {
            PaintList(open);
            painted = true;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        QProcess command;
        auto start = std::chrono::steady_clock::now();
        command.start(program, {QString::fromUtf8(words[turn++ % 2])});
        loop.exec();
        ours += Since(start);
        QObject::disconnect(shown);
        state.PauseTiming();
        // With our events served: the command ends once we have answered it.
        if (command.state() != QProcess::NotRunning) {
            QEventLoop ended;
            QObject::connect(&command, &QProcess::finished, &ended, &QEventLoop::quit);
            QTimer::singleShot(30000, &ended, &QEventLoop::quit);
            ended.exec();
        }
        if (!painted || command.exitCode() != 0) {
            state.SkipWithError("the word never reached the open window");
            return;
        }
        start = std::chrono::steady_clock::now();
        {
            mainwindow::frmMain window;
            window.Load(path);
            window.show();
            PaintList(window);
            second += Since(start);
        }
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["lookup_ms"] = lookUpMs = ours / n;
    state.counters["second_window_ms"] = startupMs = second / n;
    state.counters["ratio"] = ours / second;
}

}  // namespace

BENCHMARK(LookUpAgainstStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void FinishLookUpBench() {
    if (lookUpMs < 0 || startupMs <= 0) return;
    std::printf(
        "tivor WORD to the open window's list painted, real dictionary: %.0f ms = %.2fx a "
        "second window's start-up (%.0f ms)\n",
        lookUpMs, lookUpMs / startupMs, startupMs);
}
