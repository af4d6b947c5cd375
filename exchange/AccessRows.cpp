// SPDX-License-Identifier: MIT
#include "AccessRows.h"

#include <algorithm>

namespace tivor::exchange {

namespace {

// The longest line the reader writes ("R <id> <bytes> <bytes> <mask>").
constexpr qsizetype kLongestLine = 96;
// Every row takes at least this many bytes of its file (its place in the page's row list
// and its own bytes), so a table cannot declare more rows than its file has room for.
constexpr qint64 kSmallestRowBytes = 4;
// A value's UTF-8 is at most 3 bytes for each byte it takes in the file, and the longest
// value Access keeps takes 16 MiB.
constexpr qint64 kUtf8PerStoredByte = 3;
constexpr qint64 kLongestValueBytes = kUtf8PerStoredByte * 0xFFFFFF;
// The words named for text that could not be read whole.
constexpr qsizetype kWordsNamed = 5;

// The first character below U+0009 (NUL and the controls before the tab) in UTF-8, or -1:
// no word or meaning holds one, but a value that took in another's bytes often does.
int ControlCharacter(QByteArrayView utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x09) return c;
    }
    return -1;
}

// Where a row is, for the user: "row 7 of EngToMalay", counted from 1 as read.
QString Place(std::size_t row) { return QStringLiteral("row %1 of EngToMalay").arg(row); }

bool Whole(QByteArrayView text, qint64* n) {
    bool ok = false;
    *n = text.toLongLong(&ok);
    return ok && !text.isEmpty() && text.front() != '+';
}

}  // namespace

AccessRows::AccessRows(qint64 fileSize) : limit_(kUtf8PerStoredByte * fileSize) {}

// Text may take 3 bytes for each byte of the file, and the lines around it a few dozen.
qint64 AccessRows::Room() const {
    return limit_ + kLongestLine * (std::max<qint64>(declared_, 0) + 3);
}

bool AccessRows::TooMuch() {
    return Wrong(
        QStringLiteral("the file is damaged (its rows hold more text than it has room "
                       "for)"));
}

bool AccessRows::Wrong(const QString& why) {
    state_ = State::Wrong;
    error_ = why;
    pending_.clear();
    return false;
}

// The output is read as if it came byte by byte: a fault is told the same way however the
// pipe splits it (under Windows it comes in larger pieces), and the room checked is the
// room known at that byte, which grows once the rows' count is read.
bool AccessRows::Feed(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        if (state_ == State::Wrong) return false;
        const qint64 room = Room() - received_;
        if (room <= 0) return TooMuch();
        const qsizetype piece = qsizetype(std::min<qint64>(room, bytes.size()));
        if (!Take(bytes.first(piece))) return false;
        bytes = bytes.sliced(piece);
    }
    return state_ != State::Wrong;
}

bool AccessRows::Take(QByteArrayView bytes) {
    received_ += bytes.size();
    pending_ += bytes;
    qsizetype at = 0;
    for (;;) {
        if (state_ == State::Values) {
            if (pending_.size() - at < wordBytes_ + meaningBytes_) break;
            next_.word = pending_.mid(at, wordBytes_);
            next_.meaning = pending_.mid(at + wordBytes_, meaningBytes_);
            at += wordBytes_ + meaningBytes_;
            if (!Values()) return false;
            continue;
        }
        if (state_ == State::Done && at < pending_.size())
            return Wrong(QStringLiteral("the Access reader wrote on after its rows"));
        const qsizetype end = pending_.indexOf('\n', at);
        if (end < 0) {
            if (pending_.size() - at > kLongestLine)
                return Wrong(QStringLiteral("the Access reader's output cannot be read"));
            break;
        }
        const bool ok = Line(QByteArrayView(pending_).sliced(at, end - at));
        at = end + 1;
        if (!ok) return false;
    }
    pending_.remove(0, at);
    if (state_ == State::Values) pending_.reserve(wordBytes_ + meaningBytes_);
    return true;
}

bool AccessRows::Line(QByteArrayView line) {
    switch (state_) {
        case State::Header:
            if (line != "TIVOR-ACCESS 2")
                return Wrong(QStringLiteral("the Access reader gave no rows"));
            state_ = State::Declared;
            return true;
        case State::Declared: {
            if (!line.startsWith("N ") || !Whole(line.sliced(2), &declared_) || declared_ < 0)
                return Wrong(QStringLiteral("the Access reader's output cannot be read"));
            if (declared_ > limit_ / kUtf8PerStoredByte / kSmallestRowBytes)
                return Wrong(QStringLiteral("the file is damaged (its table declares %1 rows, "
                                            "more than it has room for)")
                                 .arg(declared_));
            rows_.reserve(std::size_t(declared_));
            state_ = State::Rows;
            return true;
        }
        case State::Rows:
            return line.startsWith("E ") ? End(line.sliced(2)) : Row(line);
        default:
            return Wrong(QStringLiteral("the Access reader's output cannot be read"));
    }
}

bool AccessRows::Row(QByteArrayView line) {
    const QList<QByteArray> f = line.toByteArray().split(' ');
    qint64 id = 0, word = 0, meaning = 0, mask = 0;
    if (f.size() != 5 || f[0] != "R")
        return Wrong(QStringLiteral("the Access reader's output cannot be read"));
    if (!Whole(f[1], &id))
        return Wrong(QStringLiteral("row %1: the Id \"%2\" is not a whole number")
                         .arg(rows_.size() + 1)
                         .arg(QString::fromUtf8(f[1])));
    if (!Whole(f[2], &word) || !Whole(f[3], &meaning) || !Whole(f[4], &mask) || word < 0 ||
        meaning < 0 || word > kLongestValueBytes || meaning > kLongestValueBytes || mask < 0 ||
        mask > 3)
        return Wrong(QStringLiteral("the Access reader's output cannot be read"));
    if (word + meaning > Room()) return TooMuch();  // before room is made for them
    if (qint64(rows_.size()) >= declared_)
        return Wrong(QStringLiteral("the file is damaged (its table declares %1 rows, but "
                                    "holds more)")
                         .arg(declared_));
    if (!ids_.insert(id).second)
        return Wrong(QStringLiteral("the file is damaged (%1 has the Id %2 of a row before it)")
                         .arg(Place(rows_.size() + 1))
                         .arg(id));
    next_ = {};
    next_.hasId = true;
    next_.id = id;
    wordBytes_ = qsizetype(word);
    meaningBytes_ = qsizetype(meaning);
    unreadableMask_ = int(mask);
    state_ = State::Values;
    return true;
}

bool AccessRows::Values() {
    if (!QByteArrayView(next_.word).isValidUtf8() || !QByteArrayView(next_.meaning).isValidUtf8())
        return Wrong(QStringLiteral("the Access reader's text is not UTF-8"));
    // The reader refuses such text; its output is not taken on trust.
    const QString place = Place(rows_.size() + 1);
    if (const int c = ControlCharacter(next_.word); c >= 0)
        return Wrong(QStringLiteral("the file is damaged (the word of %1 holds the control "
                                    "character U+%2)")
                         .arg(place)
                         .arg(c, 4, 16, QLatin1Char('0')));
    if (const int c = ControlCharacter(next_.meaning); c >= 0)
        return Wrong(QStringLiteral("the file is damaged (the meaning of %1 holds the control "
                                    "character U+%2)")
                         .arg(place)
                         .arg(c, 4, 16, QLatin1Char('0')));
    const int values = (unreadableMask_ & 1) + (unreadableMask_ >> 1);
    if (values) {
        unreadable_.values += std::size_t(values);
        ++unreadable_.rows;
        if (unreadable_.words.size() < kWordsNamed)
            unreadable_.words.append(QString::fromUtf8(next_.word));
    }
    rows_.push_back(std::move(next_));
    state_ = State::Rows;
    return true;
}

bool AccessRows::End(QByteArrayView count) {
    qint64 n = 0;
    if (!Whole(count, &n) || n != qint64(rows_.size()))
        return Wrong(QStringLiteral("the Access reader's output cannot be read"));
    if (n != declared_)
        return Wrong(QStringLiteral("the file is damaged (its table declares %1 rows, but %2 "
                                    "could be read)")
                         .arg(declared_)
                         .arg(n));
    state_ = State::Done;
    return true;
}

}  // namespace tivor::exchange
