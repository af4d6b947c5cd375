// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace tivor::windowing {

// The columns of another model and none of its rows, with their header data: what a list's
// column header is given to show, so that it follows the columns without being reset, and
// painted again, each time the rows are (a list refilled at every keystroke resets its
// model each time).
//
// State: source_ is the model mirrored (none: no columns); columns_ is its column count as
// last told to the views, titles_ its columns' titles then, to tell whether a reset of the
// source changed them; followed_ are the connections to source_.
class HeaderColumns : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetSource(QAbstractItemModel* source);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // After any change of the source's shape: passes on what the header must know.
    void Follow();
    QStringList Titles() const;

    QPointer<QAbstractItemModel> source_;
    int columns_ = 0;
    QStringList titles_;
    QList<QMetaObject::Connection> followed_;
};

}  // namespace tivor::windowing
