// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

namespace tivor::store {

// A word and its meaning to be stored, UTF-8; with hasId, under that Id (a file brought
// over from elsewhere keeps its Ids), otherwise under one the database assigns.
struct NewEntry {
    QByteArray word;
    QByteArray meaning;
    bool hasId = false;
    qint64 id = 0;
};

// Told each entry's word and meaning exactly as stored; returns false to stop.
using EntryVisitor = std::function<bool(QByteArrayView word, QByteArrayView meaning)>;

}  // namespace tivor::store
