// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <unordered_set>
#include <vector>

namespace tivor::exchange {

// Words and meanings that held characters the reader could not read (they came over as a
// replacement mark).
struct UnreadableText {
    std::size_t values = 0;  // words and meanings
    std::size_t rows = 0;    // rows with such a word or meaning
    QStringList words;       // the words of the first few of those rows
};

// Reads tivor-access-reader's output as it arrives (its format is described in
// tools/access-reader/main.cpp) and holds the rows, checked against what the reader says
// the file declares and against what a file of its size can hold.
class AccessRows {
public:
    explicit AccessRows(qint64 fileSize);

    // Takes the next bytes; false once the output is wrong, and error() says how.
    bool Feed(QByteArrayView bytes);
    // Every row the file declares has come, and the end line after them.
    bool Complete() const { return state_ == State::Done; }
    QString Error() const { return error_; }

    qint64 Declared() const { return declared_; }
    std::vector<store::NewEntry>& Rows() { return rows_; }
    const UnreadableText& Unreadable() const { return unreadable_; }

private:
    enum class State { Header, Declared, Rows, Values, Done, Wrong };
    bool Take(QByteArrayView bytes);  // bytes that fit in Room()
    bool Line(QByteArrayView line);
    bool Row(QByteArrayView line);
    bool End(QByteArrayView line);
    bool Values();
    bool Wrong(const QString& why);
    bool TooMuch();
    qint64 Room() const;  // output bytes a file of this size can give, lines and all

    const qint64 limit_;   // bytes of text a file of this size can give
    qint64 received_ = 0;  // output bytes so far
    State state_ = State::Header;
    QByteArray pending_;    // bytes received and not yet read: part of a line or a row
    qint64 declared_ = -1;  // rows the table declares, once said
    store::NewEntry next_;  // Values: the row whose values are awaited
    qsizetype wordBytes_ = 0, meaningBytes_ = 0;  // Values: their sizes
    int unreadableMask_ = 0;  // Values: 1 the word, 2 the meaning could not be read whole
    std::vector<store::NewEntry> rows_;
    std::unordered_set<qint64> ids_;  // of rows_
    UnreadableText unreadable_;
    QString error_;
};

}  // namespace tivor::exchange
