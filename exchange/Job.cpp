// SPDX-License-Identifier: MIT
#include "Job.h"

#include <QThread>

namespace tivor::exchange {

Job::Job(Work work, QObject* parent) : QObject(parent), work_(std::move(work)) {}

Job::~Job() {
    if (!thread_) return;
    Cancel();  // a commit under way ends first
    thread_->wait();
    delete thread_;
}

void Job::Start() {
    thread_ = QThread::create([this] {
        work_(*this);
        emit Finished();
    });
    thread_->start();
}

void Job::Cancel() {
    int running = kRunning;
    stage_.compare_exchange_strong(running, kCancelled);
}

bool Job::BeginCommit() {
    int running = kRunning;
    return stage_.compare_exchange_strong(running, kCommitting) || stage_ == kCommitting;
}

void Job::Report(std::size_t done, std::size_t total) {
    // About a hundred steps in all are enough for a progress bar.
    const std::size_t step = total / 100 + 1;
    if (done != total && done < reported_ + step && done >= reported_) return;
    reported_ = done;
    emit Progressed(done, total);
}

}  // namespace tivor::exchange
