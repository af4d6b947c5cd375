/* SPDX-License-Identifier: MIT */
#include "iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Converts text one character at a time through its Unicode code point. iconv_open has Parse turn
   each encoding name into a Side, and iconv then loops, reading with Decode from one Side and
   writing with Encode to the other. Both return the number of bytes used, 0 when input or room
   runs short, and -1 for a character that cannot be converted; iconv maps these to errno. Nothing
   but the two Sides is kept between calls. */
enum Kind { kUtf8, kUtf16le, kSingleByte };

struct Side {
    enum Kind kind;
    uint16_t bytes[256]; /* kSingleByte: the character of each byte, 0xFFFF for none */
};

struct TivorIconv {
    struct Side from, to;
};

/* A single-byte code page's characters, from Windows itself. */
static int FillCodePage(unsigned page, struct Side* side) {
    CPINFO info;
    /* Refuses pages Windows does not know and multi-byte ones such as 932, whose characters do not
       fit a table with one entry per byte. */
    if (!GetCPInfo(page, &info) || info.MaxCharSize != 1) return 0;
    for (int b = 0; b < 256; ++b) {
        char byte = (char)b;
        WCHAR wide = 0;
        /* MB_ERR_INVALID_CHARS makes the call fail on a byte without a character, so the byte is
           marked 0xFFFF and not given a substitute. */
        side->bytes[b] = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1
                             ? wide
                             : 0xFFFF;
    }
    side->kind = kSingleByte;
    return 1;
}

/* Matches the prefix in any letter case and needs a number to the end of the name: "cp1252" with
   "CP" gives 1252, while "CP" alone and "CP12x" fail. number is written only on a match. */
static int Prefixed(const char* name, const char* prefix, unsigned* number) {
    const size_t n = strlen(prefix);
    if (_strnicmp(name, prefix, n) != 0 || !name[n]) return 0;
    char* end = NULL;
    const unsigned long value = strtoul(name + n, &end, 10);
    if (*end) return 0;
    *number = (unsigned)value;
    return 1;
}

static int Parse(const char* name, struct Side* side) {
    unsigned page = 0;
    if (!_stricmp(name, "UTF-8") || !_stricmp(name, "UTF8")) {
        side->kind = kUtf8;
        return 1;
    }
    if (!_stricmp(name, "UCS-2LE") || !_stricmp(name, "UTF-16LE")) {
        side->kind = kUtf16le;
        return 1;
    }
    if (Prefixed(name, "CP", &page) || Prefixed(name, "IBM", &page) ||
        Prefixed(name, "WINDOWS-", &page))
        return FillCodePage(page, side);
    /* Windows numbers these pages from 28591, so ISO-8859-1 becomes 28591 and ISO-8859-15 becomes
       28605. */
    if (Prefixed(name, "ISO-8859-", &page)) return FillCodePage(28590 + page, side);
    return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
    struct TivorIconv* cd = calloc(1, sizeof *cd);
    if (cd && Parse(from, &cd->from) && Parse(to, &cd->to)) return cd;
    free(cd);
    errno = EINVAL;
    return (iconv_t)-1;
}

/* cd must come from an iconv_open that succeeded, or be null; the failure value -1 is not a
   pointer free can take. */
int iconv_close(iconv_t cd) {
    free(cd);
    return 0;
}

/* One character from p (n bytes left): its code point and length; 0 when incomplete,
 * -1 when it cannot be read. */
static int Decode(const struct Side* side, const unsigned char* p, size_t n, uint32_t* cp) {
    /* At least one byte must be there, since p[0] is read without looking at n; the loop in iconv
       sees to that. */
    if (side->kind == kSingleByte) {
        if (side->bytes[*p] == 0xFFFF) return -1;
        *cp = side->bytes[*p];
        return 1;
    }
    if (side->kind == kUtf16le) {
        if (n < 2) return 0;
        const uint32_t u = p[0] | (uint32_t)p[1] << 8;
        /* A low surrogate can only be the second half of a pair. */
        if (u >= 0xDC00 && u < 0xE000) return -1;
        if (u < 0xD800 || u >= 0xE000) {
            *cp = u;
            return 2;
        }
        if (n < 4) return 0;
        /* The bytes 3D D8 00 DE give u = 0xD83D and low = 0xDE00, so the code point is 0x10000 +
           0xF400 + 0x200 = 0x1F600. */
        const uint32_t low = p[2] | (uint32_t)p[3] << 8;
        if (low < 0xDC00 || low >= 0xE000) return -1;
        *cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    }
    if (p[0] < 0x80) {
        *cp = p[0];
        return 1;
    }
    /* 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin overlong forms,
       so all of them give -1. */
    const int length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : -1;
    if (length < 0 || p[0] > 0xF4) return -1;
    if (n < (size_t)length) return 0;
    /* The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
       gives 3, then 3 << 6 | 0x29 = 0xE9. */
    uint32_t value = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        value = value << 6 | (p[i] & 0x3F);
    }
    /* Indexed by length, the smallest value that needs that many bytes. E0 80 AF decodes to 0x2F,
       below 0x800, and is refused as overlong. */
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return -1;
    *cp = value;
    return length;
}

/* Writes cp to out (room bytes): its length, 0 when there is no room, -1 when it cannot be
 * written in this encoding. */
static int Encode(const struct Side* side, uint32_t cp, unsigned char* out, size_t room) {
    if (side->kind == kSingleByte) {
        for (int b = 0; b < 256; ++b) {
            /* When several bytes stand for the same character, the lowest is written. */
            if (side->bytes[b] != cp) continue;
            if (room < 1) return 0;
            out[0] = (unsigned char)b;
            return 1;
        }
        return -1;
    }
    if (side->kind == kUtf16le) {
        const int length = cp >= 0x10000 ? 4 : 2;
        if (room < (size_t)length) return 0;
        uint32_t first = cp, second = 0;
        if (cp >= 0x10000) {
            /* The reverse of the pair in Decode: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
               0xD83D and lower ten bits 0x200 give 0xDE00. */
            first = 0xD800 + ((cp - 0x10000) >> 10);
            second = 0xDC00 + ((cp - 0x10000) & 0x3FF);
            out[2] = (unsigned char)second;
            out[3] = (unsigned char)(second >> 8);
        }
        out[0] = (unsigned char)first;
        out[1] = (unsigned char)(first >> 8);
        return length;
    }
    const int length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (room < (size_t)length) return 0;
    if (length == 1) {
        out[0] = (unsigned char)cp;
        return 1;
    }
    /* Filled from the last byte back, six bits each, leaving the top bits in cp for the lead byte.
       0xE9 writes A9 and leaves 3. */
    for (int i = length - 1; i > 0; --i) {
        out[i] = (unsigned char)(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    /* The cast keeps the low byte of the shifted 0xF00, which is 0xC0, 0xE0 or 0xF0 for lengths 2,
       3 and 4. */
    out[0] = (unsigned char)((0xF00 >> length) | cp);
    return length;
}

size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft) {
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (!in || !*in) return 0; /* no shift state to reset */
    while (*inleft) {
        uint32_t cp = 0;
        const int read = Decode(&cd->from, (const unsigned char*)*in, *inleft, &cp);
        if (read <= 0) {
            errno = read == 0 ? EINVAL : EILSEQ;
            return (size_t)-1;
        }
        /* The pointers and counts move only after both steps succeed, so on an error they stand at
           the character that failed, and a caller can make room or add input and go on from there. */
        const int written = Encode(&cd->to, cp, (unsigned char*)*out, *outleft);
        if (written <= 0) {
            errno = written == 0 ? E2BIG : EILSEQ;
            return (size_t)-1;
        }
        *in += read;
        *inleft -= (size_t)read;
        *out += written;
        *outleft -= (size_t)written;
    }
    return 0;
}
