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

// The folder a dialog starts in: the folder of the last file chosen in either dialog while
// it is still there, else Documents, else the home folder. Never the working folder, which
// for a program started from a menu is often one the user cannot write (Program Files).
QString StartFolder(const DialogPlaces& places);

// The standard dialogs for choosing a file to read or to write, with the given filters
// ("CSV (*.csv);;Tab-separated (*.tsv *.txt)"), starting in StartFolder. The chosen file's
// folder is noted in the settings file for the next dialog, in this run or a later one.
// Empty when the user cancelled. Saving offers suggestedName in that folder, asks before
// replacing a file, and adds the chosen filter's ending when the name has none.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filters,
                         const DialogPlaces& places = UserDialogPlaces());
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filters,
                         const QString& suggestedName = QString(),
                         const DialogPlaces& places = UserDialogPlaces());

// Replaces both dialogs wholly, e.g. in a test (nothing is noted then); told whether the
// file is to be saved. An empty function restores the dialogs.
using FileChooser = std::function<QString(bool save)>;
void SetFileChooser(FileChooser chooser);

}  // namespace tivor::windowing
