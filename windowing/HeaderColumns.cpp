// SPDX-License-Identifier: MIT
#include "HeaderColumns.h"

namespace tivor::windowing {

void HeaderColumns::SetSource(QAbstractItemModel* source) {
    // The old source must no longer reach Follow once another has taken its place.
    for (const QMetaObject::Connection& c : followed_) disconnect(c);
    followed_.clear();
    beginResetModel();
    source_ = source;
    // The count comes first, since Titles loops up to columns_.
    columns_ = source ? source->columnCount() : 0;
    titles_ = Titles();
    endResetModel();
    if (!source) return;
    const auto follow = [this] { Follow(); };
    // Changes of rows and cells are not connected, as the header shows neither.
    followed_ = {
        connect(source, &QAbstractItemModel::modelReset, this, follow),
        connect(source, &QAbstractItemModel::layoutChanged, this, follow),
        connect(source, &QAbstractItemModel::columnsInserted, this, follow),
        connect(source, &QAbstractItemModel::columnsRemoved, this, follow),
        connect(source, &QAbstractItemModel::columnsMoved, this, follow),
        connect(source, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation != Qt::Horizontal) return;
                    // Keeps the remembered titles level with what the views are told, so that a
                    // later reset is compared with the right ones.
                    titles_ = Titles();
                    emit headerDataChanged(orientation, first, last);
                }),
        connect(source, &QObject::destroyed, this, [this] { SetSource(nullptr); }),
    };
}

// Sends the least the views need. A source reset with the same three titles sends nothing; one
// renamed title sends headerDataChanged for 0 to 2; a fourth column resets this model.
void HeaderColumns::Follow() {
    const int columns = source_ ? source_->columnCount() : 0;
    if (columns != columns_) {
        beginResetModel();
        columns_ = columns;
        titles_ = Titles();
        endResetModel();
        return;
    }
    QStringList titles = Titles();
    if (titles == titles_) return;
    titles_ = std::move(titles);
    if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

// Needs a live source whenever columns_ is above zero; both callers set columns_ from source_ just
// before.
QStringList HeaderColumns::Titles() const {
    QStringList titles;
    for (int c = 0; c < columns_; ++c)
        titles.append(source_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return titles;
}

int HeaderColumns::rowCount(const QModelIndex&) const { return 0; }

int HeaderColumns::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant HeaderColumns::data(const QModelIndex&, int) const { return {}; }

QVariant HeaderColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    // source_ turns null by itself when the model is destroyed, while columns_ keeps its old count
    // until SetSource(nullptr) has run, so both are checked.
    if (!source_ || section < 0 || section >= columns_) return {};
    return source_->headerData(section, orientation, role);
}

}  // namespace tivor::windowing
