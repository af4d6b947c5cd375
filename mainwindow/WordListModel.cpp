// SPDX-License-Identifier: MIT
#include "WordListModel.h"

namespace tivor::mainwindow {

// Answers a table view's questions from one store listing, turning a row into text only when
// data() is asked for it. The listing is replaced in three ways, each inside a model reset, since
// row counts and indexes the view holds no longer apply afterwards.
WordListModel::WordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void WordListModel::SetListing(store::Listing listing) {
    beginResetModel();
    listing_ = std::move(listing);
    total_ = 0;
    endResetModel();
}

void WordListModel::ShowFirstRows(store::Listing first, std::size_t total) {
    beginResetModel();
    listing_ = std::move(first);
    total_ = total;
    endResetModel();
}

void WordListModel::Refill(const std::function<void(store::Listing*)>& fill) {
    beginResetModel();
    listing_ = store::Listing();
    total_ = 0;
    // fill writes straight into listing_ before the reset ends, so whatever it leaves there is
    // what the view shows.
    fill(&listing_);
    endResetModel();
}

int WordListModel::rowCount(const QModelIndex& parent) const {
    // A nonzero total_ wins: with 100 rows listed of 5000 this gives 5000, and data() leaves rows
    // 100 to 4999 blank.
    return parent.isValid() ? 0 : static_cast<int>(total_ ? total_ : listing_.size());
}

int WordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= listing_.size()) return {};  // past the first rows shown
    if (role == IdRole) return listing_.IdAt(row);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case NumberColumn:
            // Plain digits from 1: frmMain::lstView_ItemClick parses this text and subtracts 1, so
            // "1,000" would fail there.
            return QString::number(index.row() + 1);
        case WordColumn:
            return QString::fromUtf8(listing_.WordAt(row));
        default:
            return {};
    }
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case NumberColumn:
            return QStringLiteral("No.");
        case WordColumn:
            return QStringLiteral("Word");
        default:
            return QString();
    }
}

}  // namespace tivor::mainwindow
