// SPDX-License-Identifier: MIT
#include "Gunzip.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>

namespace tivor::exchange {

// Reads the whole packed file into memory, then inflates it in steps of at most 1 MiB, stopping as
// soon as the output passes the limit. On false, *error holds the reason and *out may hold part of
// the text.
bool Gunzip(const QString& path, qint64 most, QByteArray* out, QString* error) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(name, file.errorString());
        return false;
    }
    const QByteArray packed = file.readAll();
    if (packed.size() != file.size()) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(name, file.errorString());
        return false;
    }
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = QStringLiteral("%1 cannot be unpacked: out of memory").arg(name);
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    out->clear();
    int rc = Z_OK;
    while (rc == Z_OK) {
        const qsizetype have = out->size();
        // One byte past the limit is allowed, to tell too much from just enough: with most = 10,
        // an 11th byte proves the excess, and the next round has no room and stops.
        const qsizetype room = qsizetype(std::min<qint64>(1 << 20, most + 1 - have));
        if (room <= 0) break;
        out->resize(have + room);
        z.next_out = reinterpret_cast<Bytef*>(out->data() + have);
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        // Cuts off the room inflate left unused.
        out->resize(have + room - qsizetype(z.avail_out));
        // Members after the first (gzip allows several) go on into the same text.
        if (rc == Z_STREAM_END && z.avail_in > 0) rc = inflateReset(&z);
    }
    inflateEnd(&z);
    // Checked before rc, which may still be Z_OK when the limit ended the loop.
    if (out->size() > most) {
        *error = QStringLiteral("%1 unpacks to more than its dictionary says").arg(name);
        return false;
    }
    // Input that ends early never reaches Z_STREAM_END, so a truncated file is refused here.
    if (rc != Z_STREAM_END) {
        *error = QStringLiteral("%1 cannot be unpacked: it may be damaged").arg(name);
        return false;
    }
    return true;
}

}  // namespace tivor::exchange
