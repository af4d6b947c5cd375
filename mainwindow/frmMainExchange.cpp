// SPDX-License-Identifier: MIT
// File > Import… and File > Export…: the dictionary's words in and out as CSV or
// tab-separated text, with a progress dialog for the long ones.
#include "frmMain.h"

#include "Alert.h"
#include "CountText.h"
#include "FileDialogs.h"
#include "Transfer.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>

namespace tivor::mainwindow {

namespace {

const QString kFilters = QStringLiteral("CSV (*.csv);;Tab-separated (*.tsv *.txt)");

// Shown only when the work takes longer than about half a second.
class Progress {
public:
    Progress(QWidget* parent, const QString& label)
        : dialog_(label, QStringLiteral("Cancel"), 0, 0, parent) {
        dialog_.setWindowTitle(QStringLiteral("Tivor"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    exchange::Progress callback() {
        return [this](std::size_t done, std::size_t total) {
            dialog_.setMaximum(static_cast<int>(qMin<std::size_t>(total, INT_MAX)));
            dialog_.setValue(static_cast<int>(qMin(done, total)));
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

}  // namespace

void frmMain::mnuImport_Click() {
    const QString path = windowing::ChooseFileToOpen(this, QStringLiteral("Import"), kFilters);
    if (path.isEmpty()) return;
    const exchange::ImportPlan plan = exchange::ReadImport(path);
    if (!plan.error.isEmpty()) {
        windowing::ShowAlert(this, plan.error + QStringLiteral("\n\nNothing was added."));
        return;
    }
    std::size_t existing = 0;
    if (store::DbError e = gConn->CountExisting(plan.entries, &existing)) {
        ShowDbError(e);
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (plan.entries.empty()) {
        windowing::ShowAlert(this, QStringLiteral("%1 holds no words to add.").arg(name));
        return;
    }
    QString question = QStringLiteral("Add %1 from %2?")
                           .arg(CountText(plan.entries.size(), "word", "words"), name);
    if (existing > 0)
        question += QStringLiteral(
                        "\n\n%1 already in the dictionary with the same word; each is "
                        "added again as a new entry.")
                        .arg(CountText(existing, "of them is", "of them are"));
    if (plan.skipped > 0)
        question += QStringLiteral("\n\n%1 without a word will be left out.")
                        .arg(CountText(plan.skipped, "row", "rows"));
    if (QMessageBox::question(this, QStringLiteral("Alert"), question) != QMessageBox::Yes) return;

    exchange::Outcome outcome;
    {
        Progress progress(this, QStringLiteral("Adding the words of %1…").arg(name));
        outcome = exchange::Import(*gConn, plan, progress.callback());
    }
    if (!outcome.error.isEmpty()) {
        windowing::ShowAlert(this, outcome.error + QStringLiteral("\n\nNothing was added."));
        return;
    }
    ShowWords(txtSearch->text());
    AddToStatus(outcome.cancelled ? QStringLiteral("import cancelled: nothing was added")
                                  : QStringLiteral("%1 came in from %2")
                                        .arg(CountText(outcome.count, "word", "words"), name));
}

void frmMain::mnuExport_Click() {
    const QString path = windowing::ChooseFileToSave(this, QStringLiteral("Export"), kFilters);
    if (path.isEmpty()) return;
    exchange::Outcome outcome;
    {
        Progress progress(
            this, QStringLiteral("Writing the words to %1…").arg(QFileInfo(path).fileName()));
        outcome = exchange::ExportTo(*gConn, path, progress.callback());
    }
    if (!outcome.error.isEmpty()) {
        windowing::ShowAlert(this, outcome.error);
        return;
    }
    AddToStatus(outcome.cancelled ? QStringLiteral("export cancelled")
                                  : QStringLiteral("%1 written to %2")
                                        .arg(CountText(outcome.count, "word", "words"),
                                             QFileInfo(path).fileName()));
}

void frmMain::AddToStatus(const QString& note) {
    StatusBar1Panel1->setText(StatusBar1Panel1->text() + QStringLiteral(" \u2013 ") + note);
}

}  // namespace tivor::mainwindow
