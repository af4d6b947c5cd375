// SPDX-License-Identifier: MIT
#include "Gui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace tivor::test {

AlertWatcher::AlertWatcher(QMessageBox::StandardButton answer)
    : AlertWatcher(QList<QMessageBox::StandardButton>{answer}) {}

AlertWatcher::AlertWatcher(QList<QMessageBox::StandardButton> answers) : answers_(answers) {
    connect(&timer_, &QTimer::timeout, this, &AlertWatcher::answer);
    timer_.start(5);
}

void AlertWatcher::answer() {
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

QStringList AlertWatcher::texts() const {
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

}  // namespace tivor::test
