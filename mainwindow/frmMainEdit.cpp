// SPDX-License-Identifier: MIT
// Edit > Undo, Redo and Update Word: the window's own changes to the dictionary, taken back
// and made again one at a time, and a word corrected in place under its own Id.
#include "frmMain.h"

#include "Alert.h"
#include "CountText.h"
#include "Fold.h"
#include "MeaningEdit.h"
#include "ReportList.h"
#include "WordListModel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <unordered_set>

namespace tivor::mainwindow {

namespace {

using Row = store::Dictionary::Row;

// A word as the status bar and the Alerts name it: on one line, cut short when long.
QString Quoted(const QString& word) {
    QString shown = word;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (shown.size() > 30) shown = shown.left(29) + QChar(0x2026);
    return QStringLiteral("'%1'").arg(shown);
}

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

bool frmMain::EditorHoldsAChange() const {
    if (!shown_.found) return !txtWord->text().isEmpty() || !txtMeaning->document()->isEmpty();
    return txtWord->text() != shown_.word || txtMeaning->Meaning() != shown_.meaning;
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
    history_.Record({QStringLiteral("Save of %1").arg(Quoted(store::TrimSpaces(word))),
                     {},
                     {{id, AsText(word.toUtf8()), AsText(meaning.toUtf8())}},
                     gConn->FilesTakenIn()});
    BackupsChanged();
    UpdateEditMenu();
}

void frmMain::NoteDeleted(const store::Entry& entry) {
    history_.Record({QStringLiteral("Delete of %1").arg(Quoted(entry.word)),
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
    step.after.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        step.after.push_back({ids[i], AsText(entries[i].word), AsText(entries[i].meaning)});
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
    const std::vector<Row>& from = undo ? step->after : step->before;
    const std::vector<Row>& to = undo ? step->before : step->after;
    // A whole import goes back in one transaction, where no event loop may run.
    const bool many = from.size() + to.size() > 1;
    if (many) QApplication::setOverrideCursor(Qt::WaitCursor);
    const store::DbError error =
        gConn->ChangeRows(from, to, QStringLiteral("the %1 was not %2").arg(what, verb));
    if (many) QApplication::restoreOverrideCursor();
    if (error) {
        // A busy or read-only file: the step stays, to be tried again.
        if (!error.ChangedElsewhere()) {
            ShowDbError(error);
            return;
        }
        // Undone or redone, it would overwrite another program's change: it is let go. When
        // another file has taken the dictionary's place, so is every other step.
        const bool otherFile = step->file != gConn->FilesTakenIn();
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
    if (shown_.found && to.size() != 1) {
        std::unordered_set<qint64> kept;
        for (const Row& row : to) kept.insert(row.id);
        for (const Row& row : from)
            if (row.id == shown_.id && !kept.count(row.id)) {
                const bool unchanged = !EditorHoldsAChange();
                shown_.found = false;
                if (unchanged) {
                    txtWord->clear();
                    txtMeaning->clear();
                }
                break;
            }
    }
    const std::vector<Row> landed = to.size() == 1 ? to : std::vector<Row>{};
    undo ? history_.Undone() : history_.Redone();  // `from` and `to` go with the step
    BackupsChanged();
    ShowWords(QString());
    if (!landed.empty()) HighlightAndLoad(landed.front().id);
    AddToStatus((undo ? QStringLiteral("Undid: ") : QStringLiteral("Redid: ")) + what);
    UpdateEditMenu();
}

void frmMain::mnuUpdateWord_Click() {
    if (gintIdItem->text().isEmpty() || !shown_.found) {
        windowing::ShowAlert(this, QStringLiteral("Click the word to update in the list first."));
        return;
    }
    // Save's checks, with Save's words.
    const QString word = txtWord->text();
    const QString meaning = txtMeaning->Meaning();
    if (word.isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the word. "));
        return;
    }
    if (meaning.isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the meaning of word."));
        return;
    }
    const Row was = StoredRow(shown_);
    const Row now{shown_.id, word.toUtf8(), meaning.toUtf8()};
    if (now.word == was.word && now.meaning == was.meaning) return;  // nothing to store
    if (store::DbError error =
            gConn->ChangeRows({was}, {now}, QStringLiteral("nothing was updated"))) {
        // The editor keeps what was typed.
        error.ChangedElsewhere() ? ShowChangedElsewhere(error) : ShowDbError(error);
        return;
    }
    const QString what = Quoted(shown_.word);
    history_.Record(
        {QStringLiteral("Update of %1").arg(what), {was}, {now}, gConn->FilesTakenIn()});
    BackupsChanged();
    ShowWords(QString());
    HighlightAndLoad(now.id);
    AddToStatus(QStringLiteral("Updated %1").arg(what));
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
