// SPDX-License-Identifier: MIT
#include "FileDialogs.h"

#include "DictionaryLocation.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace tivor::windowing {

namespace {

// Asks the user for a file to open or save, starting in the folder of the last choice. A chooser
// held by Chooser() answers alone when set: no dialog is shown, and no folder is read or noted.
// Otherwise StartFolder finds where to begin, the dialog runs, and RememberFolderOf notes the
// chosen file's folder in the settings file. Opening and saving share that one note, so each
// starts where the other left off.
const QString kFolderKey = QStringLiteral("dialogs/folder");

FileChooser& Chooser() {
    static FileChooser chooser;
    return chooser;
}

// "*.tsv *.txt" of "Tab-separated (*.tsv *.txt)" gives "tsv".
QString FirstEnding(const QString& filter) {
    static const QRegularExpression ending(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = ending.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString StartFolder(const DialogPlaces& places) {
    const QString last =
        QSettings(places.settingsFile, QSettings::IniFormat).value(kFolderKey).toString();
    // The noted folder may have gone since, so it counts only while it is still a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    if (!places.documents.isEmpty() && QFileInfo(places.documents).isDir()) return places.documents;
    return QDir::homePath();
}

// A settings file that cannot be written loses only the note: the file was chosen.
void RememberFolderOf(const DialogPlaces& places, const QString& chosen) {
    // A cancelled open dialog arrives here as an empty path and leaves the earlier note standing.
    if (chosen.isEmpty()) return;
    QSettings settings(places.settingsFile, QSettings::IniFormat);
    settings.setValue(kFolderKey, QFileInfo(chosen).absolutePath());
    settings.sync();
}

}  // namespace

DialogPlaces UserDialogPlaces() {
    DialogPlaces places;
    places.settingsFile = SettingsFile();
    places.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return places;
}

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filters,
                         const DialogPlaces& places) {
    if (Chooser()) return Chooser()(false);
    const QString path = QFileDialog::getOpenFileName(parent, title, StartFolder(places), filters);
    RememberFolderOf(places, path);
    return path;
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filters,
                         const QString& suggestedName, const DialogPlaces& places,
                         QString* chosenFilter) {
    // chosenFilter is left untouched here, as on cancel, so a caller that reads it must set it
    // first.
    if (Chooser()) return Chooser()(true);
    QFileDialog dialog(parent, title, StartFolder(places), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    // The ending is added before the dialog asks about replacing a file of that name.
    dialog.setDefaultSuffix(FirstEnding(filters));
    // The suffix follows the filter: with "Text (*.txt)" picked, "notes" becomes "notes.txt",
    // while "All files (*)" yields no ending and clears the suffix, so the name stays as typed.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstEnding(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().first();
    RememberFolderOf(places, path);
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    return path;
}

}  // namespace tivor::windowing
