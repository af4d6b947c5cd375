// SPDX-License-Identifier: MIT
#include "BackupCopy.h"

#include "BackupFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tivor::backup {

namespace {

namespace fs = std::filesystem;

// Pages copied under one read lock: 4 MiB of 4 KiB pages, so that a Save of ours or another
// program's write waits a few milliseconds at most for the copy.
constexpr int kPagesPerStep = 1024;
constexpr int kLockWaitMs = 5000;
constexpr int kRestartsAllowed = 3;

fs::path PathOf(const QString& path) { return fs::path(path.toStdU16String()); }

QString SystemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
#ifdef _WIN32
QString WindowsWords(DWORD error) {
    return QString::fromStdString(std::system_category().message(int(error))).trimmed();
}
#endif

// The system's words for what failed last on the connection, else SQLite's.
QString Words(sqlite3* db) {
    if (!db) return SystemWords(ENOMEM);
    if (const int e = sqlite3_system_errno(db)) return SystemWords(e);
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A connection closed whatever path leaves the scope.
struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close_v2(db); }
    bool Open(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        if (rc == SQLITE_OK) sqlite3_busy_timeout(db, kLockWaitMs);
        return rc == SQLITE_OK;
    }
    bool Exec(const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row as text; false when the statement fails.
    bool Scalar(const char* sql, QByteArray* value) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            *value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return rc == SQLITE_ROW;
    }
};

// The copy reads whole: SQLite finds nothing amiss, and its words can be counted.
Done Check(Db& copy, qint64* words) {
    QByteArray value;
    if (!copy.Scalar("PRAGMA integrity_check", &value)) return {Words(copy.db)};
    if (value != "ok")
        return {QStringLiteral("the copy is damaged: %1").arg(QString::fromUtf8(value))};
    if (!copy.Scalar("SELECT count(*) FROM EngToMalay", &value)) return {Words(copy.db)};
    *words = value.toLongLong();
    return {};
}

// Flushes a file's bytes, or a folder's names (POSIX; Windows flushes a rename itself when
// asked to write through, and has no handle for a folder that could be flushed).
Done Flush(const QString& path, bool folder) {
#ifdef _WIN32
    if (folder) return {};
    const HANDLE h = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {WindowsWords(GetLastError())};
    const bool flushed = FlushFileBuffers(h);
    const DWORD e = GetLastError();
    CloseHandle(h);
    return flushed ? Done{} : Done{WindowsWords(e)};
#else
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY : O_RDWR);
    if (fd < 0) return {SystemWords(errno)};
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    return rc == 0 ? Done{} : Done{SystemWords(e)};
#endif
}

// Renames `from` over `to` in one step, and makes the new name last.
Done Rename(const QString& from, const QString& to) {
#ifdef _WIN32
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {WindowsWords(GetLastError())};
    return {};
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return {SystemWords(errno)};
    return Flush(QFileInfo(to).absolutePath(), true);
#endif
}

// Copies the dictionary page by page into a new file at `to`, a few pages under each read
// lock: another program's write in between makes SQLite start again.
Done CopyPages(const QString& from, const QString& to) {
    Db source, copy;
    if (!source.Open(from, SQLITE_OPEN_READONLY)) return {Words(source.db)};
    if (!copy.Open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return {Words(copy.db)};
    // The copy is flushed once, whole, before it is named; until then it is nobody's.
    if (!copy.Exec("PRAGMA journal_mode = OFF") || !copy.Exec("PRAGMA synchronous = OFF"))
        return {Words(copy.db)};
    sqlite3_backup* b = sqlite3_backup_init(copy.db, "main", source.db, "main");
    if (!b) return {Words(copy.db)};
    int rc;
    int restarts = 0;
    int left = -1;
    do {
        // A program writing more often than a copy takes would make it start again for
        // ever: after a few times the rest is copied under one read lock.
        rc = sqlite3_backup_step(b, restarts < kRestartsAllowed ? kPagesPerStep : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
        const int now = sqlite3_backup_remaining(b);
        if (left >= 0 && now > left) ++restarts;
        left = now;
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // A copy of a dictionary in WAL mode is one too: it is made a plain file, which opens
    // read-only and as it is, with no files beside it.
    if (rc == SQLITE_DONE)
        return copy.Exec("PRAGMA journal_mode = DELETE") ? Done{} : Done{Words(copy.db)};
    // The side that failed says why: reading the dictionary or writing the copy.
    return {sqlite3_errcode(source.db) != SQLITE_OK ? Words(source.db) : Words(copy.db)};
}

Done CheckFile(const QString& path, qint64* words) {
    Db copy;
    if (!copy.Open(path, SQLITE_OPEN_READONLY)) return {Words(copy.db)};
    return Check(copy, words);
}

Done MakeFolder(const QString& folder) {
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    if (ec) return {QString::fromStdString(ec.message())};
    return {};
}

// Makes the file, so that a folder that takes none says so in the system's words (SQLite,
// failing, tries again read-only and keeps that failure's), and marks it with its run.
Done Create(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {f.errorString()};
    return {};
}

Done MarkRun(const QString& path, const QDateTime& run) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(run, QFileDevice::FileModificationTime))
        return {f.errorString()};
    return {};
}

}  // namespace

QDateTime RunOf(const QString& backupPath) {
    return QFileInfo(backupPath).fileTime(QFileDevice::FileModificationTime);
}

Done MakeBackup(const QString& dictionaryPath, const QString& folder, const QDateTime& at,
                const QDateTime& run, Made* made) {
    if (Done d = MakeFolder(folder); !d.Ok()) return d;
    const QDir dir(folder);
    QDateTime when = at;
    while (QFileInfo::exists(dir.filePath(BackupName(when)))) when = when.addSecs(1);
    const QString final = dir.filePath(BackupName(when));
    const QString unfinished = UnfinishedName(final);
    QFile::remove(unfinished);
    qint64 words = 0;
    Done d = Create(unfinished);
    if (d.Ok()) d = CopyPages(dictionaryPath, unfinished);
    if (d.Ok()) d = CheckFile(unfinished, &words);
    if (d.Ok()) d = MarkRun(unfinished, run);
    if (d.Ok()) d = Flush(unfinished, false);
    if (d.Ok()) d = Rename(unfinished, final);
    if (!d.Ok()) {
        QFile::remove(unfinished);
        return d;
    }
    *made = {final, words};
    return {};
}

QString RestoreCopyPath(const QString& dictionaryPath) {
    return dictionaryPath + QStringLiteral(".restoring");
}

Done CopyForRestore(const QString& backupPath, const QString& dictionaryPath) {
    const QString copy = RestoreCopyPath(dictionaryPath);
    QFile::remove(copy);
    QFile in(backupPath);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly)) return {in.errorString()};
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {out.errorString()};
    QByteArray chunk;
    Done d;
    while (d.Ok() && !(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) d = {out.errorString()};
    if (d.Ok() && in.error() != QFileDevice::NoError) d = {in.errorString()};
    if (d.Ok() && !out.flush()) d = {out.errorString()};
    out.close();
    qint64 words = 0;
    if (d.Ok()) d = Flush(copy, false);
    if (d.Ok()) d = CheckFile(copy, &words);
    if (!d.Ok()) QFile::remove(copy);
    return d;
}

Done PutRestoreInPlace(const QString& dictionaryPath) {
    return Rename(RestoreCopyPath(dictionaryPath), dictionaryPath);
}

Done Compare(const QString& backupPath, const QString& dictionaryPath, Difference* difference) {
    Db db;
    if (!db.Open(backupPath, SQLITE_OPEN_READONLY)) return {Words(db.db)};
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(db.db, "ATTACH DATABASE ?1 AS now", -1, &attach, nullptr) != SQLITE_OK)
        return {Words(db.db)};
    const QByteArray path = dictionaryPath.toUtf8();
    sqlite3_bind_text(attach, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE) return {Words(db.db)};
    // One read of both, so that the figures agree with one another.
    if (!db.Exec("BEGIN")) return {Words(db.db)};
    QByteArray backupWords, nowWords, common, otherwise;
    const bool read =
        db.Scalar("SELECT count(*) FROM main.EngToMalay", &backupWords) &&
        db.Scalar("SELECT count(*) FROM now.EngToMalay", &nowWords) &&
        db.Scalar("SELECT count(*) FROM main.EngToMalay b JOIN now.EngToMalay n ON n.Id = b.Id",
                  &common) &&
        db.Scalar(
            "SELECT count(*) FROM main.EngToMalay b JOIN now.EngToMalay n ON n.Id = b.Id "
            "WHERE b.Istilah IS NOT n.Istilah OR b.IstilahDesc IS NOT n.IstilahDesc",
            &otherwise);
    const QString words = read ? QString() : Words(db.db);
    (void)db.Exec("COMMIT");
    if (!read) return {words};
    const qint64 b = backupWords.toLongLong(), n = nowWords.toLongLong(), c = common.toLongLong();
    difference->words = b;
    difference->more = b - n;
    difference->changed = otherwise.toLongLong() + std::min(b - c, n - c);
    return {};
}

}  // namespace tivor::backup
