// SPDX-License-Identifier: MIT
// Edit > Search Meanings Too: the list also holds the words whose meaning contains the term,
// for a user who reads the translation and wants the word.
#include "frmMain.h"

#include "DictionaryLocation.h"
#include "WordListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

namespace tivor::mainwindow {

namespace {

const QString kMeaningsKey = QStringLiteral("search/meaningsToo");

}  // namespace

// Ctrl+Shift+M: no text box of the window takes it on any platform, so it works wherever
// the focus is.
void frmMain::AddSearchMeaningsItem(QMenu* edit) {
    mnuSearchMeanings = edit->addAction(QStringLiteral("Search Meanings Too"));
    mnuSearchMeanings->setObjectName(QStringLiteral("mnuSearchMeanings"));
    mnuSearchMeanings->setCheckable(true);
    mnuSearchMeanings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    mnuSearchMeanings->setMenuRole(QAction::NoRole);
    mnuSearchMeanings->setChecked(
        QSettings(windowing::SettingsFile(), QSettings::IniFormat).value(kMeaningsKey).toBool());
    connect(mnuSearchMeanings, &QAction::toggled, this, &frmMain::mnuSearchMeanings_Toggle);
}

void frmMain::mnuSearchMeanings_Toggle(bool on) {
    QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
    settings.setValue(kMeaningsKey, on);
    settings.sync();
    if (!gConn) return;
    gConn->SearchMeanings(on);
    ShowWords(txtSearch->text());
    // The meanings let go are freed as the list lets its rows go: their room goes back after.
    if (!on) giveBackMemory_ = true;
}

// The listing says whether its search looked in the meanings; while they are still being
// read it looked in the words alone.
QString frmMain::MeaningsNote(const QString& term) const {
    if (model_->Listing().meanings)
        return term.isEmpty() ? QString() : QStringLiteral(" in words and meanings");
    if (gConn && gConn->SearchingMeanings())
        return QStringLiteral(" \u2013 reading meanings\u2026");
    return {};
}

}  // namespace tivor::mainwindow
