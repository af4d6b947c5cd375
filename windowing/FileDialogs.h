// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tivor::windowing {

// The standard dialogs for choosing a file to read or to write, with the given filters
// ("CSV (*.csv);;Tab-separated (*.tsv *.txt)"). Empty when the user cancelled. Saving asks
// before replacing a file and adds the chosen filter's ending when the name has none.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filters);
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filters);

// Replaces both dialogs, e.g. in a test; told whether the file is to be saved. An empty
// function restores the dialogs.
using FileChooser = std::function<QString(bool save)>;
void SetFileChooser(FileChooser chooser);

}  // namespace tivor::windowing
