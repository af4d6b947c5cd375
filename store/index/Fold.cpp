// SPDX-License-Identifier: MIT
#include "Fold.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tivor::store {

namespace {

// Most dictionary words are plain ASCII; folding them byte by byte keeps start-up fast.
QByteArray FoldAscii(QByteArrayView bytes) {
    QByteArray key(bytes.data(), bytes.size());
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Where the run of ASCII bytes from `from` ends.
qsizetype AsciiRunEnd(QByteArrayView utf8, qsizetype from) {
    qsizetype end = from;
    for (std::uint64_t word; end + 8 <= utf8.size(); end += 8) {
        std::memcpy(&word, utf8.data() + end, 8);
        if (word & kHighBits) break;
    }
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    return end;
}

// ASCII bytes with A-Z made lower case, eight at a time: each byte plus (0x80 - 'A') has its
// high bit set from 'A' up, plus (0x80 - 'Z' - 1) from past 'Z'; where just one of the two
// is set the byte is a capital, and 0x80 >> 2 is the 0x20 that makes it small.
void FoldAsciiRun(const char* from, qsizetype n, char* to) {
    qsizetype k = 0;
    for (std::uint64_t word; k + 8 <= n; k += 8) {
        std::memcpy(&word, from + k, 8);
        const std::uint64_t fromA = word + (0x80 - 'A') * kEveryByte;
        const std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * kEveryByte;
        word |= ((fromA ^ pastZ) & kHighBits) >> 2;
        std::memcpy(to + k, &word, 8);
    }
    for (; k < n; ++k) {
        const char b = from[k];
        to[k] = b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b;
    }
}

QString FoldText(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char32_t cp = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                                ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                                : decomposed.at(i).unicode();
        const int units = cp > 0xFFFF ? 2 : 1;
        // U+FEFF, the invisible byte-order mark, never separates what a user types.
        if (QChar::category(cp) != QChar::Mark_NonSpacing && cp != 0xFEFF)
            bare.append(QStringView(decomposed).mid(i, units));
        i += units - 1;
    }
    return bare.toCaseFolded();
}

// The fold of single characters of the Basic Multilingual Plane, worked out the first time
// each is met. A word whose characters all have combining class 0 folds to the folds of its
// characters laid end to end: canonical reordering only ever moves marks past marks, and
// each character's own marks are dropped with it. Other words take the whole-text path.
class CharFolds {
public:
    ~CharFolds() {
        for (auto& block : blocks_) {
            Block* b = block.load(std::memory_order_relaxed);
            if (!b) continue;
            for (auto& entry : b->entries) delete entry.load(std::memory_order_relaxed);
            delete b;
        }
    }

    // Appends the fold of utf8 to out; false (out as it was) when the word must be folded
    // whole. Safe on several threads at once.
    bool Fold(QByteArrayView utf8, QByteArray* out) {
        const qsizetype start = out->size();
        // The fold is written in place, into room for it at its longest, and the room then
        // cut to what it took: appending a character at a time cost more than the folding.
        out->resize(start + kMaxGrowth * utf8.size());
        char* const begin = out->data();
        char* to = begin + start;
        for (qsizetype i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                // A run of ASCII goes in at once, eight bytes at a time: a meaning is mostly
                // such runs.
                const qsizetype end = AsciiRunEnd(utf8, i);
                FoldAsciiRun(utf8.data() + i, end - i, to);
                to += end - i;
                i = end;
                continue;
            }
            char32_t cp;
            int length;
            auto follows = [&](qsizetype k) {
                return k < utf8.size() && (static_cast<unsigned char>(utf8[k]) & 0xC0) == 0x80;
            };
            if ((c & 0xE0) == 0xC0 && follows(i + 1)) {
                cp = (char32_t(c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
                length = 2;
            } else if ((c & 0xF0) == 0xE0 && follows(i + 1) && follows(i + 2)) {
                cp = (char32_t(c & 0x0F) << 12) | (char32_t(utf8[i + 1] & 0x3F) << 6) |
                     (utf8[i + 2] & 0x3F);
                length = 3;
            } else {
                cp = 0;
                length = 0;
            }
            // Overlong forms, surrogates and anything longer go the whole-text way, which
            // turns what is not UTF-8 into replacement characters.
            if (length == 0 || (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) ||
                (cp >= 0xD800 && cp <= 0xDFFF)) {
                out->truncate(start);  // beyond the BMP, or not UTF-8 at all
                return false;
            }
            const Entry* entry = At(cp);
            if (!entry->own) {
                out->truncate(start);
                return false;
            }
            std::memcpy(to, entry->folded.constData(), std::size_t(entry->folded.size()));
            to += entry->folded.size();
            i += length;
        }
        out->truncate(to - begin);
        return true;
    }

private:
    // No character's fold kept here is longer than this many times its own bytes.
    static constexpr qsizetype kMaxGrowth = 3;

    // own: a word's fold may take this character's fold, `folded`, as it stands (a
    // character of combining class 0 whose fold fits the room made for it); otherwise the
    // word is folded whole.
    struct Entry {
        bool own = false;
        QByteArray folded;
    };

    // The entries of 256 characters in a row: a dictionary meets the blocks of its scripts
    // only, where a table of the whole plane took half a megabyte at every start.
    struct Block {
        std::atomic<const Entry*> entries[256] = {};
    };

    // A block or entry, once published, never changes, so readers need no lock; only the
    // first meeting with a character takes one.
    const Entry* At(char32_t cp) {
        Block* block = blocks_[cp >> 8].load(std::memory_order_acquire);
        if (!block) {
            std::lock_guard<std::mutex> lock(mutex_);
            block = blocks_[cp >> 8].load(std::memory_order_relaxed);
            if (!block) {
                block = new Block;
                blocks_[cp >> 8].store(block, std::memory_order_release);
            }
        }
        std::atomic<const Entry*>& slot = block->entries[cp & 0xFF];
        if (const Entry* known = slot.load(std::memory_order_acquire)) return known;
        std::lock_guard<std::mutex> lock(mutex_);
        if (const Entry* known = slot.load(std::memory_order_relaxed)) return known;
        auto* made = new Entry;
        if (QChar::combiningClass(cp) == 0 && !QChar::isSurrogate(cp)) {
            made->folded = FoldText(QString(QChar(char16_t(cp)))).toUtf8();
            made->own = made->folded.size() <= kMaxGrowth * (cp < 0x800 ? 2 : 3);
        }
        slot.store(made, std::memory_order_release);
        return made;
    }

    std::mutex mutex_;                        // taken only to fill a slot
    std::atomic<Block*> blocks_[0x100] = {};  // by a character's high byte
};

}  // namespace

bool IsAscii(QByteArrayView bytes) { return AsciiRunEnd(bytes, 0) == bytes.size(); }

QByteArray FoldKey(QByteArrayView utf8) {
    if (IsAscii(utf8)) return FoldAscii(utf8);
    QByteArray key;
    key.reserve(utf8.size() + 8);
    AppendFoldKey(utf8, &key);
    return key;
}

void AppendFoldKey(QByteArrayView utf8, QByteArray* out) {
    static CharFolds chars;
    if (chars.Fold(utf8, out)) return;
    out->append(FoldText(QString::fromUtf8(utf8)).toUtf8());
}

QByteArray FoldKey(const QString& text) { return FoldKey(QByteArrayView(text.toUtf8())); }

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
