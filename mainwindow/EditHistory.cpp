// SPDX-License-Identifier: MIT
#include "EditHistory.h"

#include <algorithm>

namespace tivor::mainwindow {

void EditHistory::Record(EditStep step) {
    undone_.clear();
    done_.push_back(std::move(step));
}

void EditHistory::Undone() {
    if (done_.empty()) return;
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
}

void EditHistory::Redone() {
    if (undone_.empty()) return;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
}

void EditHistory::DropNextUndo() {
    if (!done_.empty()) done_.pop_back();
}

void EditHistory::DropNextRedo() {
    if (!undone_.empty()) undone_.pop_back();
}

namespace {

void Renumber(std::vector<EditStep>& steps, qint64 was, qint64 now) {
    for (EditStep& step : steps)
        for (auto* rows : {&step.before, &step.after})
            for (store::Dictionary::Row& row : *rows)
                if (row.id == was) row.id = now;
}

}  // namespace

void EditHistory::UndoneUnderNewId(qint64 was, qint64 now) {
    Renumber(done_, was, now);
    Undone();
}

void EditHistory::RedoneUnderNewId(qint64 was, qint64 now) {
    Renumber(undone_, was, now);
    Redone();
}

void EditHistory::ForgetAllBut(std::uint64_t file) {
    const auto other = [file](const EditStep& step) { return step.file != file; };
    done_.erase(std::remove_if(done_.begin(), done_.end(), other), done_.end());
    undone_.erase(std::remove_if(undone_.begin(), undone_.end(), other), undone_.end());
}

}  // namespace tivor::mainwindow
