// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace tivor::exchange {

// The whole of a gzip'd file (a dictzip'd .dz among them) unpacked, at most `most` bytes:
// what would unpack to more is refused unread, so a small file cannot fill the memory.
bool Gunzip(const QString& path, qint64 most, QByteArray* out, QString* error);

}  // namespace tivor::exchange
