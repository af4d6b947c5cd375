// SPDX-License-Identifier: MIT
#include "PackedRows.h"

#include <QDir>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>

namespace tivor::mainwindow {

namespace {

// SQLite keeps no value of 4 GiB (its own bound is 1 GB), so a length always fits.
constexpr std::uint32_t kNull = UINT32_MAX;  // the length told for a NULL value

std::uint32_t LengthOf(const QByteArray& value) {
    return value.isNull() ? kNull : static_cast<std::uint32_t>(value.size());
}

QByteArray Value(const QByteArray& bytes, qsizetype* at, std::uint32_t length) {
    if (length == kNull) return QByteArray();
    // Never null, even when empty: an empty text is not a NULL.
    QByteArray value(bytes.constData() + *at, qsizetype(length));
    *at += qsizetype(length);
    return value;
}

template <typename T>
QByteArrayView Bytes(const std::vector<T>& values) {
    return QByteArrayView(reinterpret_cast<const char*>(values.data()),
                          qsizetype(values.size() * sizeof(T)));
}

}  // namespace

// The three buffers of put-away rows, one after the other in a temporary file that only this
// program's user may read, and how to tell that they come back as written.
class PackedRows::PutAwayFile {
public:
    // Null when the file cannot be written whole (a full disk, no temporary folder).
    static std::shared_ptr<const PutAwayFile> Write(const Packed& rows) {
        auto put = std::shared_ptr<PutAwayFile>(new PutAwayFile);
        put->file_.setFileTemplate(QDir::temp().filePath(QStringLiteral("tivor-undo-XXXXXX")));
        if (!put->file_.open()) return nullptr;
        put->idsSize_ = rows.ids.size();
        put->bytesSize_ = rows.bytes.size();
        put->digest_ = Digest(rows);
        for (QByteArrayView part :
             {Bytes(rows.ids), Bytes(rows.lengths), QByteArrayView(rows.bytes)})
            if (put->file_.write(part.data(), part.size()) != part.size()) return nullptr;
        if (!put->file_.flush()) return nullptr;
        (void)put->file_.fileName();  // named in the folder, where a user may see what it is
        return put;
    }

    // Through the handle held open since it was written: a cleaner of the temporary folder
    // that removes its name takes nothing away.
    bool Read(Packed* rows, QString* error) const {
        QTemporaryFile& file = file_;
        rows->ids.resize(idsSize_);
        rows->lengths.resize(2 * idsSize_);
        rows->bytes.resize(bytesSize_);
        const auto into = [&](char* data, qsizetype size) { return file.read(data, size) == size; };
        const bool read =
            file.seek(0) &&
            into(reinterpret_cast<char*>(rows->ids.data()), Bytes(rows->ids).size()) &&
            into(reinterpret_cast<char*>(rows->lengths.data()), Bytes(rows->lengths).size()) &&
            into(rows->bytes.data(), rows->bytes.size()) && file.atEnd();
        if (read && Digest(*rows) == digest_) return true;
        *error = QStringLiteral(
                     "The rows it needs were kept in the temporary file %1, which can "
                     "no longer be read as it was written%2.")
                     .arg(QDir::toNativeSeparators(file_.fileName()),
                          file.error() != QFile::NoError
                              ? QStringLiteral(" (%1)").arg(file.errorString())
                              : QString());
        *rows = Packed();
        return false;
    }

private:
    PutAwayFile() = default;
    static std::size_t Digest(const Packed& rows) {
        return qHashMulti(0, Bytes(rows.ids), Bytes(rows.lengths), QByteArrayView(rows.bytes));
    }

    mutable QTemporaryFile file_;  // open until the last holder lets it go, then removed
    std::size_t idsSize_ = 0;      // how many rows it holds
    qsizetype bytesSize_ = 0;      // and how many bytes of words and meanings
    std::size_t digest_ = 0;       // a hash of the three buffers as written
};

PackedRows::PackedRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) Add(row);
}

void PackedRows::Reserve(std::size_t rows, qsizetype bytes) {
    held_.ids.reserve(rows);
    held_.lengths.reserve(2 * rows);
    held_.bytes.reserve(bytes);
}

void PackedRows::Add(const Row& row) {
    held_.ids.push_back(row.id);
    held_.lengths.push_back(LengthOf(row.word));
    held_.lengths.push_back(LengthOf(row.meaning));
    held_.bytes.append(row.word).append(row.meaning);
    ++rows_;
}

PackedRows::Row PackedRows::First() const {
    qsizetype at = 0;
    Row row{held_.ids.front(), {}, {}};
    row.word = Value(held_.bytes, &at, held_.lengths[0]);
    row.meaning = Value(held_.bytes, &at, held_.lengths[1]);
    return row;
}

bool PackedRows::Unpacked(std::vector<Row>* rows, QString* error) const {
    Packed readBack;
    if (file_ && !file_->Read(&readBack, error)) return false;
    const Packed& from = file_ ? readBack : held_;
    rows->assign(from.ids.size(), Row{});
    qsizetype at = 0;
    for (std::size_t i = 0; i < from.ids.size(); ++i) {
        (*rows)[i].id = from.ids[i];
        (*rows)[i].word = Value(from.bytes, &at, from.lengths[2 * i]);
        (*rows)[i].meaning = Value(from.bytes, &at, from.lengths[2 * i + 1]);
    }
    return true;
}

void PackedRows::Renumber(qint64 was, qint64 now) {
    if (file_) {
        // Rare (the user brings a word back under a new Id): the rows are read back, and
        // stay in memory when they hold that Id. Unreadable, Undo or Redo tells it.
        Packed back;
        QString unreadable;
        if (!file_->Read(&back, &unreadable) ||
            std::find(back.ids.begin(), back.ids.end(), was) == back.ids.end())
            return;
        held_ = std::move(back);
        file_.reset();
    }
    std::replace(held_.ids.begin(), held_.ids.end(), was, now);
}

void PackedRows::PutAway() {
    if (file_ || held_.bytes.size() + qsizetype(Bytes(held_.ids).size()) <= kMostHeld) return;
    file_ = PutAwayFile::Write(held_);
    if (file_) held_ = Packed();
}

}  // namespace tivor::mainwindow
