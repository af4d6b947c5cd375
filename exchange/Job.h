// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class QThread;

namespace tivor::exchange {

// Long work (an import's reading or writing, an export, the Access conversion at start) on a
// thread of its own, so that the window keeps painting and no event loop runs inside the
// work's transaction. It reports by signal, on the thread that made the job. The work may
// read what its maker handed it and write its results; the maker touches neither until
// finished(). It must not match a QRegularExpression: the thread_local Qt keeps for that is,
// with MinGW's runtime, destroyed after the thread's storage has been freed, and the fault
// there, as the thread ends, keeps the Windows program from ever ending.
//
// State: work_ is what runs, once; cancelled_ is set by Cancel() from the maker's thread
// and read by the work; reported_ is the last progress signalled, so that a busy work does
// not flood the maker's queue.
class Job : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(Job& job)>;
    explicit Job(Work work, QObject* parent = nullptr);
    // Cancels and waits for the work to end: nothing outlives the job.
    ~Job() override;

    void Start();
    void Cancel() { cancelled_ = true; }
    // For the work: whether to stop.
    bool Cancelled() const { return cancelled_; }
    // For the work, from its thread: how far it has come.
    void Report(std::size_t done, std::size_t total);

signals:
    void Progressed(qulonglong done, qulonglong total);
    void Finished();

private:
    Work work_;
    std::atomic<bool> cancelled_{false};
    std::size_t reported_ = 0;  // touched by the work's thread only
    QThread* thread_ = nullptr;
};

}  // namespace tivor::exchange
