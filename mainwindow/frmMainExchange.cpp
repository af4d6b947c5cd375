// SPDX-License-Identifier: MIT
// File > Import… and File > Export…: the dictionary's words in and out as CSV or
// tab-separated text, TBX glossaries, and StarDict and dictd dictionaries.
#include "frmMain.h"

#include "Alert.h"
#include "CountText.h"
#include "DictionaryLocation.h"
#include "FileDialogs.h"
#include "Glossary.h"
#include "Job.h"
#include "LongWork.h"
#include "Reader.h"
#include "ReturnMemory.h"
#include "SuggestHint.h"
#include "Transfer.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>

namespace tivor::mainwindow {

namespace {

// Glossaries of translation tools and dictionary programs, after the designed text forms.
const QString kTbx = QStringLiteral("TermBase eXchange (*.tbx)");
const QString kStarDict = QStringLiteral("StarDict dictionary (*.ifo)");
const QString kFilters =
    QStringLiteral("CSV (*.csv);;Tab-separated (*.tsv *.txt);;%1;;%2;;dictd dictionary (*.index)")
        .arg(kTbx, kStarDict);
// Export offers the semicolon form too: spreadsheets where the list separator is ";" (as in
// Indonesian) open the comma form as one column. Import finds the separator by itself.
const QString kSemicolons = QStringLiteral("CSV with semicolons (*.csv)");
const QString kExportFilters =
    QStringLiteral("CSV (*.csv);;%1;;Tab-separated (*.tsv *.txt);;%2;;%3")
        .arg(kSemicolons, kTbx, kStarDict);

// The format chosen in the save dialog: the semicolon form when its filter was chosen for a
// .csv name, else as the name's ending says (the dialog gives a name its filter's ending).
std::optional<exchange::Format> ExportFormat(const QString& filter, const QString& path) {
    if (filter == kSemicolons && exchange::FormatFor(path) == exchange::Format::Csv)
        return exchange::Format::CsvSemicolon;
    return std::nullopt;
}

// The languages a TBX export gives the words and the meanings: English and Indonesian unless
// the settings file names others ([glossary] words=…, meanings=…, as xml:lang names them).
exchange::TbxLanguages ExportLanguages() {
    QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
    exchange::TbxLanguages languages;
    languages.word = settings.value(QStringLiteral("glossary/words"), languages.word).toString();
    languages.meaning =
        settings.value(QStringLiteral("glossary/meanings"), languages.meaning).toString();
    return languages;
}

// A TBX file of more than two languages: the user picks which give the words and which their
// meanings, as "en → id". False on Cancel.
bool ChooseLanguages(QWidget* parent, const QString& name, const exchange::ImportPlan& plan,
                     exchange::TbxLanguages* chosen) {
    QStringList pairs;
    for (const QString& word : plan.languages)
        for (const QString& meaning : plan.languages)
            if (word != meaning) pairs << QStringLiteral("%1 \u2192 %2").arg(word, meaning);
    bool ok = false;
    const QString pair = QInputDialog::getItem(
        parent, QStringLiteral("Alert"),
        QStringLiteral("%1 holds terms in %2 languages. Take the words and their meanings in:")
            .arg(name)
            .arg(plan.languages.size()),
        pairs, 0, false, &ok);
    if (!ok) return false;
    const QStringList two = pair.split(QStringLiteral(" \u2192 "));
    *chosen = {two.value(0), two.value(1)};
    return two.size() == 2;
}

// What a words file held besides its words: the notes of the question before an import.
QString ReadingNotes(const exchange::ImportPlan& plan) {
    QString notes;
    if (!plan.columnNames.isEmpty())
        notes += QStringLiteral(
                     "\n\nThe first line, \"%1\", was taken as the column's name and left out.")
                     .arg(QString::fromUtf8(plan.columnNames));
    if (plan.joined > 0)
        notes += QStringLiteral("\n\n%1 line breaks: each became a space, as a word is one line.")
                     .arg(CountText(plan.joined, "word holds", "words hold"));
    if (plan.skipped > 0)
        notes += QStringLiteral("\n\n%1 without a word will be left out.")
                     .arg(CountText(plan.skipped, "row", "rows"));
    if (const QString columns = exchange::ColumnsNote(plan.notes); !columns.isEmpty())
        notes += QStringLiteral("\n\n%1.").arg(columns);
    if (!plan.taken.meaning.isEmpty() && !plan.languages.isEmpty())
        notes += QStringLiteral("\n\nThe words are its terms in %1, their meanings those in %2.")
                     .arg(plan.taken.word, plan.taken.meaning);
    if (!plan.leftOut.isEmpty())
        notes += QStringLiteral(
                     "\n\nLeft out, as an entry keeps a word and its meaning only: "
                     "%1.")
                     .arg(plan.leftOut.join(QStringLiteral(", ")));
    return notes;
}

// An entry as the user would see it: "café – coffee".
QString EntryLine(const store::NewEntry& entry) {
    QString meaning = QString::fromUtf8(entry.meaning).simplified();
    if (meaning.size() > 40) meaning = meaning.left(40) + QStringLiteral("…");
    return QStringLiteral("\n    %1 – %2").arg(QString::fromUtf8(entry.word).simplified(), meaning);
}

// The first few entries.
QString FirstEntries(const exchange::ImportPlan& plan) {
    QString out;
    for (std::size_t i = 0; i < plan.entries.size() && i < 5; ++i)
        out += EntryLine(plan.entries[i]);
    return out;
}

// The first few entries that hold bytes read as Windows-1252, when the first entries do not
// show them all: only those bytes read otherwise, the rest is UTF-8 as it stands.
QString EntriesReadOtherwise(const exchange::ImportPlan& plan) {
    const std::vector<std::size_t>& reread = plan.notes.windows1252;
    if (reread.empty() || reread.back() < 5) return QString();
    QString out = QStringLiteral(
        "\n\nOnly the bytes that are not UTF-8 read so; the first "
        "entries that hold them:");
    for (std::size_t i = 0; i < reread.size() && i < 5; ++i)
        out += EntryLine(plan.entries[reread[i]]);
    return out;
}

// A file with columns past the word and the meaning (a spreadsheet's): the user chooses to
// keep them, each under its name on a line of the meaning, or to leave them out. False on
// Cancel.
bool ChooseFurtherColumns(QWidget* parent, exchange::ImportPlan* plan) {
    const QString note = exchange::ColumnsNote(plan->notes);
    if (note.isEmpty()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Alert"),
                    note + QStringLiteral(".\n\nKeep them in the meaning, each on a line under "
                                          "its name?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Keep Them"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Leave Them Out"));
    box.setDefaultButton(QMessageBox::Yes);  // Enter loses nothing
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) exchange::KeepFurtherColumns(plan->entries, plan->notes);
    return answer == QMessageBox::Yes || answer == QMessageBox::No;
}

}  // namespace

// A file that is not UTF-8 is most often Windows-1252, what older Windows spreadsheets
// write; that is never guessed: the user sees the first words so read, and chooses.
bool frmMain::AcceptWindows1252(const exchange::ImportPlan& utf8,
                                const exchange::ImportPlan& windows1252) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Alert"),
                    utf8.error +
                        QStringLiteral("\n\nIt may be Windows-1252 text, which older Windows "
                                       "programs write. Read that way, it begins:") +
                        FirstEntries(windows1252) + EntriesReadOtherwise(windows1252) +
                        QStringLiteral("\n\nNothing is added before you choose."),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Read as Windows-1252"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

// Long work runs on a thread of its own behind a progress dialog with Cancel, so that the
// window keeps painting (RunLongWork).
bool frmMain::RunWithProgress(const QString& label,
                              const std::function<void(exchange::Job&)>& work) {
    return !RunLongWork(this, label, QStringLiteral("Cancelling\u2026"), work).cancelled;
}

void frmMain::RunToTheEnd(const QString& label, const std::function<void()>& work) {
    (void)RunLongWork(this, label, {}, [&](exchange::Job&) { work(); });
}

namespace {

// An import's or an export's progress for its job: the last report, right before the
// commit, is where a Cancel stops being able to stop it.
exchange::Progress ReportTo(exchange::Job& job) {
    return [&job](std::size_t done, std::size_t total) {
        if (done == total) return job.BeginCommit();
        job.Report(done, total);
        return !job.Cancelled();
    };
}

}  // namespace

void frmMain::mnuImport_Click() {
    const QString path = windowing::ChooseFileToOpen(this, QStringLiteral("Import"), kFilters);
    if (path.isEmpty()) return;
    // The file's words pass through the heaps by the million: once they are gone (last, with
    // the plan), the room they took goes back to the system.
    const auto giveBack = qScopeGuard([this] {
        store::ReturnFreedMemory();
        giveBackMemory_ = true;  // and what the reads after it free
    });
    const QString name = QFileInfo(path).fileName();
    const QString reading = QStringLiteral("Reading %1…").arg(name);
    exchange::ImportPlan plan;
    if (!RunWithProgress(reading, [&](exchange::Job&) { plan = exchange::ReadImport(path); }))
        return;
    if (plan.chooseLanguages) {
        exchange::TbxLanguages languages;
        if (!ChooseLanguages(this, name, plan, &languages)) return;
        if (!RunWithProgress(reading, [&](exchange::Job&) {
                plan = exchange::ReadImport(path, exchange::Encoding::Utf8, &languages);
            }))
            return;
    }
    if (plan.notUtf8) {
        exchange::ImportPlan other;
        if (!RunWithProgress(reading, [&](exchange::Job&) {
                other = exchange::ReadImport(path, exchange::Encoding::Windows1252);
            }))
            return;
        if (other.error.isEmpty() && !other.entries.empty()) {
            if (!AcceptWindows1252(plan, other)) return;
            plan = std::move(other);
        }
    }
    if (!plan.error.isEmpty()) {
        windowing::ShowAlert(this, plan.error + QStringLiteral("\n\nNothing was added."));
        return;
    }
    if (plan.entries.empty()) {
        windowing::ShowAlert(
            this, QStringLiteral("%1 holds no words to add.").arg(name) + ReadingNotes(plan));
        return;
    }
    if (!ChooseFurtherColumns(this, &plan)) return;
    // From the comparison to the commit the work stays with the file it compared with: no
    // other file is taken in meanwhile, and the words go to that file or nowhere.
    const QString refused = QStringLiteral("nothing was added");
    store::Dictionary::Work work;
    store::DbError looked = gConn->BeginWork(false, refused, &work);
    // What is there already is looked for off the window's thread too: a file as large as
    // the dictionary is compared row for row.
    if (!looked &&
        !RunWithProgress(
            QStringLiteral("Looking for the words of %1 in the dictionary\u2026").arg(name),
            [&](exchange::Job&) { looked = exchange::MarkStored(work.file.path, &plan); }))
        return;
    if (looked) {
        work.hold.reset();
        ShowDbError(looked);
        return;
    }
    const std::size_t stored = plan.StoredCount();
    QString question = QStringLiteral("Add %1 from %2?")
                           .arg(CountText(plan.entries.size(), "word", "words"), name);
    if (stored > 0)
        question += QStringLiteral(
                        "\n\n%1 already in the dictionary, or earlier in the file, with the same "
                        "word and meaning. "
                        "Skip Existing leaves them out; Add All adds them again as new entries.")
                        .arg(CountText(stored, "of them is", "of them are"));
    question += ReadingNotes(plan);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Alert"), question,
                    QMessageBox::YesToAll | QMessageBox::Ignore | QMessageBox::Cancel, this);
    box.button(QMessageBox::YesToAll)->setText(QStringLiteral("Add All"));
    box.button(QMessageBox::Ignore)->setText(QStringLiteral("Skip Existing"));
    // Importing one's own export again must not double the dictionary at one press of Enter.
    box.setDefaultButton(stored > 0 ? QMessageBox::Ignore : QMessageBox::YesToAll);
    const int answer = box.exec();
    if (answer != QMessageBox::YesToAll && answer != QMessageBox::Ignore) return;

    if (store::DbError e = gConn->ReadyForWorkWrite(work, refused)) {
        gConn->EndWork(&work, false, e.ChangedElsewhere());  // the list shows the file there now
        e.ChangedElsewhere() ? ShowChangedElsewhere(e) : ShowDbError(e);
        return;
    }
    exchange::Outcome outcome;
    const bool skip = answer == QMessageBox::Ignore;
    const WorkEnd end =
        RunLongWork(this, QStringLiteral("Adding the words of %1…").arg(name),
                    QStringLiteral("It is too late to cancel: the words of %1 are being written "
                                   "into the dictionary\u2026")
                        .arg(name),
                    [&](exchange::Job& job) {
                        outcome = exchange::ImportInto(work.file, plan, skip, ReportTo(job));
                    });
    gConn->EndWork(&work, !outcome.changedElsewhere, outcome.changedElsewhere);
    if (!outcome.error.isEmpty()) {
        // What came meanwhile, or the file there now, comes in at the window's next look.
        windowing::ShowAlert(this, outcome.error + QStringLiteral("\n\nNothing was added."));
        return;
    }
    // Ours: listed at once, as a Save is, without waiting for a read of the file.
    if (outcome.Ok()) {
        gConn->TakeInAdded(outcome.added, outcome.addedIds);
        NoteImported(outcome.added, outcome.addedIds, name);
    }
    ShowWords(txtSearch->text());
    QString note = outcome.cancelled ? QStringLiteral("import cancelled: nothing was added")
                                     : QStringLiteral("%1 came in from %2")
                                           .arg(CountText(outcome.count, "word", "words"), name);
    if (!outcome.cancelled && outcome.skipped > 0)
        note += QStringLiteral(", %1 skipped as already there")
                    .arg(QLocale(QLocale::English).toString(qulonglong(outcome.skipped)));
    if (end.tooLate && !outcome.cancelled)
        note += QStringLiteral(" (Cancel came too late: they were already being written)");
    AddToStatus(note);
}

void frmMain::mnuExport_Click() {
    QString filter;
    const QString path = windowing::ChooseFileToSave(this, QStringLiteral("Export"), kExportFilters,
                                                     QStringLiteral("Tivor words.csv"),
                                                     windowing::UserDialogPlaces(), &filter);
    if (path.isEmpty()) return;
    exchange::SetTbxLanguages(ExportLanguages());
    store::Listing all;
    store::DbError e = gConn->Search(QString(), &all);
    // Read from the file the count was taken from, with no other taken in meanwhile.
    store::Dictionary::Work work;
    if (!e) e = gConn->BeginWork(false, QStringLiteral("nothing was exported"), &work);
    if (e) {
        ShowDbError(e);
        return;
    }
    exchange::Outcome outcome;
    const QString name = QFileInfo(path).fileName();
    const WorkEnd end =
        RunLongWork(this, QStringLiteral("Writing %1\u2026").arg(name),
                    QStringLiteral("It is too late to cancel: %1 is being saved\u2026").arg(name),
                    [&, expected = all.size()](exchange::Job& job) {
                        outcome = exchange::ExportFrom(work.file.path, path, expected,
                                                       ReportTo(job), ExportFormat(filter, path));
                    });
    work.hold.reset();
    if (!outcome.error.isEmpty()) {
        windowing::ShowAlert(this, outcome.error);
        return;
    }
    QString note = outcome.cancelled ? QStringLiteral("export cancelled")
                                     : QStringLiteral("%1 written to %2")
                                           .arg(CountText(outcome.count, "word", "words"), name);
    if (end.tooLate && !outcome.cancelled)
        note += QStringLiteral(" (Cancel came too late: it was already being saved)");
    AddToStatus(note);
}

// The note follows the count, as plain text, in place of the one before it: notes of steps
// one after another (four exports) do not pile up.
void frmMain::AddToStatus(const QString& note) {
    if (hint_) hint_->Withdraw();
    StatusBar1Panel1->setText(statusCount_ + QStringLiteral(" \u2013 ") + note);
    statusNote_ = note;
}

}  // namespace tivor::mainwindow
