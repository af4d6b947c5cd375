// SPDX-License-Identifier: MIT
#include "BoundedRun.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

#ifdef Q_OS_WIN
// Windows ends no program with the one that started it, nor tells it by a broken pipe
// until it writes: a reader left by a Tivor that was killed would run on, holding the
// Access file open so that the next start could not rename it. In a job that ends its
// programs once its last handle is closed, the reader goes with us, however we end. (Best
// effort: a Windows before 8 may refuse a program already in a job of its own.)
class EndsWithUs {
public:
    EndsWithUs() : job_(CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job_ && !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits,
                                             sizeof limits)) {
            CloseHandle(job_);
            job_ = nullptr;
        }
    }
    ~EndsWithUs() {
        if (job_) CloseHandle(job_);  // ends the program if it still runs
    }
    void Take(const QProcess& process) {
        const HANDLE program =
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
        if (!program) return;
        if (job_) AssignProcessToJobObject(job_, program);
        CloseHandle(program);
    }

private:
    HANDLE job_;
};
#else
// Elsewhere a reader whose reader is gone meets a broken pipe at its next write, and ends.
class EndsWithUs {
public:
    void Take(const QProcess&) {}
};
#endif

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
    EndsWithUs tie;
    process.start();
    if (!process.waitForStarted()) {
        end.startError = process.errorString();
        return end;
    }
    tie.Take(process);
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
