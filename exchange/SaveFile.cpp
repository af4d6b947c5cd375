// SPDX-License-Identifier: MIT
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivor::exchange {

namespace {

// Puts a file in place by writing it beside the destination, syncing and closing it, then renaming
// it over the old one. Open, Write and Finish or Commit are called in that order, and Commit runs
// Finish itself. fd_ and finished_ hold the stage: an open descriptor means writing, finished_
// means closed and waiting for its move, neither means there is nothing left to clean up. Failures
// pass through Fail, which words the error and drops the file aside.
QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

#ifdef Q_OS_WIN
const wchar_t* Wide(const QString& nativePath) {
    return reinterpret_cast<const wchar_t*>(nativePath.utf16());
}

QString WindowsReason(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so LocalFree must release it.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = n ? QString::fromWCharArray(text, int(n)).trimmed()
                       : QStringLiteral("Windows error %1").arg(error);
    LocalFree(text);
    return reason;
}

int OpenNew(const QString& path) {
    // _O_EXCL makes an existing name an error, and _O_BINARY keeps each LF from being written as
    // CRLF.
    return _wopen(Wide(QDir::toNativeSeparators(path)), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}
// Writes of at most 1 GiB each, as the C library takes an unsigned int.
qint64 WriteSome(int fd, const char* data, qint64 size) {
    return _write(fd, data, static_cast<unsigned>(qMin<qint64>(size, qint64(1) << 30)));
}
int Sync(int fd) { return _commit(fd); }
int Close(int fd) { return _close(fd); }
#else
int OpenNew(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
}
qint64 WriteSome(int fd, const char* data, qint64 size) {
    qint64 written;
    // A signal can interrupt the call before any byte is written; that is no failure, so it is
    // tried again.
    do written = ::write(fd, data, static_cast<size_t>(size));
    while (written < 0 && errno == EINTR);
    return written;
}
int Sync(int fd) { return ::fsync(fd); }
int Close(int fd) { return ::close(fd); }
#endif

}  // namespace

// aside_ is built from path_, so path_ must stay declared first. Sharing the directory keeps the
// final move within one file system.
SaveFile::SaveFile(QString path)
    : path_(std::move(path)),
      aside_(
          path_ +
          QStringLiteral(".%1.partial").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))) {}

SaveFile::~SaveFile() { Discard(); }

bool SaveFile::Fail(const QString& reason) {
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reason);
    Discard();
    return false;
}

void SaveFile::Discard() {
    if (fd_ >= 0) {
        Close(fd_);
        fd_ = -1;
    } else if (!finished_) {
        return;
    }
    finished_ = false;
    QFile::remove(aside_);  // a new name, so only our own file is removed
}

bool SaveFile::Open() {
    fd_ = OpenNew(aside_);
    if (fd_ < 0) return Fail(SystemReason(errno));
#ifndef Q_OS_WIN
    // The file it replaces keeps who may read it, as an edit in place would.
    struct stat old {};
    // The mask drops the file type bits from st_mode. With no older file, stat fails and the mode
    // OpenNew gave stays.
    if (::stat(QFile::encodeName(path_).constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
#endif
    return true;
}

bool SaveFile::Write(QByteArrayView bytes) {
    if (fd_ < 0) return false;
    const char* data = bytes.data();
    qint64 left = bytes.size();
    // A write cut short (the disk filled up) is tried again for the rest, which then gives
    // the reason it cannot go on.
    while (left > 0) {
        const qint64 written = WriteSome(fd_, data, left);
        if (written < 0) return Fail(SystemReason(errno));
        // Without this a write that takes nothing would loop forever, so it is reported as a full
        // disk.
        if (written == 0) return Fail(SystemReason(ENOSPC));
        data += written;
        left -= written;
    }
    return true;
}

bool SaveFile::Finish() {
    if (fd_ < 0) return finished_;
    if (Sync(fd_) != 0) return Fail(SystemReason(errno));
    const int closed = Close(fd_);
    // Cleared before the result is looked at, so Discard cannot close the same descriptor twice.
    fd_ = -1;
    if (closed != 0) {
        const int error = errno;
        // With fd_ at -1 and finished_ false, Discard returns early, so the file is removed here,
        // after errno is saved from being overwritten.
        QFile::remove(aside_);
        return Fail(SystemReason(error));
    }
    finished_ = true;
    return true;
}

bool SaveFile::Commit() {
    if (!Finish()) return false;
    finished_ = false;  // from here the file aside is moved, or removed on failure
#ifdef Q_OS_WIN
    if (!MoveFileExW(Wide(QDir::toNativeSeparators(aside_)), Wide(QDir::toNativeSeparators(path_)),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        QFile::remove(aside_);
        return Fail(WindowsReason(error));
    }
#else
    if (::rename(QFile::encodeName(aside_).constData(), QFile::encodeName(path_).constData()) !=
        0) {
        const int error = errno;
        QFile::remove(aside_);
        return Fail(SystemReason(error));
    }
#endif
    return true;
}

}  // namespace tivor::exchange
