// SPDX-License-Identifier: MIT
#include "Job.h"

#include <QThread>

namespace tivor::exchange {

Job::Job(Work work, QObject* parent) : QObject(parent), work_(std::move(work)) {}

Job::~Job() {
    if (!thread_) return;
    Cancel();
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

void Job::Report(std::size_t done, std::size_t total) {
    // About a hundred steps in all are enough for a progress bar.
    const std::size_t step = total / 100 + 1;
    if (done != total && done < reported_ + step && done >= reported_) return;
    reported_ = done;
    emit Progressed(done, total);
}

}  // namespace tivor::exchange
