// SPDX-License-Identifier: MIT
#include "StarDict.h"

#include "Gunzip.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tivor::exchange {

namespace {

// Reads a StarDict dictionary into records and writes records out as one. A read goes from the
// .ifo's keys to the index, then to the texts the index points into; each entry's bytes are split
// into parts, checked and turned into a record, and the first failure fills the result's error and
// ends the read. A write runs the other way: entries are checked, sorted, laid out in memory as
// three files and handed to CommitTogether. Both directions share Unreadable, so they hold text to
// the same rule.
const QByteArray kIfoMagic = "StarDict's dict ifo file";
// More than any dictionary's index or texts; a declared size past it is refused unread.
constexpr qint64 kLargestFile = qint64(4) << 30;

QString Named(const QString& path) { return QFileInfo(path).fileName(); }

// The path beside the .ifo with another ending.
QString Beside(const QString& ifoPath, const char* ending) {
    QString base = ifoPath;
    // The ending is matched in any case: "Words.IFO" with ".idx" gives "Words.idx". A path without
    // it gets the new ending appended.
    if (base.endsWith(QLatin1String(".ifo"), Qt::CaseInsensitive)) base.chop(4);
    return base + QLatin1String(ending);
}

bool ReadFile(const QString& path, qint64 most, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(Named(path), file.errorString());
        return false;
    }
    // Checked before readAll, so that an oversized file is never loaded into memory.
    if (file.size() > most) {
        *error = QStringLiteral("%1 is larger than its dictionary says").arg(Named(path));
        return false;
    }
    *bytes = file.readAll();
    // readAll has no failure value of its own; a read that breaks off shows only as fewer bytes
    // than the file's size.
    if (bytes->size() != file.size()) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(Named(path), file.errorString());
        return false;
    }
    return true;
}

// The .ifo's key=value lines, after its first.
bool ReadIfo(const QString& path, QMap<QByteArray, QByteArray>* keys, QString* error) {
    QByteArray bytes;
    if (!ReadFile(path, 1 << 20, &bytes, error)) return false;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines[0].trimmed() != kIfoMagic) {
        *error = QStringLiteral("%1 is not a StarDict dictionary (its first line is not \"%2\")")
                     .arg(Named(path), QString::fromLatin1(kIfoMagic));
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype eq = line.indexOf('=');
        // A line without "=" or with nothing before it is passed over. The value keeps any further
        // "=", and of two lines with the same key the later wins.
        if (eq > 0) keys->insert(line.first(eq), line.sliced(eq + 1));
    }
    return true;
}

struct IndexEntry {
    QByteArray word;
    quint64 offset = 0;
    quint64 size = 0;
};

bool ReadIndex(const QByteArray& idx, int offsetBits, qint64 words, std::vector<IndexEntry>* out,
               QString* error) {
    const qsizetype offsetBytes = offsetBits == 64 ? 8 : 4;
    qsizetype at = 0;
    // The smallest entry is an empty word's NUL, the offset and a 4-byte size, so the bytes
    // themselves limit the reservation: a 90-byte index with 4-byte offsets reserves at most 90 /
    // 9 + 1 = 11 entries, whatever count the .ifo declares.
    out->reserve(std::size_t(std::min<qint64>(words, idx.size() / (offsetBytes + 5) + 1)));
    while (at < idx.size()) {
        const qsizetype nul = idx.indexOf('\0', at);
        if (nul < 0 || nul + offsetBytes + 4 > idx.size()) {
            *error = QStringLiteral("its index is cut short after %1 words").arg(out->size());
            return false;
        }
        IndexEntry e;
        e.word = idx.mid(at, nul - at);
        const auto* p = reinterpret_cast<const uchar*>(idx.constData() + nul + 1);
        // Both numbers are big-endian and follow the word's NUL directly, so they may lie
        // unaligned; qFromBigEndian reads them from any address.
        e.offset = offsetBytes == 8 ? qFromBigEndian<quint64>(p) : qFromBigEndian<quint32>(p);
        e.size = qFromBigEndian<quint32>(p + offsetBytes);
        out->push_back(std::move(e));
        // With 4-byte offsets, "kata" at 0 has its NUL at 4, its offset in 5 to 8 and its size in
        // 9 to 12, so the next word starts at 13.
        at = nul + 1 + offsetBytes + 4;
    }
    if (qint64(out->size()) != words) {
        *error = QStringLiteral("its index holds %1 words, not the %2 its .ifo declares")
                     .arg(out->size())
                     .arg(words);
        return false;
    }
    return true;
}

bool IsTextType(char type) { return type >= 'a' && type <= 'z'; }

// An entry's text parts, joined by line breaks; its other parts counted in *leftOut. False
// when the data does not hold the parts its types say.
bool EntryText(QByteArrayView data, const QByteArray& sequence, QByteArray* text,
               std::size_t* leftOut) {
    // Takes one part off the front of data. The last part of a type sequence has neither NUL nor
    // length and runs to the end: with "tm", the bytes "abc", NUL, "def" give "abc" and then
    // "def", joined as two lines.
    auto take = [&](char type, bool last) {
        QByteArrayView part;
        if (IsTextType(type)) {
            const qsizetype nul = last ? -1 : data.indexOf('\0');
            if (!last && nul < 0) return false;
            part = last ? data : data.first(nul);
            data = last ? QByteArrayView() : data.sliced(nul + 1);
        } else {
            qsizetype size = data.size();
            if (!last) {
                if (data.size() < 4) return false;
                // A part that is not text starts with its length, big-endian: 00 00 00 05 means
                // the next five bytes belong to it.
                size = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.data()));
                data = data.sliced(4);
                if (size > data.size()) return false;
            }
            part = data.first(size);
            data = data.sliced(size);
        }
        if (IsTextType(type)) {
            // The break is added only after earlier text, so an empty first part leaves no blank
            // line at the top.
            if (!text->isEmpty()) *text += '\n';
            *text += part;
        } else {
            ++*leftOut;
        }
        return true;
    };
    // With a type sequence the entry's bytes carry no type letters, and the types come from the
    // .ifo instead.
    if (!sequence.isEmpty()) {
        for (qsizetype i = 0; i < sequence.size(); ++i)
            if (!take(sequence[i], i + 1 == sequence.size())) return false;
        return data.isEmpty();
    }
    // Without a type sequence every part says its type, and a text part ends in a NUL.
    while (!data.isEmpty()) {
        const char type = data[0];
        data = data.sliced(1);
        // Passing false means even the entry's final part needs its NUL or its length here, unlike
        // the last part of a type sequence.
        if (!take(type, false)) return false;
    }
    return true;
}

// Why the text cannot be a word or meaning of the dictionary, or an empty string.
QString Unreadable(QByteArrayView text) {
    if (!text.isValidUtf8()) return QStringLiteral("is not UTF-8");
    // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative
    // there and taken for control characters.
    for (const char c : text)
        if (uchar(c) < 0x09) return QStringLiteral("holds a control character");
    return {};
}

}  // namespace

StarDictRead ReadStarDict(const QString& ifoPath) {
    StarDictRead read;
    // Bound to the result's own field, so a helper that fills it has already made the read a
    // failure, and returning read is enough.
    QString& error = read.result.error;
    QMap<QByteArray, QByteArray> ifo;
    if (!ReadIfo(ifoPath, &ifo, &error)) return read;
    read.name = QString::fromUtf8(ifo.value("bookname"));
    bool countOk = false, sizeOk = false;
    const qint64 words = ifo.value("wordcount").toLongLong(&countOk);
    const qint64 idxSize = ifo.value("idxfilesize").toLongLong(&sizeOk);
    // A dictionary without this key has 32-bit offsets. A value that is no number becomes 0 and is
    // refused below.
    const int offsetBits = ifo.value("idxoffsetbits", "32").toInt();
    if (!countOk || !sizeOk || words < 0 || idxSize < 0 || idxSize > kLargestFile ||
        (offsetBits != 32 && offsetBits != 64)) {
        error = QStringLiteral(
                    "%1 does not say how many words its index holds, and how large it "
                    "is: it may be damaged")
                    .arg(Named(ifoPath));
        return read;
    }
    QByteArray idx;
    const QString idxPath = Beside(ifoPath, ".idx");
    // The plain index is preferred; the compressed one is tried only when no plain one exists.
    if (QFile::exists(idxPath)) {
        if (!ReadFile(idxPath, idxSize, &idx, &error)) return read;
    } else if (!Gunzip(Beside(ifoPath, ".idx.gz"), idxSize, &idx, &error)) {
        return read;
    }
    // ReadFile refuses only a file larger than declared; this catches one that is smaller.
    if (idx.size() != idxSize) {
        error = QStringLiteral(
                    "its index is %1 bytes, not the %2 its .ifo declares: it may be "
                    "damaged")
                    .arg(idx.size())
                    .arg(idxSize);
        return read;
    }
    std::vector<IndexEntry> index;
    if (!ReadIndex(idx, offsetBits, words, &index, &error)) return read;
    // The entries hold their own copies of the words, so the raw index is released before the
    // texts are loaded.
    idx = QByteArray();
    quint64 needed = 0;
    for (const IndexEntry& e : index) needed = std::max(needed, e.offset + e.size);
    if (needed > quint64(kLargestFile)) {
        error = QStringLiteral("its index points past any dictionary's texts: it may be damaged");
        return read;
    }
    QByteArray dict;
    const QString dictPath = Beside(ifoPath, ".dict");
    // The texts come after the index because the size handed to Gunzip is worked out from its
    // entries. A plain .dict may hold more than the entries use.
    if (QFile::exists(dictPath)) {
        if (!ReadFile(dictPath, kLargestFile, &dict, &error)) return read;
    } else if (!Gunzip(Beside(ifoPath, ".dict.dz"), qint64(needed), &dict, &error)) {
        return read;
    }
    if (quint64(dict.size()) < needed) {
        error = QStringLiteral(
            "its texts end before the last one its index points to: it may be "
            "damaged");
        return read;
    }
    // Without the key this is empty, which makes EntryText read a type letter before each part.
    const QByteArray sequence = ifo.value("sametypesequence");
    read.result.records.reserve(index.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexEntry& e = index[i];
        QByteArray text;
        // A view into dict, not a copy; EntryText copies out what is kept.
        const QByteArrayView data =
            QByteArrayView(dict).sliced(qsizetype(e.offset), qsizetype(e.size));
        QString why;
        if (!EntryText(data, sequence, &text, &read.leftOut))
            why = QStringLiteral("does not hold the parts its types say");
        else if (QString w = Unreadable(e.word); !w.isEmpty())
            why = QStringLiteral("has a headword that ") + w;
        else if (QString m = Unreadable(text); !m.isEmpty())
            why = QStringLiteral("has a text that ") + m;
        if (!why.isEmpty()) {
            error = QStringLiteral("entry %1 (\"%2\") %3: it may be damaged")
                        .arg(i + 1)
                        .arg(QString::fromUtf8(e.word).left(40), why);
            // A failed read gives no records at all, so a caller cannot take the entries before
            // the damaged one for the whole dictionary.
            read.result.records.clear();
            return read;
        }
        // Tested after the checks above, so a blank headword does not excuse damaged data, and the
        // parts left out of its entry are still counted in leftOut.
        if (e.word.trimmed().isEmpty()) {
            ++read.result.skipped;
            continue;
        }
        read.result.records.push_back({e.word, std::move(text)});
    }
    return read;
}

namespace {

// The order StarDict readers look words up in: ASCII letters without case, then bytes.
bool StarDictLess(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        // Compared as unsigned bytes, so non-ASCII letters sort after ASCII ones whether char is
        // signed or not.
        const uchar x = uchar(lower(a[i])), y = uchar(lower(b[i]));
        if (x != y) return x < y;
    }
    // A word that begins another comes first: "car" before "cart".
    if (a.size() != b.size()) return a.size() < b.size();
    // Words that differ only in case still need a fixed order: "Apple" comes before "apple", as
    // 'A' is 65 and 'a' is 97. strcmp stops at a NUL, which StarDictRefusal has already kept out.
    return std::strcmp(a.constData(), b.constData()) < 0;
}

// Each file written aside and synced before any is moved into place, so that a failure to
// write (a full disk) leaves an older dictionary of that name whole. The moves cannot be one
// step: the older .ifo, which readers open first, goes before them, and the new one comes
// last, so that a move that fails leaves no dictionary there rather than an older index
// beside new texts.
bool CommitTogether(const std::vector<std::pair<QString, const QByteArray*>>& files,
                    QString* error) {
    // SaveFile cannot be copied, hence the pointers. On an early return their destructors remove
    // the files still waiting aside.
    std::vector<std::unique_ptr<SaveFile>> aside;
    for (const auto& [path, bytes] : files) {
        aside.push_back(std::make_unique<SaveFile>(path));
        SaveFile& file = *aside.back();
        if (!file.Open() || !file.Write(*bytes) || !file.Finish()) {
            *error = file.Error();
            return false;
        }
    }
    // Relies on the caller listing the .ifo last; the list must not be empty.
    QFile older(files.back().first);
    // If the older .ifo cannot be removed, nothing has been moved yet and the older dictionary
    // stays complete.
    if (older.exists() && !older.remove()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(older.fileName()),
                                              older.errorString());
        return false;
    }
    for (auto& file : aside)
        if (!file->Commit()) {
            *error = file->Error();
            return false;
        }
    return true;
}

QString Shown(const QByteArray& word) {
    QString shown = QString::fromUtf8(word).simplified();
    // Longer words keep 29 characters and an ellipsis, 30 in all, so a whole sentence used as a
    // headword does not swamp the message.
    if (shown.size() > 30) shown = shown.left(29) + QChar(0x2026);
    return shown;
}

}  // namespace

QString StarDictRefusal(QByteArrayView word, QByteArrayView meaning) {
    // An empty meaning is accepted. NUL is tested before Unreadable, which would also catch it but
    // with a less exact reason.
    QString why;
    if (word.isEmpty())
        why = QStringLiteral("has no word");
    else if (word.contains('\0') || meaning.contains('\0'))
        why = QStringLiteral("holds a NUL character");
    else if (!Unreadable(word).isEmpty() || !Unreadable(meaning).isEmpty())
        // As no import takes such text in, no export gives it out.
        why = QStringLiteral("holds a control character or bytes that are not UTF-8");
    if (why.isEmpty()) return {};
    return QStringLiteral("The entry \"%1\" cannot be written as StarDict: it %2.")
        .arg(Shown(word.toByteArray()), why);
}

QString WriteStarDict(const QString& ifoPath, const std::vector<Record>& entries,
                      const QString& bookName) {
    // Pointers into the caller's entries are sorted, so no word or meaning is copied for the
    // ordering.
    std::vector<const Record*> sorted;
    sorted.reserve(entries.size());
    for (const Record& r : entries) {
        // Every entry is checked before any file is opened, so a refusal leaves the disk
        // untouched.
        if (QString refused = StarDictRefusal(r.word, r.meaning); !refused.isEmpty())
            return refused;
        sorted.push_back(&r);
    }
    // The order ties only on identical words, and a stable sort keeps their entries as the caller
    // had them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Record* a, const Record* b) {
        return StarDictLess(a->word, b->word);
    });
    QByteArray dict, idx;
    for (const Record* r : sorted) {
        // Offsets and sizes are written in 32 bits. Added as 64-bit numbers the sum cannot wrap,
        // and passing this test means both values fit the casts below.
        if (quint64(dict.size()) + quint64(r->meaning.size()) > 0xFFFFFFFFu)
            return QStringLiteral(
                "The words' meanings are more than a StarDict file can hold "
                "(4 GiB).");
        uchar number[8];
        idx += r->word;
        idx += '\0';
        // The offset is where the meaning will start, so it is taken before dict grows. If the
        // first meaning is 5 bytes, its entry stores 0 and 5, and the second entry stores offset
        // 5.
        qToBigEndian<quint32>(quint32(dict.size()), number);
        qToBigEndian<quint32>(quint32(r->meaning.size()), number + 4);
        idx.append(reinterpret_cast<const char*>(number), 8);
        dict += r->meaning;
    }
    // No idxoffsetbits line is written, so ReadStarDict falls back to 32 bits, matching the 4-byte
    // offsets above.
    QByteArray ifo = kIfoMagic + "\nversion=2.4.2\n";
    // simplified() turns line breaks into spaces; a break in the name would start a new line and
    // could be read as another key.
    ifo += "bookname=" + bookName.simplified().toUtf8() + '\n';
    ifo += "wordcount=" + QByteArray::number(qulonglong(sorted.size())) + '\n';
    // Must be the finished index's exact length, as ReadStarDict refuses a dictionary where the
    // two differ.
    ifo += "idxfilesize=" + QByteArray::number(idx.size()) + '\n';
    // One type for all entries: each meaning is stored bare, without type letter or closing NUL,
    // so its size in the index is just its byte count.
    ifo += "sametypesequence=m\n";
    QString error;
    // The .ifo last: a reader opens it first, so it never meets the index of a dictionary
    // half written.
    if (!CommitTogether(
            {{Beside(ifoPath, ".dict"), &dict}, {Beside(ifoPath, ".idx"), &idx}, {ifoPath, &ifo}},
            &error))
        return error;
    return {};
}

}  // namespace tivor::exchange
