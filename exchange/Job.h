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
// Finished(). It must not match a QRegularExpression: the thread_local Qt keeps for that is,
// with MinGW's runtime, destroyed after the thread's storage has been freed, and the fault
// there, as the thread ends, keeps the Windows program from ever ending.
//
// Cancel is honest: work that commits asks BeginCommit() first, and from then on a Cancel
// comes too late (TooLate()), so that the maker can say so rather than claim a cancel.
//
// State: work_ is what runs, once; stage_ is where it stands (running, cancelled, or past
// the point where it commits), set by Cancel() from the maker's thread and by BeginCommit()
// from the work's, whichever comes first; reported_ is the last progress signalled, so that
// a busy work does not flood the maker's queue.
class Job : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(Job& job)>;
    explicit Job(Work work, QObject* parent = nullptr);
    // Cancels and waits for the work to end: nothing outlives the job.
    ~Job() override;

    void Start();
    // Stops the work unless it has begun to commit; then TooLate() tells so.
    void Cancel();
    // For the work: whether to stop.
    bool Cancelled() const { return stage_ == kCancelled; }
    // For the work, right before it commits: false when cancelled; after true, Cancel no
    // longer stops it.
    bool BeginCommit();
    // A Cancel came after the work began to commit, or would now.
    bool TooLate() const { return stage_ == kCommitting; }
    // For the work, from its thread: how far it has come.
    void Report(std::size_t done, std::size_t total);

signals:
    void Progressed(qulonglong done, qulonglong total);
    void Finished();

private:
    enum Stage { kRunning, kCancelled, kCommitting };
    Work work_;
    std::atomic<int> stage_{kRunning};
    std::size_t reported_ = 0;  // touched by the work's thread only
    QThread* thread_ = nullptr;
};

}  // namespace tivor::exchange
