// SPDX-License-Identifier: MIT
#pragma once

#include "Listing.h"

#include <QAbstractTableModel>

#include <functional>

namespace tivor::mainwindow {

// The word rows of the main list: the columns "No." and "Word", and each row's Id carried
// unseen, as IdRole of its cells. The Id is no column, hidden or not: assistive technology
// is told of every column a model has, and would read out a bare number for each row. A
// pure view of the listing the store handed over: text is made only for the rows the view
// asks for, so a refill costs the same for ten words or a million. No meaning is carried: a
// row's meaning is read with its word when the row is chosen, so that the editor never pairs
// a word with another entry's meaning.
class WordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, WordColumn, ColumnCount };
    enum Role { IdRole = Qt::UserRole };

    explicit WordListModel(QObject* parent = nullptr);

    void SetListing(store::Listing listing);
    // The first rows of a listing of `total` rows, shown while the whole one is made: the
    // rows past them have no text yet. SetListing or Refill then give the whole.
    void ShowFirstRows(store::Listing first, std::size_t total);
    // Lets the old rows go, then takes the new ones from fill: with no listing left on the
    // old words, the store can bring them up to date in place instead of copying them.
    void Refill(const std::function<void(store::Listing*)>& fill);
    const store::Listing& Listing() const { return listing_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    store::Listing listing_;
    std::size_t total_ = 0;  // while only the first rows are shown, the rows in all; else 0
};

}  // namespace tivor::mainwindow
