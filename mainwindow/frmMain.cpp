// SPDX-License-Identifier: MIT
#include "frmMain.h"

#include "Access.h"
#include "Alert.h"
#include "Application.h"
#include "CountText.h"
#include "Job.h"
#include "MeaningEdit.h"
#include "OneWindow.h"
#include "QuotedWord.h"
#include "ReportList.h"
#include "ReturnMemory.h"
#include "SuggestHint.h"
#include "WordListModel.h"
#include "frmAbout.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace tivor::mainwindow {

namespace {

// How often the window looks for other programs' writes while no key is pressed: a look
// costs a few microseconds when nothing changed.
constexpr int kLookForChangesMs = 100;

QString WordCount(std::size_t n, const QString& term) {
    QString text = CountText(n, "word", "words");
    if (!term.isEmpty()) text += QStringLiteral(" for %1").arg(QuotedWord(term));
    return text;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    PlaceOnScreen();
}

frmMain::~frmMain() {
    // The About window has no owner; it goes with the program.
    delete about_.data();
    FinishBackups();
    // Ends any background read while the window it reports to is still whole.
    gConn.reset();
}

bool frmMain::Load(const QString& dictionaryPath) {
    setWindowTitle(windowing::AppTitle());
    exchange::RemoveConversionLeftovers(dictionaryPath);
    if (exchange::IsAccessFile(dictionaryPath) && !BringOverAccess(dictionaryPath)) return false;
    store::DbError error;
    // Called on the background read's thread. By name, not as a functor: a functor's call
    // object would be made by our code on that thread and read on this one, handed over
    // through the event queue's lock inside Qt, which ThreadSanitizer cannot see.
    gConn = store::Dictionary::OpenDictionary(dictionaryPath, &error, [this] {
        QMetaObject::invokeMethod(this, "TakeInOutsideChanges", Qt::QueuedConnection);
    });
    if (!gConn) {
        windowing::ShowAlert(this, error.Text() + QStringLiteral("\n\n") + dictionaryPath);
        return false;
    }
    gConn->SearchMeanings(mnuSearchMeanings->isChecked());
    if (showEarly_)
        gConn->ShowFirstRowsEarly(
            [this](std::shared_ptr<const store::WordIndex> first, std::size_t total) {
                ShowFirstRows(std::move(first), total);
            });
    // A file whose words cannot be read (a damaged one, say) is not worked on.
    store::Listing first;
    if (store::DbError e = gConn->Search(QString(), &first)) {
        ShowDbError(e);
        return false;
    }
    model_->SetListing(std::move(first));
    FitNumberColumn();
    ShowStatus(QString());
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, &frmMain::TakeInOutsideChanges);
    look->start(kLookForChangesMs);
    StartBackups();
    return true;
}

bool frmMain::LoadShown(const QString& dictionaryPath) {
    showEarly_ = true;
    const bool loaded = Load(dictionaryPath);
    showEarly_ = false;
    // A window the user closed while the words were put in order stays closed.
    if (loaded && !shownEarly_) show();
    return loaded;
}

void frmMain::ShowFirstRows(std::shared_ptr<const store::WordIndex> first, std::size_t total) {
    store::Listing listing;
    listing.index = std::move(first);
    model_->ShowFirstRows(std::move(listing), total);
    FitNumberColumn();
    ShowStatus(QString());
    show();
    shownEarly_ = true;
    WaitForFirstPaint();
}

namespace {

// Notes that the widget it watches is being painted: once the events being handled then are
// done, that paint has reached the screen (the backing store is flushed in the same event).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* watched) { watched->installEventFilter(this); }
    bool Painted() const { return painted_; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    bool painted_ = false;
};

// Long enough for a window system to show a window; one that shows none (a minimised start)
// is not waited for longer.
constexpr int kMostWaitForPaintMs = 1000;

}  // namespace

// Only what shows the window runs meanwhile: the user's input waits in the queue, and nothing
// of ours that uses the dictionary has started yet.
void frmMain::WaitForFirstPaint() {
    PaintWatch watch(lstView->viewport());
    QElapsedTimer waited;
    waited.start();
    QTimer late;  // wakes the wait below when nothing else comes
    late.start(kMostWaitForPaintMs);
    while (!watch.Painted() && waited.elapsed() < kMostWaitForPaintMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
}

void frmMain::TakeInOutsideChanges() {
    // Long work of ours is on the file (its dialog is up): what came meanwhile waits for it.
    if (!gConn || gConn->Held()) return;
    // Trouble reading is noted by the next search, which meets it too.
    (void)gConn->CatchUp();
    if (giveBackMemory_ && !gConn->Reading()) {
        giveBackMemory_ = false;
        store::ReturnFreedMemory();
    }
    if (gConn->IsCurrent(model_->Listing())) return;
    // Not the user's step: what the status bar said of the last one stays.
    const QString note = statusNote_;
    ShowWords(txtSearch->text());
    if (!note.isEmpty()) AddToStatus(note);
}

void frmMain::ShowChangedElsewhere(const store::DbError& error) {
    ShowWords(txtSearch->text());
    windowing::ShowAlert(this, error.Text());
}

// The Windows program's users have their words in an Access file of this name: they come
// over into a new dictionary, and the original stays beside it, untouched.
bool frmMain::BringOverAccess(const QString& path) {
    exchange::AccessReader reader;
    reader.program = windowing::AppFile(QStringLiteral(TIVOR_ACCESS_READER_NAME));
    // On a thread of its own, behind a progress dialog: the window is not shown yet, but the
    // dialog paints and can stop a reader that takes long. The reader is a process that
    // thread starts, waits on and ends itself (exchange::RunBounded), never left running.
    exchange::InPlaceConversion done;
    const bool cancelled = !RunWithProgress(
        QStringLiteral("Bringing over the words of %1\u2026").arg(QFileInfo(path).fileName()),
        [&](exchange::Job& job) {
            done = exchange::ConvertAccessInPlace(reader, path,
                                                  [&job](std::size_t read, std::size_t declared) {
                                                      job.Report(read, declared);
                                                      return !job.Cancelled();
                                                  });
        });
    if (!done.outcome.Ok()) {
        const QString why = done.outcome.cancelled
                                ? QStringLiteral("Bringing the words over was cancelled.")
                                : done.outcome.error;
        windowing::ShowAlert(this,
                             why + QStringLiteral("\n\nThe Access file was left as it was: %1")
                                       .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QString said =
        QStringLiteral(
            "%1 was an Access database of the Windows program: %2 came over "
            "into a new Tivor dictionary at %3.\n\nThe original is kept, "
            "unchanged, as %4.")
            .arg(QFileInfo(path).fileName(), CountText(done.outcome.count, "word", "words"),
                 QDir::toNativeSeparators(path), QDir::toNativeSeparators(done.keptAs));
    if (const QString note = exchange::UnreadableNote(done.unreadable); !note.isEmpty())
        said += QStringLiteral("\n\n") + note;
    // Cancel is heeded until the new dictionary takes the name; pressed after, it is told.
    if (cancelled)
        said += QStringLiteral("\n\nCancel came too late: the words had already come over.");
    windowing::ShowAlert(this, said);
    return true;
}

void frmMain::ShowDbError(const store::DbError& error) { windowing::ShowAlert(this, error.Text()); }

bool frmMain::ShowWords(const QString& term) {
    // The list always answers the search box: when the file cannot be read, from the words
    // as last read.
    store::DbError error;
    model_->Refill([&](store::Listing* listing) { error = gConn->Search(term, listing); });
    lstView->scrollToTop();
    FitNumberColumn();
    NoteReadTrouble(error);
    ShowStatus(term);
    return !error;
}

// A busy file is only noted; a broken one is also told once, not at every key.
void frmMain::NoteReadTrouble(const store::DbError& error) {
    if (!error) {
        readTrouble_ = false;
        readNote_.clear();
        return;
    }
    const QString name = QFileInfo(gConn->Path()).fileName();
    if (error.Busy()) {
        readNote_ = QStringLiteral("%1 is busy: showing the words as last read").arg(name);
        return;
    }
    readNote_ = QStringLiteral("%1 cannot be read: showing the words as last read").arg(name);
    if (readTrouble_) return;
    readTrouble_ = true;
    ShowDbError(error);
}

void frmMain::ShowStatus(const QString& term) {
    QString text = WordCount(std::size_t(model_->rowCount()), term) + MeaningsNote(term);
    if (!readNote_.isEmpty()) text += QStringLiteral(" \u2013 ") + readNote_;
    if (!backupNote_.isEmpty()) text += QStringLiteral(" \u2013 ") + backupNote_;
    StatusBar1Panel1->setText(text);
    statusCount_ = text;
    statusNote_.clear();
    if (!hint_) hint_ = new SuggestHint(StatusBar1Panel1, txtSearch, this);
    hint_->Offer(term, model_->Listing());
}

void frmMain::ConnectHandlers() {
    connect(txtSearch, &QLineEdit::textChanged, this, &frmMain::txtSearch_Change);
    connect(lstView, &windowing::ReportList::ItemClick, this, &frmMain::lstView_ItemClick);
    connect(cmdNew, &QToolButton::clicked, this, &frmMain::cmdNew_Click);
    connect(cmdSave, &QToolButton::clicked, this, &frmMain::cmdSave_Click);
    connect(cmdDelete, &QToolButton::clicked, this, &frmMain::cmdDelete_Click);
    connect(mnuImport, &QAction::triggered, this, &frmMain::mnuImport_Click);
    connect(mnuExport, &QAction::triggered, this, &frmMain::mnuExport_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    txtSearch->installEventFilter(this);
}

// Down in the search box goes on into the list, onto its first row.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSearch && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier &&
            model_->rowCount() > 0) {
            const QModelIndex first = model_->index(0, WordListModel::WordColumn);
            const bool alreadyThere = lstView->currentIndex().row() == 0;
            lstView->setCurrentIndex(first);
            lstView->setFocus(Qt::OtherFocusReason);
            if (alreadyThere) lstView_ItemClick(0);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::txtSearch_Change() { ShowWords(txtSearch->text()); }

void frmMain::LookUp(const QString& term) {
    if (!term.isEmpty()) txtSearch->setText(term);
    windowing::BringForward(this);
}

void frmMain::lstView_ItemClick(int row) {
    // The row's text is its number, so it leads back to the row itself.
    const int n = model_->index(row, WordListModel::NumberColumn).data().toString().toInt();
    const int position = n - 1;
    if (position < 0 || position >= model_->rowCount()) return;
    const store::Listing& listing = model_->Listing();
    const qint64 id = listing.IdAt(static_cast<std::size_t>(position));
    const QString listed = QString::fromUtf8(listing.WordAt(static_cast<std::size_t>(position)));
    // Word and meaning come from the file together, so the editor never shows a pair that
    // does not exist there.
    store::Entry entry;
    const std::size_t listedAt = listing.IndexRow(static_cast<std::size_t>(position));
    if (store::DbError error = gConn->ReadEntry(id, &entry, listedAt)) {
        ShowDbError(error);  // the editor keeps what it shows
        return;
    }
    // Another program changed or removed the row since the list was filled.
    if (!entry.found || entry.word != listed) ShowWords(txtSearch->text());
    txtWord->setText(entry.word);
    txtMeaning->ShowMeaning(entry.meaning);
    gintIdItem->setText(entry.found ? QString::number(id) : QString());
    shown_ = entry;
    if (txtMeaning->ShowsPart())
        AddToStatus(QStringLiteral("its meaning holds %1 characters: the first %2 are shown, "
                                   "and it cannot be changed here")
                        .arg(QLocale(QLocale::English).toString(qlonglong(txtMeaning->WholeSize())),
                             QLocale(QLocale::English)
                                 .toString(qlonglong(windowing::MeaningEdit::kShownChars))));
    NoteEntryInEditor(entry.found);
}

void frmMain::cmdNew_Click() {
    txtWord->clear();
    txtMeaning->clear();
    LeaveEntry();
}

void frmMain::cmdSave_Click() {
    if (txtWord->text().isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the word. "));
        return;
    }
    if (txtMeaning->Meaning().isEmpty()) {
        windowing::ShowAlert(this, QStringLiteral("Enter the meaning of word."));
        return;
    }
    qint64 newId = 0;
    if (store::DbError error = gConn->Insert(txtWord->text(), txtMeaning->Meaning(), &newId)) {
        // The editor keeps what was typed.
        error.ChangedElsewhere() ? ShowChangedElsewhere(error) : ShowDbError(error);
        return;
    }
    NoteSaved(newId, txtWord->text(), txtMeaning->Meaning());
    ShowWords(QString());
    txtWord->clear();
    txtMeaning->clear();
    LeaveEntry();
}

void frmMain::cmdDelete_Click() {
    // No row chosen yet, or the one chosen is deleted already: nothing to delete.
    if (gintIdItem->text().isEmpty() || !shown_.found) return;
    if (store::DbError error = gConn->Delete(shown_)) {
        error.ChangedElsewhere() ? ShowChangedElsewhere(error) : ShowDbError(error);
        return;
    }
    NoteDeleted(shown_);
    shown_.found = false;  // gintIdItem keeps its Id
    ShowWords(QString());
    txtWord->clear();
    txtMeaning->clear();
    LeaveEntry();
    // The editor may have shown another word since (after Add): the user learns which went.
    AddToStatus(QStringLiteral("Deleted %1").arg(QuotedWord(shown_.word)));
}

void frmMain::mnuExit_Click() { windowing::EndProgram(); }

void frmMain::mnuAbout_Click() {
    if (!about_) about_ = new about::frmAbout;
    about_->show();
    about_->raise();
    about_->activateWindow();
}

}  // namespace tivor::mainwindow
