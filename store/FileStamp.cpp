// SPDX-License-Identifier: MIT
#include "FileStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/types.h>

namespace tivor::store {

// Gathers what tells one state of a file from another. StampOf takes identity, size and times from
// stat, setting exists only once that succeeds, so a failed call returns the stamp as constructed.
FileStamp StampOf(const QString& path) {
    FileStamp stamp;
#ifdef _WIN32
    struct _stat64 s {};
    if (_wstat64(reinterpret_cast<const wchar_t*>(path.utf16()), &s) != 0) return stamp;
    stamp.modifiedNs = qint64(s.st_mtime) * 1000000000;
    stamp.statusNs = qint64(s.st_ctime) * 1000000000;
#else
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return stamp;
    stamp.modifiedNs = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    stamp.statusNs = qint64(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
#endif
    stamp.exists = true;
    stamp.device = qint64(s.st_dev);
    stamp.inode = qint64(s.st_ino);
    stamp.size = qint64(s.st_size);
    return stamp;
}

QByteArray ChangeCounterOf(const QString& path) {
    QFile file(path);
    // SQLite keeps its change counter in bytes 24 to 27 of the header; a file ending sooner yields
    // fewer than four bytes.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24)) return {};
    return file.read(4);
}

}  // namespace tivor::store
