// SPDX-License-Identifier: MIT
#include "FileStamp.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace tivor::store {

FileStamp StampOf(const QString& path) {
    FileStamp stamp;
#ifdef _WIN32
    // The times to 100 ns, where _wstat64 tells whole seconds.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A failed look leaves exists false, and SameFile then fails even against another such stamp.
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path.utf16()), GetFileExInfoStandard,
                              &data))
        return stamp;
    auto ns = [](FILETIME t) {
        return ((qint64(t.dwHighDateTime) << 32) | qint64(t.dwLowDateTime)) * 100;
    };
    // Device and inode stay 0 here, so SameFile tells only that both files exist.
    stamp.exists = true;
    stamp.size = (qint64(data.nFileSizeHigh) << 32) | qint64(data.nFileSizeLow);
    stamp.modifiedNs = ns(data.ftLastWriteTime);
    return stamp;
#else
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return stamp;
    // Whole seconds and the rest in one number: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    stamp.exists = true;
    stamp.device = qint64(s.st_dev);
    stamp.inode = qint64(s.st_ino);
    stamp.size = qint64(s.st_size);
    return stamp;
#endif
}

bool CountsCommits(const QString& path) {
    QFile file(path);
    // An unreadable file passes as counting; ChangeCounterOf then returns empty when its own open
    // fails.
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QByteArray header = file.read(20);
    // Bytes 18 and 19 are the write and read versions: 2 for write-ahead logging.
    return header.size() < 20 || header[18] != 2;
}

QByteArray ChangeCounterOf(const QString& path) {
    if (!CountsCommits(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24)) return {};
    // The four bytes are kept raw, fit for comparing as equal or not; a file of 26 bytes gives
    // two.
    return file.read(4);
}

}  // namespace tivor::store
