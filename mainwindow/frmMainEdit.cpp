// SPDX-License-Identifier: MIT
// Edit > Undo, Redo and Update Word: the window's own changes to the dictionary, taken back
// and made again one at a time, and a word corrected in place under its own Id.
#include "frmMain.h"

#include "Alert.h"
#include "CountText.h"
#include "Fold.h"
#include "MeaningEdit.h"
#include "QuotedWord.h"
#include "ReportList.h"
#include "ReturnMemory.h"
#include "WordListModel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <unordered_set>

namespace tivor::mainwindow {

namespace {

using Row = store::Dictionary::Row;

// What the file holds for an entry the editor was loaded with.
Row StoredRow(const store::Entry& entry) {
    return {entry.id, entry.storedWord, entry.storedMeaning};
}

// Text the store bound as text: an empty value is empty text, never NULL.
QByteArray AsText(const QByteArray& utf8) { return utf8.isNull() ? QByteArray("") : utf8; }

// Undo and Redo keys pressed in a text box are the box's own (its typing is undone), also
// where the platform's text boxes do not use them (Ctrl+Y on Linux): a dictionary change is
// never taken back by a key meant for the text.
class TextBoxesKeepEditKeys : public QObject {
public:
    TextBoxesKeepEditKeys(QObject* parent, QList<QAction*> actions)
        : QObject(parent), actions_(std::move(actions)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : actions_)
            for (const QKeySequence& shortcut : action->shortcuts())
                if (shortcut == pressed) {
                    event->accept();  // delivered to the box as a key press
                    return true;
                }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QAction*> actions_;
};

}  // namespace

void frmMain::CreateEditMenu() {
    mnuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = mnuEdit->addAction(QStringLiteral("Undo"));
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuRedo = mnuEdit->addAction(QStringLiteral("Redo"));
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    mnuRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mnuEdit->addSeparator();
    mnuUpdateWord = mnuEdit->addAction(QStringLiteral("Update Word"));
    mnuUpdateWord->setObjectName(QStringLiteral("mnuUpdateWord"));
    // A key no text box takes on any platform in Qt's standard bindings, so that it works
    // while the user is still typing: Ctrl+U deletes the line in a line edit on Linux, Ctrl+K
    // the rest of it, Ctrl+E and Ctrl+A move in it there and on macOS. Ctrl+Enter is none of
    // them; a multi-line box breaks the line on Shift+Enter, and on Control+Enter on macOS,
    // where Qt's Ctrl is the Command key.
    // The first is the one the menu shows: "Enter", as the key is labelled.
    mnuUpdateWord->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    for (QAction* action : {mnuUndo, mnuRedo, mnuUpdateWord}) {
        action->setMenuRole(QAction::NoRole);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(mnuUndo, &QAction::triggered, this, &frmMain::mnuUndo_Click);
    connect(mnuRedo, &QAction::triggered, this, &frmMain::mnuRedo_Click);
    connect(mnuUpdateWord, &QAction::triggered, this, &frmMain::mnuUpdateWord_Click);
    auto* keep = new TextBoxesKeepEditKeys(this, {mnuUndo, mnuRedo});
    for (QWidget* box : {static_cast<QWidget*>(txtWord), static_cast<QWidget*>(txtMeaning),
                         static_cast<QWidget*>(txtSearch)})
        box->installEventFilter(keep);
    // Update Word is offered while the editor holds something else than the entry loaded.
    connect(txtWord, &QLineEdit::textChanged, this, &frmMain::UpdateEditMenu);
    connect(txtMeaning, &QPlainTextEdit::textChanged, this, &frmMain::UpdateEditMenu);
    UpdateEditMenu();
}

// With no entry in the editor there is nothing to update: what was typed after Add is a
// new word, which Save stores.
bool frmMain::EditorHoldsAChange() const {
    return entryInEditor_ && shown_.found && (WordChanged() || MeaningChanged());
}

// Compared with what the boxes gave at the load, not with the stored text: the boxes show
// it trimmed, with every line break as a newline.
bool frmMain::WordChanged() const { return txtWord->text() != shownWord_; }

bool frmMain::MeaningChanged() const { return txtMeaning->Meaning() != shownMeaning_; }

void frmMain::NoteEntryInEditor(bool found) {
    entryInEditor_ = found;
    shownWord_ = txtWord->text();
    shownMeaning_ = txtMeaning->Meaning();
    UpdateEditMenu();
}

void frmMain::LeaveEntry() {
    entryInEditor_ = false;
    shownWord_.clear();
    shownMeaning_.clear();
    UpdateEditMenu();
}

void frmMain::UpdateEditMenu() {
    if (!mnuUndo) return;
    // Changes made to a file that is no longer at the path cannot be undone on the one there.
    if (gConn) history_.ForgetAllBut(gConn->FilesTakenIn());
    mnuUndo->setEnabled(history_.NextUndo() != nullptr);
    mnuRedo->setEnabled(history_.NextRedo() != nullptr);
    mnuUpdateWord->setEnabled(EditorHoldsAChange());
}

void frmMain::NoteSaved(qint64 id, const QString& word, const QString& meaning) {
    history_.Record({QStringLiteral("Save of %1").arg(QuotedWord(store::TrimSpaces(word))),
                     {},
                     {{id, AsText(word.toUtf8()), AsText(meaning.toUtf8())}},
                     gConn->FilesTakenIn()});
    BackupsChanged();
    UpdateEditMenu();
}

void frmMain::NoteDeleted(const store::Entry& entry) {
    history_.Record({QStringLiteral("Delete of %1").arg(QuotedWord(entry.word)),
                     {StoredRow(entry)},
                     {},
                     gConn->FilesTakenIn()});
    BackupsChanged();
    UpdateEditMenu();
}

void frmMain::NoteImported(const std::vector<store::NewEntry>& entries,
                           const std::vector<qint64>& ids, const QString& from) {
    if (!entries.empty()) BackupsChanged();
    if (ids.size() != entries.size() || ids.empty()) return;  // nothing known to take back
    EditStep step{QStringLiteral("Import of %1 from %2")
                      .arg(CountText(entries.size(), "word", "words"), from),
                  {},
                  {},
                  gConn->FilesTakenIn()};
    qsizetype bytes = 0;
    for (const store::NewEntry& entry : entries) bytes += entry.word.size() + entry.meaning.size();
    step.after.Reserve(entries.size(), bytes);
    for (std::size_t i = 0; i < entries.size(); ++i)
        step.after.Add({ids[i], AsText(entries[i].word), AsText(entries[i].meaning)});
    history_.Record(std::move(step));
    UpdateEditMenu();
}

void frmMain::mnuUndo_Click() { UndoOrRedo(true); }

void frmMain::mnuRedo_Click() { UndoOrRedo(false); }

void frmMain::UndoOrRedo(bool undo) {
    const EditStep* step = undo ? history_.NextUndo() : history_.NextRedo();
    if (!step) return;
    const QString what = step->what;
    const QString verb = undo ? QStringLiteral("undone") : QStringLiteral("redone");
    if (step->file != gConn->FilesTakenIn()) {
        history_.ForgetAllBut(gConn->FilesTakenIn());  // `step` goes with the others
        UpdateEditMenu();
        windowing::ShowAlert(
            this, QStringLiteral("Another file has taken the place of %1 since the %2, so it was "
                                 "not %3. Undo and Redo start afresh on the file that is there "
                                 "now.")
                      .arg(QFileInfo(gConn->Path()).fileName(), what, verb));
        return;
    }
    // Unpacked for the store while it works; let go (and their room given back) after.
    std::vector<Row> from, to;
    QString unreadable;
    if (!(undo ? step->after : step->before).Unpacked(&from, &unreadable) ||
        !(undo ? step->before : step->after).Unpacked(&to, &unreadable)) {
        undo ? history_.DropNextUndo() : history_.DropNextRedo();
        UpdateEditMenu();
        windowing::ShowAlert(this,
                             QStringLiteral("The %1 was not %2: nothing was changed. %3"
                                            "\n\nIt is no longer offered to %4.")
                                 .arg(what, verb, unreadable,
                                      undo ? QStringLiteral("undo") : QStringLiteral("redo")));
        return;
    }
    // A whole import goes back in one transaction, where no event loop may run: a large one
    // on a thread of its own behind the runner's dialog, so that the window keeps painting.
    // Up to this many rows change on the window's thread, in a few milliseconds.
    constexpr std::size_t kMostChangedHere = 5000;
    const QString refused = QStringLiteral("the %1 was not %2").arg(what, verb);
    const QString label =
        (undo ? QStringLiteral("Undoing the %1\u2026") : QStringLiteral("Redoing the %1\u2026"))
            .arg(what.left(1).toLower() + what.mid(1));
    const store::DbError error =
        from.size() + to.size() <= kMostChangedHere
            ? gConn->ChangeRows(from, to, refused)
            : gConn->ChangeRowsElsewhere(from, to, refused, [&](const std::function<void()>& work) {
                  RunToTheEnd(label, work);
              });
    const bool large = from.size() + to.size() > kMostChangedHere;
    const std::size_t changed = to.size();
    const qint64 landed = changed == 1 ? to.front().id : 0;
    std::unordered_set<qint64> kept;
    if (shown_.found && changed != 1)
        for (const Row& row : to) kept.insert(row.id);
    const bool shownGoes =
        shown_.found && changed != 1 && std::any_of(from.begin(), from.end(), [&](const Row& row) {
            return row.id == shown_.id && !kept.count(row.id);
        });
    std::vector<Row>().swap(from);
    std::vector<Row>().swap(to);
    kept = {};
    // The rows unpacked, and the words read again after a large change, leave their room in
    // the heaps.
    if (large) {
        store::ReturnFreedMemory();
        giveBackMemory_ = true;  // and what the reads after it free
    }
    if (error) {
        // A busy or read-only file: the step stays, to be tried again.
        if (!error.ChangedElsewhere()) {
            ShowDbError(error);
            return;
        }
        // Undone or redone, it would overwrite another program's change: it is let go. When
        // another file has taken the dictionary's place, so is every other step.
        const bool otherFile = step->file != gConn->FilesTakenIn();
        if (!otherFile && IdTakenFrom(*step, undo)) {
            OfferUnderNewId(undo, error);
            return;
        }
        undo ? history_.DropNextUndo() : history_.DropNextRedo();
        ShowWords(txtSearch->text());
        UpdateEditMenu();
        const QString after =
            otherFile ? QStringLiteral("Undo and Redo start afresh on the file that is there now.")
                      : QStringLiteral("It is no longer offered to %1.")
                            .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"));
        windowing::ShowAlert(this, error.Text() + QStringLiteral("\n\n") + after);
        return;
    }
    // The editor's entry is gone: as after Delete, it keeps its Id but nothing to act on.
    if (shownGoes) {
        const bool unchanged = entryInEditor_ && !WordChanged() && !MeaningChanged();
        shown_.found = false;
        entryInEditor_ = false;
        if (unchanged) {
            txtWord->clear();
            txtMeaning->clear();
        }
    }
    undo ? history_.Undone() : history_.Redone();  // `step` moves to the other side
    BackupsChanged();
    ShowWords(QString());
    if (changed == 1) HighlightAndLoad(landed);
    AddToStatus((undo ? QStringLiteral("Undid: ") : QStringLiteral("Redid: ")) + what);
    UpdateEditMenu();
}

void frmMain::mnuUpdateWord_Click() {
    if (gintIdItem->text().isEmpty() || !shown_.found || !entryInEditor_) {
        windowing::ShowAlert(this, QStringLiteral("Click the word to update in the list first."));
        return;
    }
    // A field the user left as it was shown keeps the bytes stored, blanks and line breaks
    // and all; one that was changed is stored as typed, after Save's checks, with Save's words.
    const bool wordChanged = WordChanged();
    const bool meaningChanged = MeaningChanged();
    const QString word = txtWord->text();
    const QString meaning = txtMeaning->Meaning();
    if (wordChanged && word.isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the word. "));
        return;
    }
    if (meaningChanged && meaning.isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the meaning of word."));
        return;
    }
    const Row was = StoredRow(shown_);
    const Row now{shown_.id, wordChanged ? word.toUtf8() : was.word,
                  meaningChanged ? meaning.toUtf8() : was.meaning};
    const QString what = QuotedWord(shown_.word);
    if (now.word == was.word && now.word.isNull() == was.word.isNull() &&
        now.meaning == was.meaning && now.meaning.isNull() == was.meaning.isNull()) {
        // Typed as it is stored (blanks the box does not show): as after an update.
        ShowWords(QString());
        HighlightAndLoad(shown_.id);
        AddToStatus(QStringLiteral("Nothing to update: %1 is stored so already").arg(what));
        return;
    }
    // The store writes it only while the row still holds what was shown.
    if (store::DbError error =
            gConn->ChangeRows({was}, {now}, QStringLiteral("nothing was updated"))) {
        // The editor keeps what was typed.
        error.ChangedElsewhere() ? ShowChangedElsewhere(error) : ShowDbError(error);
        return;
    }
    history_.Record(
        {QStringLiteral("Update of %1").arg(what), {was}, {now}, gConn->FilesTakenIn()});
    BackupsChanged();
    ShowWords(QString());
    HighlightAndLoad(now.id);
    AddToStatus(QStringLiteral("Updated %1").arg(what));
    UpdateEditMenu();
}

bool frmMain::IdTakenFrom(const EditStep& step, bool undo) {
    const PackedRows& from = undo ? step.after : step.before;
    const PackedRows& to = undo ? step.before : step.after;
    if (!from.empty() || to.size() != 1) return false;
    store::Entry there;
    return !gConn->ReadEntry(to.FirstId(), &there) && there.found;
}

// A word deleted (or a saved one undone) cannot come back under its own Id once another
// program has given that Id to a word of its own; it can come back under a new one.
void frmMain::OfferUnderNewId(bool undo, const store::DbError& refusal) {
    const EditStep* step = undo ? history_.NextUndo() : history_.NextRedo();
    const Row row = (undo ? step->before : step->after).First();
    const QString what = step->what;
    const std::uint64_t file = step->file;
    ShowWords(txtSearch->text());  // the file as it is, while the user decides
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Alert"),
        refusal.Text() +
            QStringLiteral("\n\nBring %1 back under a new Id? If not, it is no "
                           "longer offered to %2.")
                .arg(QuotedWord(QString::fromUtf8(store::TrimSpaces(QByteArrayView(row.word)))),
                     undo ? QStringLiteral("undo") : QStringLiteral("redo")),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    const bool yes = box.exec() == QMessageBox::Yes;
    // The window's looks at the file ran while the box was open: the step may be gone.
    step = undo ? history_.NextUndo() : history_.NextRedo();
    if (!step || step->what != what || step->file != file || file != gConn->FilesTakenIn()) {
        UpdateEditMenu();
        return;
    }
    if (!yes) {
        undo ? history_.DropNextUndo() : history_.DropNextRedo();
        UpdateEditMenu();
        return;
    }
    qint64 newId = 0;
    if (store::DbError error = gConn->PutBackUnderNewId(row, &newId)) {
        // A busy or read-only file: the step stays, to be tried again.
        error.ChangedElsewhere() ? ShowChangedElsewhere(error) : ShowDbError(error);
        UpdateEditMenu();
        return;
    }
    undo ? history_.UndoneUnderNewId(row.id, newId) : history_.RedoneUnderNewId(row.id, newId);
    ShowWords(QString());
    HighlightAndLoad(newId);
    AddToStatus((undo ? QStringLiteral("Undid: ") : QStringLiteral("Redid: ")) + what +
                QStringLiteral(", under a new Id"));
    UpdateEditMenu();
}

// As a move onto the row does: highlighted, in sight, and its entry read into the editor.
void frmMain::HighlightAndLoad(qint64 id) {
    const store::Listing& listing = model_->Listing();
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.IdAt(i) != id) continue;
        const int row = static_cast<int>(i);
        const QModelIndex index = model_->index(row, WordListModel::WordColumn);
        const bool alreadyThere = lstView->currentIndex().row() == row;
        lstView->setCurrentIndex(index);
        lstView->scrollTo(index);
        if (alreadyThere) lstView_ItemClick(row);
        return;
    }
}

}  // namespace tivor::mainwindow
