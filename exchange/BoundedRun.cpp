// SPDX-License-Identifier: MIT
#include "BoundedRun.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace tivor::exchange {

namespace {

// The last kErrorTailBytes of what the program writes on its standard error.
class ErrorTail {
public:
    void Take(const QByteArray& bytes) {
        tail_ += bytes;
        if (tail_.size() > 2 * kErrorTailBytes) tail_.remove(0, tail_.size() - kErrorTailBytes);
    }
    QByteArray Bytes() const { return tail_.right(kErrorTailBytes); }

private:
    QByteArray tail_;  // up to twice the tail, so that it is cut only now and then
};

void Stop(QProcess* process) {
    process->kill();
    process->waitForFinished();
}

}  // namespace

RunEnd RunBounded(const QString& program, const QStringList& arguments, const RunLimits& limits,
                  const OutputSink& sink) {
    RunEnd end;
    ErrorTail tail;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setReadChannel(QProcess::StandardOutput);
    // QProcess reads both pipes while it waits, and emits this for each piece of standard
    // error, so that what it holds of it never grows past a pipe's worth.
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { tail.Take(process.readAllStandardError()); });
    process.start();
    if (!process.waitForStarted()) {
        end.startError = process.errorString();
        return end;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 lastOutput = 0;
    for (;;) {
        const QByteArray out = process.readAllStandardOutput();
        if (!out.isEmpty()) {
            lastOutput = clock.elapsed();
            if (!sink(out)) {
                end.kind = RunEnd::Refused;
                break;
            }
        }
        if (process.state() == QProcess::NotRunning) {
            end.kind =
                process.exitStatus() == QProcess::NormalExit ? RunEnd::Exited : RunEnd::Crashed;
            end.exitCode = process.exitCode();
            break;
        }
        const qint64 now = clock.elapsed();
        const qint64 stallLeft = lastOutput + limits.stallMs - now;
        const qint64 totalLeft = limits.totalMs - now;
        if (stallLeft <= 0 || totalLeft <= 0) {
            end.kind = stallLeft <= 0 ? RunEnd::Stalled : RunEnd::TimedOut;
            break;
        }
        process.waitForReadyRead(int(std::min(stallLeft, totalLeft)));
    }
    if (process.state() != QProcess::NotRunning) Stop(&process);
    tail.Take(process.readAllStandardError());
    end.errorTail = tail.Bytes();
    return end;
}

}  // namespace tivor::exchange
