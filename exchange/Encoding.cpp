// SPDX-License-Identifier: MIT
#include "Encoding.h"

#include <QStringDecoder>

namespace tivor::exchange {

namespace {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr qsizetype kSniffBytes = 64 << 10;

char16_t Windows1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b);
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0 when there is none.
qsizetype Utf8SequenceAt(QByteArrayView bytes) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80) return 1;
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || length > bytes.size()) return 0;
    // Qt's check also refuses what is too long for its value, surrogates and values past
    // U+10FFFF.
    return bytes.first(length).isValidUtf8() ? length : 0;
}

// NUL bytes counted at each place modulo four, in the first kSniffBytes.
struct NulCounts {
    qsizetype at[4] = {0, 0, 0, 0};
    qsizetype looked = 0;
    qsizetype Total() const { return at[0] + at[1] + at[2] + at[3]; }
};

NulCounts CountNuls(QByteArrayView bytes) {
    NulCounts counts;
    counts.looked = qMin(bytes.size(), kSniffBytes);
    for (qsizetype i = 0; i < counts.looked; ++i)
        if (bytes[i] == '\0') ++counts.at[i % 4];
    return counts;
}

// Whether the places in `zero` (a bit per place modulo four) hold NULs in most of the units
// looked at, and the others in nearly none: letters of Latin script in UTF-16 or UTF-32.
bool NulsAt(const NulCounts& counts, unsigned zero) {
    const qsizetype units = counts.looked / 4;
    if (units == 0) return false;
    qsizetype expectedNuls = 0, otherNuls = 0;
    for (int place = 0; place < 4; ++place) {
        const bool expected = zero & (1u << place);
        // Other scripts have no NUL there: half of the text in Latin letters is enough.
        if (expected && counts.at[place] * 2 < units) return false;
        (expected ? expectedNuls : otherNuls) += counts.at[place];
    }
    // A letter such as U+0100 has a NUL in its low byte; a few are allowed.
    return otherNuls * 8 <= expectedNuls;
}

}  // namespace

Sniffed SniffText(QByteArrayView bytes) {
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) return {TextForm::Utf32LE, 4};
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) return {TextForm::Utf32BE, 4};
    if (bytes.startsWith("\xFF\xFE")) return {TextForm::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF")) return {TextForm::Utf16BE, 2};
    const NulCounts nuls = CountNuls(bytes);
    if (nuls.Total() == 0) return {TextForm::Utf8, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0};
    if (nuls.Total() == nuls.looked) return {TextForm::NulBytes, 0};
    const qsizetype size = bytes.size();
    if (size % 4 == 0 && NulsAt(nuls, 0b1110)) return {TextForm::Utf32LE, 0};
    if (size % 4 == 0 && NulsAt(nuls, 0b0111)) return {TextForm::Utf32BE, 0};
    if (size % 2 == 0 && NulsAt(nuls, 0b1010)) return {TextForm::Utf16LE, 0};
    if (size % 2 == 0 && NulsAt(nuls, 0b0101)) return {TextForm::Utf16BE, 0};
    // A NUL or two in text otherwise valid is for the reader to name by its line; many, or
    // NULs among bytes that are no UTF-8, are what files other than text hold.
    const bool fewNuls = nuls.Total() <= qMax<qsizetype>(2, nuls.looked / 256);
    if (fewNuls && bytes.first(nuls.looked).isValidUtf8())
        return {TextForm::Utf8, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0};
    return {TextForm::Binary, 0};
}

bool Utf8FromWide(QByteArrayView text, TextForm form, QByteArray* utf8) {
    const bool wide32 = form == TextForm::Utf32LE || form == TextForm::Utf32BE;
    if (text.size() % (wide32 ? 4 : 2) != 0) return false;
    const QStringConverter::Encoding encoding =
        form == TextForm::Utf16LE   ? QStringConverter::Utf16LE
        : form == TextForm::Utf16BE ? QStringConverter::Utf16BE
        : form == TextForm::Utf32LE ? QStringConverter::Utf32LE
                                    : QStringConverter::Utf32BE;
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    const QString decoded = decode(text);
    if (decode.hasError() || !QStringView(decoded).isValidUtf16()) return false;
    *utf8 = decoded.toUtf8();
    return true;
}

QByteArray Utf8FromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) *out++ = QChar(Windows1252(static_cast<unsigned char>(c)));
    return text.toUtf8();
}

QByteArray Utf8FromMixed(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4);
    qsizetype run = 0;  // the start of the valid UTF-8 not yet copied
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = Utf8SequenceAt(bytes.sliced(i));
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(bytes.sliced(run, i - run));
        out.append(QString(QChar(Windows1252(static_cast<unsigned char>(bytes[i])))).toUtf8());
        run = ++i;
    }
    out.append(bytes.sliced(run));
    return out;
}

}  // namespace tivor::exchange
