// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace tivor::exchange {

// How long a program that is not trusted may run.
struct RunLimits {
    int totalMs = 120000;  // in all
    int stallMs = 5000;    // without a byte on its standard output
};

// How such a run ended.
struct RunEnd {
    enum Kind {
        Exited,      // on its own; exitCode says how
        Crashed,     // on a signal, or killed from outside
        Stalled,     // stopped: nothing on its standard output for stallMs
        TimedOut,    // stopped: it ran longer than totalMs
        Refused,     // stopped: the output was refused
        NotStarted,  // startError says why
    };
    Kind kind = NotStarted;
    int exitCode = 0;
    QByteArray errorTail;  // the end of what it wrote on its standard error
    QString startError;
};

// Takes standard output as it arrives; false stops the program.
using OutputSink = std::function<bool(QByteArrayView)>;

// Runs a program whose output and time cannot be trusted: its standard output goes to sink
// as it arrives, only the last few kilobytes of its standard error are kept, and it is
// stopped (killed) once it breaks a limit or sink refuses. Runs no event loop, so it can
// run on any thread; the QProcess is made, waited on and destroyed on the calling thread
// alone, and the program never outlives the call (nor, on Windows, our process).
RunEnd RunBounded(const QString& program, const QStringList& arguments, const RunLimits& limits,
                  const OutputSink& sink);

// Bytes of standard error kept.
inline constexpr qsizetype kErrorTailBytes = 4096;

}  // namespace tivor::exchange
