// SPDX-License-Identifier: MIT
#pragma once

// What the window benchmarks share: the time from something the user does to the window's
// final paint, keys typed into the search box through the window system, and loaded windows
// kept for every case of a size. Other files register their own cases with BENCHMARK and these.

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

namespace tivor::mainwindow {
class frmMain;
}

namespace tivor::bench {

// The benchmark's application: it notes when each paint of a window has been put on the
// screen, which QApplication itself does not tell.
//
// State: clock_ runs from the start; lastPaint_ is its reading when the last update of a
// window (its paint and flush) ended.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    qint64 LastPaintNs() const { return lastPaint_; }
    qint64 NowNs() const { return clock_.nsecsElapsed(); }

private:
    QElapsedTimer clock_;
    qint64 lastPaint_ = 0;
};

// Seconds from the start of `act` to the end of the last paint it led to, as the user sees
// it: the events are processed until a pass paints nothing more.
double SecondsToFinalPaint(const std::function<void()>& act);

// Lets the window settle untimed: every pending event processed, every paint done.
void Settle();

// The search box set to all of `term` but its last character, settled; then that last key
// (Backspace after "x" for the empty term) pressed on the search box as the window system
// delivers it, timed to the final paint. What a user waits for at each keystroke.
double TypeLastKey(mainwindow::frmMain& window, const QString& term);

// TypeLastKey in every iteration, reported as the benchmark's manual time (register the case
// with UseManualTime()); counts the rows listed.
void TimeLastKeys(benchmark::State& state, mainwindow::frmMain& window, const QString& term);

// A loaded and shown window on a generated dictionary of that many rows, kept for every case
// of that size.
mainwindow::frmMain& GeneratedWindow(int rows);

// A loaded and shown window on the real dictionary, kept for every case; null, with the case
// skipped, when the real dictionary has not been made.
mainwindow::frmMain* RealWindow(benchmark::State& state);

// Loads a window of the caller's own on the real dictionary, closing the kept one; false,
// with the case skipped, when there is none.
bool LoadRealWindow(benchmark::State& state, mainwindow::frmMain* window);

// Closes the kept windows, before the application goes.
void ReleaseWindows();

}  // namespace tivor::bench
