// SPDX-License-Identifier: MIT
#include "AccessLock.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace tivor::exchange {

ConversionLock::ConversionLock(const QString& path)
    : file_(path + QStringLiteral(".converting.lock")) {
    Take();
}

#ifdef Q_OS_WIN

// Opened for this handle alone: any other open fails while it lasts, and Windows closes it
// (and so deletes the file) when the process ends. Not inherited by the programs we start.
void ConversionLock::Take() {
    const std::wstring name = QDir::toNativeSeparators(file_).toStdWString();
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        state_ =
            GetLastError() == ERROR_SHARING_VIOLATION ? State::HeldElsewhere : State::Unavailable;
        return;
    }
    handle_ = h;
    state_ = State::Held;
}

ConversionLock::~ConversionLock() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

#else

// flock belongs to the open file, and the system drops it when the last descriptor of that
// goes, at the latest when the process ends. The file is removed while still locked, so a
// start that opened it just before must find, once it has the lock, that the name now leads
// elsewhere (or nowhere), and tries again at the name.
void ConversionLock::Take() {
    const QByteArray name = QFile::encodeName(file_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Close-on-exec: the Access reader we start must not hold the lock past us.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            state_ = error == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
            return;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            state_ = State::Held;
            return;
        }
        ::close(fd);
    }
}

ConversionLock::~ConversionLock() {
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(file_).constData());
    ::close(fd_);
}

#endif

}  // namespace tivor::exchange
