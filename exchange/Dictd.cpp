// SPDX-License-Identifier: MIT
#include "Dictd.h"

#include "Gunzip.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace tivor::exchange {

namespace {

// More than any dictionary's texts; an index that points further is refused unread.
constexpr qint64 kLargest = qint64(4) << 30;

// dictd writes offsets and lengths as base-64 numbers, most significant digit first.
bool DecodeNumber(QByteArrayView digits, qint64* value) {
    // A digit's value is its position here: "A" is 0, "B" is 1, "/" is 63. So "BA" reads as 1 * 64
    // + 0 = 64.
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qint64 v = 0;
    for (char c : digits) {
        const qsizetype d = alphabet.indexOf(c);
        // The bound is tested before multiplying: 2^56 times 64 is 2^62, so the product and the
        // digit added to it still fit in a qint64.
        if (d < 0 || v > (qint64{1} << 56)) return false;
        v = v * 64 + d;
    }
    *value = v;
    // An empty field has no digit to refuse in the loop, so it is refused here.
    return !digits.isEmpty();
}

// The headword as the entry writes it; the index's key when its first line gives none.
QByteArray HeadwordOf(QByteArrayView headLine, const QByteArray& indexKey) {
    qsizetype end = headLine.size();
    // The marker that comes first ends the headword, whichever it is: "house /haus/ <n>" gives
    // "house". Each starts with a space, so the slash in "and/or" does not cut the word.
    for (const char* marker : {" /", " <"}) {
        const qsizetype at = headLine.indexOf(QByteArrayView(marker));
        if (at >= 0 && at < end) end = at;
    }
    const QByteArray word = headLine.first(end).trimmed().toByteArray();
    return word.isEmpty() ? indexKey : word;
}

QString Base(const QString& path) {
    QString base = path;
    // The order matters: "x.dict.dz" loses ".dz" first and only then ends in ".dict", which goes
    // next and leaves "x".
    for (const char* ending : {".dz", ".dict", ".index"})
        if (base.endsWith(QLatin1String(ending))) base.chop(qsizetype(std::strlen(ending)));
    return base;
}

// One line of the index; offset and length count bytes of the uncompressed texts.
struct Place {
    QByteArray key;
    qint64 offset = 0, length = 0;
};

bool IsOwnEntry(const QByteArray& key) {
    return key.startsWith("00database") || key.startsWith("00-database");
}

bool ReadIndex(const QString& path, std::vector<Place>* places, ReadResult* result) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result->error = QStringLiteral("%1 cannot be opened: %2")
                            .arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    const QByteArray index = file.readAll();
    int line = 0;
    for (const QByteArray& text : index.split('\n')) {
        // Blank lines are counted before they are passed over, so errorLine is the line's number
        // in the index file.
        ++line;
        if (text.isEmpty()) continue;
        const QList<QByteArray> fields = text.split('\t');
        Place p;
        if (fields.size() < 3 || !DecodeNumber(fields[1], &p.offset) ||
            !DecodeNumber(fields[2], &p.length) || p.offset + p.length > kLargest) {
            result->error = QStringLiteral("its index does not say where this entry lies");
            result->errorLine = line;
            return false;
        }
        p.key = fields[0];
        places->push_back(std::move(p));
    }
    return true;
}

bool Readable(QByteArrayView text) {
    if (!text.isValidUtf8()) return false;
    // The cast matters where char is signed: the bytes of an accented letter would be negative
    // there and count as below the tab.
    return std::none_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x09; });
}

}  // namespace

ReadResult ReadDictd(const QString& path) {
    ReadResult result;
    const QString base = Base(path);
    std::vector<Place> places;
    if (!ReadIndex(base + QStringLiteral(".index"), &places, &result)) return result;
    qint64 needed = 0;
    // The furthest end of any entry, the dictionary's own included: how much of the texts must be
    // there.
    for (const Place& p : places) needed = std::max(needed, p.offset + p.length);
    QByteArray dict;
    QFile plain(base + QStringLiteral(".dict"));
    // The uncompressed texts are preferred when both forms lie beside the index.
    if (plain.exists()) {
        if (!plain.open(QIODevice::ReadOnly) || plain.size() > kLargest ||
            (dict = plain.readAll()).size() != plain.size()) {
            result.error = QStringLiteral("%1 cannot be read: %2")
                               .arg(QFileInfo(plain).fileName(), plain.errorString());
            return result;
        }
    } else if (!Gunzip(base + QStringLiteral(".dict.dz"), needed, &dict, &result.error)) {
        return result;
    }
    // sliced() below requires its range to lie within the texts, so this has to come before the
    // first entry is cut out.
    if (dict.size() < needed) {
        result.error = QStringLiteral(
            "its index points past the end of its texts: it may be "
            "damaged");
        return result;
    }
    result.records.reserve(places.size());
    int line = 0;
    for (const Place& p : places) {
        ++line;
        // Passed over before its text is looked at, so it is neither checked as UTF-8 nor counted
        // in skipped.
        if (IsOwnEntry(p.key)) continue;
        QByteArrayView text = QByteArrayView(dict).sliced(p.offset, p.length);
        const qsizetype headLineEnd = text.indexOf('\n');
        const QByteArrayView headLine = headLineEnd < 0 ? text : text.first(headLineEnd);
        // An entry without a line break is all headword line, and its meaning is empty.
        text = headLineEnd < 0 ? QByteArrayView() : text.sliced(headLineEnd + 1);
        while (text.endsWith('\n')) text.chop(1);
        Record r{HeadwordOf(headLine, p.key), text.toByteArray()};
        if (!Readable(r.word) || !Readable(r.meaning)) {
            result.error = QStringLiteral("its entry \"%1\" is not UTF-8 text: it may be damaged")
                               .arg(QString::fromUtf8(p.key).left(40));
            result.errorLine = line;
            // The entries already read are dropped too, so a failure never hands over part of a
            // dictionary.
            result.records.clear();
            return result;
        }
        // HeadwordOf has already fallen back to the key, so the word is blank only when both are;
        // such an entry is counted and the reading goes on.
        if (r.word.trimmed().isEmpty()) {
            ++result.skipped;
            continue;
        }
        result.records.push_back(std::move(r));
    }
    return result;
}

}  // namespace tivor::exchange
