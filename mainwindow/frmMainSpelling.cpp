// SPDX-License-Identifier: MIT
// Edit > Check Spelling: misspelled words marked in the editor, the word as English and its
// meaning as Indonesian; a word the dictionary holds is never marked.
#include "frmMain.h"

#include "DictionaryLocation.h"
#include "HeldWord.h"
#include "MeaningEdit.h"
#include "Spelling.h"
#include "WordListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

namespace tivor::mainwindow {

namespace {

const QString kSpellingKey = QStringLiteral("spelling/check");

}  // namespace

void frmMain::AddCheckSpellingItem(QMenu* edit) {
    // The words the list was last filled from: what the file held at the last search.
    spelling_ = new windowing::Spelling(this, [this](const QString& word) {
        const store::Listing& listing = model_->Listing();
        return listing.index && store::HoldsWord(*listing.index, word);
    });
    spelling_->Check(txtWord, QStringLiteral("en_US"));
    spelling_->Check(txtMeaning, QStringLiteral("id_ID"));
    mnuCheckSpelling = edit->addAction(QStringLiteral("Check Spelling"));
    mnuCheckSpelling->setObjectName(QStringLiteral("mnuCheckSpelling"));
    mnuCheckSpelling->setCheckable(true);
    mnuCheckSpelling->setMenuRole(QAction::NoRole);
    mnuCheckSpelling->setChecked(QSettings(windowing::SettingsFile(), QSettings::IniFormat)
                                     .value(kSpellingKey, true)
                                     .toBool());
    spelling_->SetOn(mnuCheckSpelling->isChecked());
    connect(mnuCheckSpelling, &QAction::toggled, this, &frmMain::mnuCheckSpelling_Toggle);
}

void frmMain::mnuCheckSpelling_Toggle(bool on) {
    QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
    settings.setValue(kSpellingKey, on);
    settings.sync();
    spelling_->SetOn(on);
}

}  // namespace tivor::mainwindow
