// SPDX-License-Identifier: MIT
// File > Import… and File > Export…: the dictionary's words in and out as CSV or
// tab-separated text.
#include "frmMain.h"

#include "Alert.h"
#include "CountText.h"
#include "FileDialogs.h"
#include "Transfer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace tivor::mainwindow {

namespace {

const QString kFilters = QStringLiteral("CSV (*.csv);;Tab-separated (*.tsv *.txt)");

// The store runs the work inside one transaction, where no event loop may run (another
// handler would then use the connection halfway through it): the window shows that it is
// busy instead of a dialog that would need one.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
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
        BusyCursor busy;
        outcome = exchange::Import(*gConn, plan, {});
    }
    if (!outcome.error.isEmpty()) {
        if (outcome.changedElsewhere) ShowWords(txtSearch->text());
        windowing::ShowAlert(this, outcome.error + QStringLiteral("\n\nNothing was added."));
        return;
    }
    ShowWords(txtSearch->text());
    AddToStatus(outcome.cancelled ? QStringLiteral("import cancelled: nothing was added")
                                  : QStringLiteral("%1 came in from %2")
                                        .arg(CountText(outcome.count, "word", "words"), name));
}

void frmMain::mnuExport_Click() {
    const QString path = windowing::ChooseFileToSave(this, QStringLiteral("Export"), kFilters,
                                                     QStringLiteral("Tivor words.csv"));
    if (path.isEmpty()) return;
    exchange::Outcome outcome;
    {
        BusyCursor busy;
        outcome = exchange::ExportTo(*gConn, path, {});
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
