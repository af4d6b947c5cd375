// SPDX-License-Identifier: MIT
#include "OneWindow.h"

#include "LookUpTerm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivor::windowing {

namespace {

// A term's bytes in UTF-8, its line break and some room: whatever is longer is no term.
constexpr qint64 kMessageMax = kLookUpTermMax * 4 + 16;
// How long a start waits for the open program: it answers from its event loop, which is
// busy for moments at most (long work runs off the window's thread), on a loaded machine
// for longer.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 10000;
// How long the open program gives a connection to say its term.
constexpr int kReadMs = 2000;
const char kTaken = 'k';

QString PathKey(const QString& dictionaryPath) {
    const QFileInfo file(dictionaryPath);
    QString path = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
#ifdef Q_OS_WIN
    path = path.toLower();  // one file, however its name is spelled
#endif
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

#ifndef Q_OS_WIN
// The user's runtime folder, or their home, with a folder of ours that only they can enter:
// made so, and checked to be theirs and so, since it may have been there before.
QString PrivateFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::homePath();
    const QByteArray folder = QFile::encodeName(base + QStringLiteral("/tivor"));
    ::mkdir(folder.constData(), 0700);  // an existing one is checked below
    struct stat seen {};
    if (::lstat(folder.constData(), &seen) != 0 || !S_ISDIR(seen.st_mode) ||
        seen.st_uid != ::getuid() || (seen.st_mode & 0077) != 0)
        return {};
    return QFile::decodeName(folder);
}
#endif

}  // namespace

QString ChannelName(const QString& dictionaryPath) {
#ifdef Q_OS_WIN
    // Pipes are one namespace for the whole machine: the user's name keeps two users' apart.
    wchar_t user[257] = {};
    DWORD size = 257;
    const QString who = GetUserNameW(user, &size) ? QString::fromWCharArray(user) : QString();
    return QStringLiteral("tivor-%1-%2").arg(who, PathKey(dictionaryPath));
#else
    const QString folder = PrivateFolder();
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/") + PathKey(dictionaryPath);
#endif
}

OneWindow::OneWindow(const QString& dictionaryPath, QObject* parent)
    : QObject(parent), name_(ChannelName(dictionaryPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, &OneWindow::TakeConnection);
}

bool OneWindow::HandOver(const QString& term) const {
    if (name_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectMs)) return false;
#ifdef Q_OS_WIN
    // The open program may then come to the front: Windows lets only the program the user
    // is working with (this one, just started) give that right.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    socket.write(LookUpTerm(term).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kConnectMs)) return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(kAnswerMs)) return false;
    return socket.read(1) == QByteArray(1, kTaken);
}

bool OneWindow::Listen() {
    if (name_.isEmpty()) return false;
#ifdef Q_OS_WIN
    // Windows lets any number of servers share a pipe's name: a mutex of that name, held
    // while the program runs, says who has it. Windows lets it go however the program ends.
    owner_ =
        CreateMutexW(nullptr, FALSE,
                     reinterpret_cast<const wchar_t*>((QStringLiteral("Local\\") + name_).utf16()));
    if (owner_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(owner_);
        owner_ = nullptr;
    }
    return owner_ && server_.listen(name_);
#else
    // Two starts at once must not both take the name: the look and the taking go together.
    QLockFile lock(name_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kConnectMs)) return false;
    // A program that answers holds the name. A socket file nobody listens on, left by one
    // that was killed, is replaced: Qt makes the socket aside, owner-only, and renames it
    // over the name, which is also why listen alone cannot tell that the name is taken.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kConnectMs)) return false;
    return server_.listen(name_);
#endif
}

OneWindow::~OneWindow() {
#ifdef Q_OS_WIN
    if (owner_) CloseHandle(owner_);
#endif
}

void BringForward(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void OneWindow::TakeConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { TakeTerm(socket, false); });
        // A connection that never says its term is not kept waiting for; what it said by
        // then, though not yet seen, still counts.
        QTimer::singleShot(kReadMs, socket, [this, socket] { TakeTerm(socket, true); });
    }
}

void OneWindow::TakeTerm(QLocalSocket* socket, bool last) {
    if (socket->state() != QLocalSocket::ConnectedState) return;
    if (last) socket->waitForReadyRead(0);
    if (socket->bytesAvailable() > kMessageMax || (last && !socket->canReadLine())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!socket->canReadLine()) return;
    const QString term = LookUpTerm(QString::fromUtf8(socket->readLine(kMessageMax + 1)));
    // Answered before the search runs, so that the start waiting for it can end now.
    socket->write(QByteArray(1, kTaken));
    socket->flush();
    socket->disconnectFromServer();
    if (taking_) {
        emit Asked(term);
    } else {
        waiting_ = term;
        waited_ = true;
    }
}

void OneWindow::StartTaking() {
    taking_ = true;
    if (waited_) emit Asked(waiting_);
    waited_ = false;
}

}  // namespace tivor::windowing
