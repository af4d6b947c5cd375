// SPDX-License-Identifier: MIT
#include "Fold.h"

#include <algorithm>

namespace tivor::store {

namespace {

// Turns text into keys in which case and accents do not count, and trims spaces. FoldKey sends
// pure ASCII through a byte loop and the rest through FoldText; both lower A to Z alike, so their
// keys can be compared. Folding does not trim.
bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most dictionary words are plain ASCII; folding them byte by byte keeps start-up fast.
QByteArray FoldAscii(QByteArrayView bytes) {
    QByteArray key(bytes.data(), bytes.size());
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

QString FoldText(const QString& text) {
    // Decomposing makes É an E followed by U+0301; the loop drops that mark and case folding
    // leaves e.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        // A surrogate pair is judged as one code point, since neither half alone has the
        // character's category.
        const char32_t cp = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                                ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                                : decomposed.at(i).unicode();
        const int units = cp > 0xFFFF ? 2 : 1;
        if (QChar::category(cp) != QChar::Mark_NonSpacing)
            bare.append(QStringView(decomposed).mid(i, units));
        i += units - 1;
    }
    return bare.toCaseFolded();
}

}  // namespace

QByteArray FoldKey(QByteArrayView utf8) {
    if (IsAscii(utf8)) return FoldAscii(utf8);
    return FoldText(QString::fromUtf8(utf8)).toUtf8();
}

QByteArray FoldKey(const QString& text) { return FoldKey(QByteArrayView(text.toUtf8())); }

// Strips only U+0020, not tabs. The result points into the caller's bytes, which must outlive it.
QByteArrayView TrimSpaces(QByteArrayView utf8) {
    qsizetype begin = 0;
    qsizetype end = utf8.size();
    while (begin < end && utf8[begin] == ' ') ++begin;
    while (end > begin && utf8[end - 1] == ' ') --end;
    return utf8.sliced(begin, end - begin);
}

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.sliced(begin, end - begin);
}

}  // namespace tivor::store
