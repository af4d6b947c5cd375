#pragma once

#include "Dictionary.h"
#include "Listing.h"

#include <QAbstractTableModel>

namespace tivor::mainwindow {

// The word rows of the main list: "No." and "Word" shown, then the meaning and the Id
// carried unseen. Text is made only for the rows the view asks for, so a refill costs
// the same for ten words or a million.
class WordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, WordColumn, MeaningColumn, IdColumn, ColumnCount };

    explicit WordListModel(QObject* parent = nullptr);

    // Where the hidden meanings are read from.
    void setDictionary(store::Dictionary* dictionary) { dictionary_ = dictionary; }
    void setListing(store::Listing listing);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The meaning of a row, read when asked for; the error is the database's.
    store::DbError meaningAt(int row, QString* meaning) const;

private:
    store::Dictionary* dictionary_ = nullptr;
    store::Listing listing_;
};

}  // namespace tivor::mainwindow
