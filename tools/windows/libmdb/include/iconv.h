/* SPDX-License-Identifier: MIT */
/* The part of iconv that libmdb uses, for Windows, which has no iconv: conversions between
 * UTF-8, UTF-16 little-endian (what libmdb calls UCS-2LE; pairs are decoded, not refused) and
 * the Windows single-byte code pages Access 97 files are written in (CP1252, IBM850, ...). */
#ifndef TIVOR_ICONV_H
#define TIVOR_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TivorIconv* iconv_t;

/* (iconv_t)-1 with errno EINVAL when either encoding is not one of the above. */
iconv_t iconv_open(const char* to, const char* from);
/* As POSIX iconv: converts whole characters while input and room last; (size_t)-1 with errno
 * EILSEQ at a character that cannot be read or written, E2BIG when out of room, EINVAL at
 * an incomplete character at the end of the input. */
size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
