// SPDX-License-Identifier: MIT
#include "EditHistory.h"

#include "ReturnMemory.h"

#include <algorithm>
#include <functional>

namespace tivor::mainwindow {

namespace {

// Steps of more rows than this (an import's) leave their room in the heap when they go: it is
// given back to the system then, so that memory comes back to what the words need.
constexpr std::size_t kManyRows = 10000;

std::size_t RowsOf(std::vector<EditStep>::const_iterator begin,
                   std::vector<EditStep>::const_iterator end) {
    std::size_t rows = 0;
    for (auto step = begin; step != end; ++step) rows += step->before.size() + step->after.size();
    return rows;
}

void Drop(std::vector<EditStep>& steps, std::vector<EditStep>::iterator begin) {
    const std::size_t rows = RowsOf(begin, steps.end());
    steps.erase(begin, steps.end());
    if (rows > kManyRows) store::ReturnFreedMemory();
}

}  // namespace

void EditHistory::Record(EditStep step) {
    Drop(undone_, undone_.begin());
    step.before.PutAway();  // an import's rows wait out of memory
    step.after.PutAway();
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
    if (!done_.empty()) Drop(done_, done_.end() - 1);
}

void EditHistory::DropNextRedo() {
    if (!undone_.empty()) Drop(undone_, undone_.end() - 1);
}

namespace {

void Renumber(std::vector<EditStep>& steps, qint64 was, qint64 now) {
    for (EditStep& step : steps)
        for (PackedRows* rows : {&step.before, &step.after}) rows->Renumber(was, now);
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
    Drop(done_, std::stable_partition(done_.begin(), done_.end(), std::not_fn(other)));
    Drop(undone_, std::stable_partition(undone_.begin(), undone_.end(), std::not_fn(other)));
}

}  // namespace tivor::mainwindow
