// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"
#include "EditHistory.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDateTime;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace tivor::windowing {
class MeaningEdit;
class ReportList;
class Spelling;
}  // namespace tivor::windowing
namespace tivor::exchange {
class Job;
struct ImportPlan;
}  // namespace tivor::exchange
namespace tivor::about {
class frmAbout;
}
namespace tivor::backup {
class Backups;
}

namespace tivor::mainwindow {

class SuggestHint;
class WordListModel;

// The main window: the word list with its search box on the left, the word editor with
// Add, Save and Delete on the right.
//
// State besides the controls: gConn is the open dictionary from Load on; shown_ is the entry
// the editor was last loaded with by a row click (found is false before any, or once we
// deleted it), which Delete removes only while the file still holds it so; readTrouble_ is
// set while searches cannot read the file (they then list the words as last read), and an
// Alert has been shown for that spell unless the file was merely busy.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence: caption, dictionary, every word listed. Returns false when
    // the dictionary cannot be opened; the user has then been told why.
    bool Load(const QString& dictionaryPath);
    // Load at the program's start, with the window shown: a large dictionary's list is
    // painted once every word is read, while they are still being put in order. Until Load
    // returns the window takes no input: keys and clicks wait in the queue for the whole list.
    bool LoadShown(const QString& dictionaryPath);

    // Refills the list with the words that contain the term; an empty term lists all.
    // When the file cannot be read, lists the words as last read, says so in the status
    // bar and returns false; at start, when there is nothing to list, tells the user.
    bool ShowWords(const QString& term);

    // A term from outside the window (another start, the global key): into the search box,
    // and the window to the front. An empty term brings the window only.
    void LookUp(const QString& term);
    // Adds a note to what the status bar says, until the next search.
    void AddToStatus(const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void PlaceOnScreen();
    void ConnectHandlers();
    bool BringOverAccess(const QString& path);
    // Runs work on a thread of its own behind a progress dialog with Cancel; false when
    // cancelled. The window paints meanwhile and takes no input.
    bool RunWithProgress(const QString& label, const std::function<void(exchange::Job&)>& work);
    // The same for work that cannot be cancelled: the dialog has no Cancel.
    void RunToTheEnd(const QString& label, const std::function<void()>& work);
    // Offers a file that is not UTF-8 as read in Windows-1252; true when the user took it.
    bool AcceptWindows1252(const exchange::ImportPlan& utf8,
                           const exchange::ImportPlan& windows1252);
    void ShowDbError(const store::DbError& error);
    void NoteReadTrouble(const store::DbError& error);
    // Other programs' writes, looked for now and then and when a background read has ended:
    // the list is filled again when the words differ from what it shows. Invokable, so that
    // the background read can ask for it by name: Qt then makes the queued call itself.
    Q_INVOKABLE void TakeInOutsideChanges();
    // A write refused because the file no longer held what was shown: the list shows what
    // it holds now, and the user is told.
    void ShowChangedElsewhere(const store::DbError& error);
    void ShowStatus(const QString& term);
    // The first rows of every word and their count, shown and painted while the rest are put
    // in order (LoadShown).
    void ShowFirstRows(std::shared_ptr<const store::WordIndex> first, std::size_t total);
    void WaitForFirstPaint();
    void FitNumberColumn();

    void txtSearch_Change();
    void lstView_ItemClick(int row);
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void mnuImport_Click();
    void mnuExport_Click();
    void mnuExit_Click();
    void mnuAbout_Click();

    // Edit > Search Meanings Too (remembered in the settings file).
    void AddSearchMeaningsItem(QMenu* edit);
    void mnuSearchMeanings_Toggle(bool on);
    // What the status bar adds to the count about the meanings.
    QString MeaningsNote(const QString& term) const;
    QAction* mnuSearchMeanings = nullptr;

    // Edit > Check Spelling (remembered in the settings file).
    void AddCheckSpellingItem(QMenu* edit);
    void mnuCheckSpelling_Toggle(bool on);
    QAction* mnuCheckSpelling = nullptr;
    windowing::Spelling* spelling_ = nullptr;  // marks the editor's misspelled words

    std::unique_ptr<store::Dictionary> gConn;
    store::Entry shown_;
    WordListModel* model_ = nullptr;
    QPointer<about::frmAbout> about_;
    bool readTrouble_ = false;
    bool showEarly_ = false;   // Load shows the first rows as soon as they are known
    bool shownEarly_ = false;  // and it did
    QString readNote_;         // what the status bar says about reading the file; empty when fine
    // What the status bar last added to the count (AddToStatus): kept when the list is filled
    // again for other programs' writes, dropped at the user's next step.
    QString statusNote_;
    QString statusCount_;  // what ShowStatus last set: the count, before any note
    // Long work moved millions of rows through the heaps: what they freed is given back to the
    // system at the first look after the words have settled (no read of them still out).
    bool giveBackMemory_ = false;

    windowing::ReportList* lstView = nullptr;
    QLineEdit* txtSearch = nullptr;
    QLineEdit* txtWord = nullptr;
    windowing::MeaningEdit* txtMeaning = nullptr;
    QLineEdit* gintIdItem = nullptr;
    QToolButton* cmdNew = nullptr;
    QToolButton* cmdSave = nullptr;
    QToolButton* cmdDelete = nullptr;
    QAction* mnuImport = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAbout = nullptr;
    QLabel* StatusBar1Panel1 = nullptr;
    SuggestHint* hint_ = nullptr;  // "did you mean" after the count when nothing is listed

    // ---- Edit menu: Undo, Redo, Update Word (frmMainEdit.cpp) ----
    // history_ holds this run's changes made by this window, to undo and redo; the menu's
    // items are greyed out while there is nothing to undo or redo, and Update Word while the
    // editor holds no entry or the entry as it was loaded. entryInEditor_ is whether the
    // editor holds shown_ (false before any row click and after Add, Save and Delete);
    // shownWord_ and shownMeaning_ are what its boxes gave when it was loaded: a box whose
    // text still equals that is unchanged, and its field keeps its stored bytes.
    void CreateEditMenu();
    void mnuUndo_Click();
    void mnuRedo_Click();
    void mnuUpdateWord_Click();
    void UndoOrRedo(bool undo);
    // What a write of this window did, kept to be undone.
    void NoteSaved(qint64 id, const QString& word, const QString& meaning);
    void NoteDeleted(const store::Entry& entry);
    void NoteImported(const std::vector<store::NewEntry>& entries, const std::vector<qint64>& ids,
                      const QString& from);
    bool EditorHoldsAChange() const;
    void UpdateEditMenu();
    void HighlightAndLoad(qint64 id);
    // A row click has loaded shown_ into the editor (found: there was such a row).
    void NoteEntryInEditor(bool found);
    // Add or Save has left the editor with no entry; Delete's target stays.
    void LeaveEntry();
    bool WordChanged() const;
    bool MeaningChanged() const;
    // The next step puts back one row, and another program's row has its Id.
    bool IdTakenFrom(const EditStep& step, bool undo);
    // Asks whether that row comes back under a new Id, and does as answered.
    void OfferUnderNewId(bool undo, const store::DbError& refusal);

    EditHistory history_;
    bool entryInEditor_ = false;
    QString shownWord_;
    QString shownMeaning_;
    QMenu* mnuEdit = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuUpdateWord = nullptr;
    // ---- end of the Edit menu ----

    // ---- Backups and File > Restore From Backup… (frmMainBackup.cpp) ----
    // backups_ makes the dictionary's backups while this window changes it (null before
    // Load and after the window closed); backupNote_ what the status bar says about them
    // (empty while they go well).
    void StartBackups();    // once the dictionary is open
    void BackupsChanged();  // after each change of ours
    void FinishBackups();   // as the window closes
    Q_INVOKABLE void BackupLanded();
    void AddRestoreItem(QMenu* file);
    void mnuRestore_Click();
    void RestoreBackup(const QString& chosen, const QDateTime& chosenAt);
    std::shared_ptr<backup::Backups> backups_;
    QString backupNote_;
    QAction* mnuRestore = nullptr;
    // ---- end of Backups ----
};

}  // namespace tivor::mainwindow
