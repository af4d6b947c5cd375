// SPDX-License-Identifier: MIT
#include "DictdReader.h"

#include <QFile>

#ifdef TIVOR_HAVE_ZLIB
#include <zlib.h>
#endif

namespace tivor::tools {

namespace {

// dictd writes offsets and lengths as base-64 numbers, most significant digit first.
bool DecodeNumber(QByteArrayView digits, qint64* value) {
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qint64 v = 0;
    for (char c : digits) {
        const qsizetype d = alphabet.indexOf(c);
        if (d < 0 || v > (qint64{1} << 56)) return false;
        v = v * 64 + d;
    }
    *value = v;
    return !digits.isEmpty();
}

#ifdef TIVOR_HAVE_ZLIB
// gzread reads both the dictzip'd and the plain form.
bool ReadWhole(const QString& path, QByteArray* data, QString* error) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    char buffer[1 << 16];
    int n = 0;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data->append(buffer, n);
    const bool ok = n == 0;
    if (!ok) *error = QStringLiteral("cannot read %1").arg(path);
    gzclose(file);
    return ok;
}
#else
bool ReadWhole(const QString& path, QByteArray* data, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    *data = file.readAll();
    return true;
}
#endif

// The headword as the entry writes it: its first line up to the pronunciation (" /…/") or
// the part of speech (" <…>"), capitals, apostrophes and hyphens kept. The index's own
// key is dictd's folded lookup form ("cote divoire" for "Côte d'Ivoire"); it stands in
// only when the first line gives no word.
QByteArray HeadwordOf(QByteArrayView headLine, const QByteArray& indexKey) {
    qsizetype end = headLine.size();
    for (const char* marker : {" /", " <"}) {
        const qsizetype at = headLine.indexOf(QByteArrayView(marker));
        if (at >= 0 && at < end) end = at;
    }
    const QByteArray word = headLine.first(end).trimmed().toByteArray();
    return word.isEmpty() ? indexKey : word;
}

QString IndexPathFor(const QString& dictPath) {
    QString base = dictPath;
    if (base.endsWith(QLatin1String(".dz"))) base.chop(3);
    if (base.endsWith(QLatin1String(".dict"))) base.chop(5);
    return base + QStringLiteral(".index");
}

}  // namespace

bool ReadDictd(const QString& dictPath, std::vector<store::NewEntry>* entries, QString* error) {
    QByteArray dict;
    QByteArray index;
    if (!ReadWhole(dictPath, &dict, error) || !ReadWhole(IndexPathFor(dictPath), &index, error))
        return false;
    for (const QByteArray& line : index.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> fields = line.split('\t');
        qint64 offset = 0;
        qint64 length = 0;
        if (fields.size() < 3 || !DecodeNumber(fields[1], &offset) ||
            !DecodeNumber(fields[2], &length) || offset + length > dict.size()) {
            *error = QStringLiteral("bad index line: %1").arg(QString::fromUtf8(line));
            return false;
        }
        const QByteArray& headword = fields[0];
        if (headword.startsWith("00database") || headword.startsWith("00-database")) continue;
        QByteArrayView text = QByteArrayView(dict).sliced(offset, length);
        const qsizetype headLineEnd = text.indexOf('\n');
        const QByteArrayView headLine = headLineEnd < 0 ? text : text.first(headLineEnd);
        text = headLineEnd < 0 ? QByteArrayView() : text.sliced(headLineEnd + 1);
        while (text.endsWith('\n')) text.chop(1);
        entries->push_back({HeadwordOf(headLine, headword), text.toByteArray()});
    }
    return true;
}

}  // namespace tivor::tools
