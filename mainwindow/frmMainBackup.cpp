// SPDX-License-Identifier: MIT
// Backups made by themselves while the window changes the dictionary, and File > Restore
// From Backup…, which puts one back in the dictionary's place: a mistake found next week,
// or a disk gone bad, loses nothing kept for years.
#include "frmMain.h"

#include "Alert.h"
#include "BackupFiles.h"
#include "Backups.h"
#include "CountText.h"
#include "DictionaryLocation.h"
#include "Job.h"
#include "WordListModel.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <mutex>

namespace tivor::mainwindow {

namespace {

// In tivor.ini: [backups] on=false turns them off; folder=… puts them elsewhere (a folder
// named without its path lies beside the dictionary).
const QString kOnKey = QStringLiteral("backups/on");
const QString kFolderKey = QStringLiteral("backups/folder");
// How often a change made since the last backup looks whether the next is due.
constexpr int kTickMs = 1000;

QString When(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// "12 words more, 3 changed", as a backup stands beside the dictionary now.
QString DifferenceText(const backup::Difference& d) {
    QStringList parts;
    if (d.more != 0)
        parts << CountText(std::size_t(qAbs(d.more)), "word", "words") +
                     (d.more > 0 ? QStringLiteral(" more") : QStringLiteral(" fewer"));
    if (d.changed != 0)
        parts << (parts.isEmpty() ? CountText(std::size_t(d.changed), "word", "words")
                                  : QLocale(QLocale::English).toString(qlonglong(d.changed))) +
                     QStringLiteral(" changed");
    return parts.isEmpty() ? QStringLiteral("the same as now") : parts.join(QStringLiteral(", "));
}

// The backups, newest first, each with its words and how it differs from the dictionary
// now; those figures are read on a thread of their own and filled in as they come.
//
// State: files_ the backups listed; the rest is shared with the reader under lock_:
// texts_ each one's figures once read (empty until then), stop_ that the dialog is going.
class RestoreDialog : public QDialog {
public:
    RestoreDialog(QWidget* parent, std::vector<backup::BackupFile> files, const QString& dictionary)
        : QDialog(parent), files_(std::move(files)), texts_(files_.size()) {
        setWindowTitle(QStringLiteral("Restore From Backup"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("Backups of %1, newest first:")
                                     .arg(QDir::toNativeSeparators(dictionary)));
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("lstBackups"));
        list_->setMinimumWidth(480);
        for (const backup::BackupFile& f : files_) list_->addItem(When(f.at));
        list_->setCurrentRow(0);
        layout->addWidget(list_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        QPushButton* restore =
            buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
        restore->setDefault(true);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
        list_->setFocus();
        connect(&look_, &QTimer::timeout, this, &RestoreDialog::ShowFigures);
        look_.start(50);
        reader_.reset(QThread::create([this, dictionary] { ReadFigures(dictionary); }));
        reader_->start();
    }
    ~RestoreDialog() override {
        stop_ = true;
        reader_->wait();
    }
    // The backup chosen, or nothing.
    QString Chosen() const {
        const int row = list_->currentRow();
        return row < 0 ? QString() : files_[std::size_t(row)].path;
    }
    QDateTime ChosenAt() const { return files_[std::size_t(list_->currentRow())].at; }

private:
    void ReadFigures(const QString& dictionary) {
        for (std::size_t i = 0; i < files_.size() && !stop_; ++i) {
            backup::Difference d;
            const backup::Done done = backup::Compare(files_[i].path, dictionary, &d);
            const QString text = done.Ok() ? CountText(std::size_t(d.words), "word", "words") +
                                                 QStringLiteral(", ") + DifferenceText(d)
                                           : QStringLiteral("cannot be read: ") + done.error;
            std::lock_guard<std::mutex> hold(lock_);
            texts_[i] = text;
        }
    }
    void ShowFigures() {
        std::lock_guard<std::mutex> hold(lock_);
        for (std::size_t i = 0; i < texts_.size(); ++i)
            if (!texts_[i].isEmpty() && list_->item(int(i))->text() == When(files_[i].at))
                list_->item(int(i))->setText(When(files_[i].at) + QStringLiteral(" \u2013 ") +
                                             texts_[i]);
    }

    const std::vector<backup::BackupFile> files_;
    QListWidget* list_ = nullptr;
    QTimer look_;
    std::mutex lock_;
    std::vector<QString> texts_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> reader_;  // last: it starts once the rest is whole
};

}  // namespace

void frmMain::AddRestoreItem(QMenu* file) {
    mnuRestore = file->addAction(QStringLiteral("Restore From Backup\u2026"));
    mnuRestore->setObjectName(QStringLiteral("mnuRestore"));
    mnuRestore->setMenuRole(QAction::NoRole);
    connect(mnuRestore, &QAction::triggered, this, &frmMain::mnuRestore_Click);
}

void frmMain::StartBackups() {
    const QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
    const QString named = settings.value(kFolderKey).toString();
    const QString folder = named.isEmpty()
                               ? backup::DefaultFolder(gConn->Path())
                               : QFileInfo(gConn->Path()).absoluteDir().absoluteFilePath(named);
    // Called on the backups' thread, by name (see Load).
    backups_ = std::make_shared<backup::Backups>(
        gConn->Path(), QDir::cleanPath(folder), settings.value(kOnKey, true).toBool(),
        [this] { QMetaObject::invokeMethod(this, "BackupLanded", Qt::QueuedConnection); });
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] {
        if (backups_) backups_->Tick();
    });
    tick->start(kTickMs);
}

void frmMain::BackupsChanged() {
    if (backups_) backups_->Changed();
}

void frmMain::FinishBackups() {
    if (!backups_) return;
    backups_->Closing();
    backups_.reset();
}

// A failure stops the backups and is said; it never stops a write.
void frmMain::BackupLanded() {
    if (!backups_) return;
    const QString trouble = backups_->TakeTrouble();
    if (trouble.isEmpty()) return;
    backupNote_ = QStringLiteral("Backups stopped: ") + trouble;
    // It stays after the count from now on, and the note of the step just taken after it.
    const QString note = statusNote_;
    ShowStatus(txtSearch->text());
    if (!note.isEmpty()) AddToStatus(note);
}

void frmMain::mnuRestore_Click() {
    if (!gConn || !backups_) return;
    std::vector<backup::BackupFile> files = backup::ListBackups(backups_->Folder());
    if (files.empty()) {
        windowing::ShowAlert(this, QStringLiteral("There are no backups of %1 in %2 yet.")
                                       .arg(QFileInfo(gConn->Path()).fileName(),
                                            QDir::toNativeSeparators(backups_->Folder())));
        return;
    }
    QString chosen;
    QDateTime chosenAt;
    {
        RestoreDialog dialog(this, std::move(files), gConn->Path());
        if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return;
        chosen = dialog.Chosen();
        chosenAt = dialog.ChosenAt();
    }
    RestoreBackup(chosen, chosenAt);
}

// The dictionary as it is goes into a backup first, so that the restore can itself be taken
// back; then the chosen copy takes its place in one rename, and is opened anew.
void frmMain::RestoreBackup(const QString& chosen, const QDateTime& chosenAt) {
    const QString path = gConn->Path();
    backup::Done done;
    auto notRestored = [&] {
        windowing::ShowAlert(this,
                             QStringLiteral("The backup of %1 was not restored: %2\n\n%3 "
                                            "is as it was.")
                                 .arg(When(chosenAt), done.error, QDir::toNativeSeparators(path)));
    };
    backup::Made before;
    RunWithProgress(QStringLiteral("Restoring the backup of %1\u2026").arg(When(chosenAt)),
                    [&](exchange::Job&) {
                        done = backups_->BackUpNow(&before);
                        if (done.Ok()) done = backup::CopyForRestore(chosen, path);
                    });
    if (!done.Ok()) {
        notRestored();
        return;
    }
    // Closed first: Windows renames no file over one that is open.
    gConn.reset();
    done = backup::PutRestoreInPlace(path);
    if (!done.Ok()) QFile::remove(backup::RestoreCopyPath(path));
    store::DbError error;
    gConn = store::Dictionary::OpenDictionary(path, &error, [this] {
        QMetaObject::invokeMethod(this, "TakeInOutsideChanges", Qt::QueuedConnection);
    });
    if (!gConn) {
        windowing::ShowAlert(this, error.Text() + QStringLiteral("\n\n") + path);
        return;
    }
    gConn->SearchMeanings(mnuSearchMeanings->isChecked());
    // Every change of this run was made to the file that went into the backup.
    history_ = EditHistory();
    shown_ = store::Entry();
    gintIdItem->clear();
    UpdateEditMenu();
    ShowWords(txtSearch->text());
    if (!done.Ok()) {
        notRestored();
        return;
    }
    AddToStatus(
        QStringLiteral("restored the backup of %1; the words as they were are in the "
                       "backup of %2")
            .arg(When(chosenAt), When(backup::TimeOfName(QFileInfo(before.path).fileName()))));
}

}  // namespace tivor::mainwindow
