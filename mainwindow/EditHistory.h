// SPDX-License-Identifier: MIT
#pragma once

#include "PackedRows.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tivor::mainwindow {

// One change the window made to the dictionary: the rows it touched as they were before and
// as it left them, by Id (a saved word is only in `after`, a deleted one only in `before`).
// Undo turns `after` back into `before`, Redo the other way; the store checks each row.
struct EditStep {
    QString what;  // as the status bar names it: "Delete of 'beta'"
    PackedRows before;
    PackedRows after;
    std::uint64_t file = 0;  // the store's FilesTakenIn() when it was made
};

// The window's changes in this run, to undo and redo one at a time.
//
// State: done_ holds the changes in effect, the latest last (the next to undo); undone_
// those undone since the last new change, the latest undone last (the next to redo).
class EditHistory {
public:
    // A new change: what was undone before it can no longer be redone.
    void Record(EditStep step);
    const EditStep* NextUndo() const { return done_.empty() ? nullptr : &done_.back(); }
    const EditStep* NextRedo() const { return undone_.empty() ? nullptr : &undone_.back(); }
    // The next step went through (it moves to the other side) or was refused (it is dropped).
    void Undone();
    void Redone();
    void DropNextUndo();
    void DropNextRedo();
    // The next step went through with its one row put back under the Id `now` instead of
    // `was`, which another program had taken: it, and every step on the same side (made
    // before it, for an undo; after it, for a redo), know the row by its new Id from now on.
    void UndoneUnderNewId(qint64 was, qint64 now);
    void RedoneUnderNewId(qint64 was, qint64 now);
    // Steps made on another file than the one at the path now mean nothing here.
    void ForgetAllBut(std::uint64_t file);

private:
    std::vector<EditStep> done_;
    std::vector<EditStep> undone_;
};

}  // namespace tivor::mainwindow
