// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tivor::windowing {

// Where the file dialogs start, and where they note the folder to start in next time.
struct DialogPlaces {
    QString settingsFile;  // the user's settings, an INI file shared with the rest of Tivor
    QString documents;     // the user's Documents folder: where the first dialog starts
};

// This user's: Tivor's settings file and the system's Documents folder.
DialogPlaces UserDialogPlaces();

// The standard dialogs for choosing a file to read or to write, with the given filters
// ("CSV (*.csv);;Tab-separated (*.tsv *.txt)"). Each starts in the folder of the last file
// chosen in either, noted in the settings file, in this run or an earlier one, while that
// folder is still there; else in Documents, else in the home folder. Never in the working
// folder, which for a program started from a menu is often one the user cannot write
// (Program Files). Empty when the user cancelled. Saving offers suggestedName in that
// folder, asks before replacing a file, and adds the chosen filter's ending when the name
// has none.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filters,
                         const DialogPlaces& places = UserDialogPlaces());
// chosenFilter, when given, is set to the filter the user chose when saving ("CSV (*.csv)"),
// for filters that share an ending.
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filters,
                         const QString& suggestedName = QString(),
                         const DialogPlaces& places = UserDialogPlaces(),
                         QString* chosenFilter = nullptr);

// Replaces both dialogs wholly, e.g. in a test (nothing is noted then); told whether the
// file is to be saved. An empty function restores the dialogs.
using FileChooser = std::function<QString(bool save)>;
void SetFileChooser(FileChooser chooser);

}  // namespace tivor::windowing
