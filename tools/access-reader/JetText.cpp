// SPDX-License-Identifier: MIT
#include "JetText.h"

namespace tivor::access {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool High(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool Low(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Turns UTF-16 code units into UTF-8 as they come, pairing surrogates.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(Text* text) : text_(text) {}
    void Unit(char32_t u) {
        if (high_ && Low(u)) {
            AppendUtf8(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00), &text_->utf8);
            high_ = 0;
            return;
        }
        Flush();
        if (High(u))
            high_ = u;
        else if (Low(u))
            Unreadable();
        else
            AppendUtf8(u, &text_->utf8);
    }
    // A byte that is not a whole unit, or the end of the text.
    void Unreadable() {
        Flush();
        ++text_->unreadable;
        AppendUtf8(kReplacement, &text_->utf8);
    }
    void Flush() {  // a high surrogate with no low one after it
        if (!high_) return;
        high_ = 0;
        Unreadable();
    }

private:
    Text* text_;
    char32_t high_ = 0;  // the first half of a pair, waiting for its second
};

}  // namespace

Text DecodeJet4Text(const unsigned char* p, std::size_t n) {
    Text text;
    text.utf8.reserve(2 * n + 4);  // the most it can take: 2 bytes for each one-byte character
    Utf16ToUtf8 out(&text);
    std::size_t i = 0;
    bool oneByte = false;  // in a run of one-byte characters
    bool compressed = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    if (compressed) {
        i = 2;
        oneByte = true;
    }
    while (i < n) {
        if (compressed && p[i] == 0) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            out.Unit(p[i++]);
        } else if (i + 1 < n) {
            out.Unit(char32_t(p[i]) | (char32_t(p[i + 1]) << 8));
            i += 2;
        } else {
            out.Unreadable();
            ++i;
        }
    }
    out.Flush();
    return text;
}

}  // namespace tivor::access
