// SPDX-License-Identifier: MIT
#include "Gui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace tivor::test {

AlertWatcher::AlertWatcher(QMessageBox::StandardButton answer)
    : AlertWatcher(QList<QMessageBox::StandardButton>{answer}) {}

AlertWatcher::AlertWatcher(QList<QMessageBox::StandardButton> answers) : answers_(answers) {
    connect(&timer_, &QTimer::timeout, this, &AlertWatcher::Answer);
    timer_.start(5);
}

void AlertWatcher::Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    seen_.push_back(
        {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    const QMessageBox::StandardButton answer =
        answers_.size() > 1 ? answers_.takeFirst() : answers_.value(0);
    if (answer == QMessageBox::NoButton && box->defaultButton())
        box->defaultButton()->click();
    else if (QAbstractButton* button = box->button(answer))
        button->click();
    else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->accept();
}

QStringList AlertWatcher::Texts() const {
    QStringList out;
    for (const Seen& s : seen_) out << s.text;
    return out;
}

void ClickRow(QAbstractItemView* view, int row, int column) {
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QStringList Column(QAbstractItemView* view, int column) {
    QStringList out;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, column).data().toString();
    return out;
}

QStringList CutLabels(const QWidget* window) {
    QStringList cut;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(window)) continue;
        // Where QLabel draws its text, with the flags it draws it with, in unrounded units.
        const QRectF room =
            QRectF(label->contentsRect())
                .adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        int flags = int(label->alignment()) | Qt::TextExpandTabs;
        if (label->wordWrap()) flags |= Qt::TextWordWrap;
        const QRectF needed = QFontMetricsF(label->font()).boundingRect(room, flags, label->text());
        // A line's height counts its leading and the descent below the lowest glyph: a face
        // whose lines run a pixel or two taller than the box (Windows' stand-ins under wine)
        // loses no ink. A word wrapped onto a line of its own needs a whole line more.
        constexpr qreal kSpareHeight = 2;
        if (!room.adjusted(0, -kSpareHeight, 0, kSpareHeight).contains(needed))
            cut << QStringLiteral("%1 \"%2\": room %3x%4 at %5,%6, needs %7x%8 at %9,%10")
                       .arg(label->objectName(), label->text())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(room.x())
                       .arg(room.y())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(needed.x())
                       .arg(needed.y());
    }
    return cut;
}

namespace {

QString SettingsFolder() {
    QStandardPaths::setTestModeEnabled(true);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tivor");
}

}  // namespace

void StartWithNoSettings() {
    const QString file = SettingsFolder() + QStringLiteral("/tivor.ini");
    if (QFile::exists(file) && !QFile::remove(file)) qFatal("cannot remove %s", qPrintable(file));
}

void RemoveSettings() {
    QDir folder(SettingsFolder());
    folder.removeRecursively();
    // Qt's folders for tests too, when nothing else is in them.
    for (int up = 0; up < 2 && folder.cdUp(); ++up)
        if (!QDir().rmdir(folder.absolutePath())) break;
}

}  // namespace tivor::test
