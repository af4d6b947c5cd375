// SPDX-License-Identifier: MIT
#include "FileDialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace tivor::windowing {

namespace {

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

}  // namespace

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filters) {
    if (Chooser()) return Chooser()(false);
    return QFileDialog::getOpenFileName(parent, title, QString(), filters);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filters) {
    if (Chooser()) return Chooser()(true);
    QFileDialog dialog(parent, title, QString(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The ending is added before the dialog asks about replacing a file of that name.
    dialog.setDefaultSuffix(FirstEnding(filters));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstEnding(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace tivor::windowing
