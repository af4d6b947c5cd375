// SPDX-License-Identifier: MIT
#include "Access.h"

#include "Dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace tivor::exchange {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// What the reader's exit codes mean (tools/access-reader).
QString ReaderRefusal(int code, const QString& path, const QString& said) {
    const QString name = QFileInfo(path).fileName();
    switch (code) {
        case 65:
            return QStringLiteral("%1 is an Access database that cannot be read (%2).")
                .arg(name, said);
        case 66:
            return QStringLiteral(
                       "%1 is an Access database without the EngToMalay table: it is not a Tivor "
                       "dictionary.")
                .arg(name);
        case 67:
            return QStringLiteral(
                       "%1 is an Access database whose EngToMalay table lacks the column Id, "
                       "Istilah or IstilahDesc: it is not a Tivor dictionary.")
                .arg(name);
        case 68:
            return QStringLiteral("%1: %2.").arg(name, said);
        default:
            return QStringLiteral("The Access reader could not read %1 (exit code %2): %3")
                .arg(name)
                .arg(code)
                .arg(said);
    }
}

// Parses the reader's output: "TIVOR-ACCESS 1\n", "R <id> <n> <m>\n" + bytes per row, "E <rows>\n".
bool ParseRows(const QByteArray& out, std::vector<store::NewEntry>* rows, QString* error) {
    QByteArrayView rest(out);
    auto line = [&rest](QByteArrayView* got) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0) return false;
        *got = rest.first(end);
        rest = rest.sliced(end + 1);
        return true;
    };
    QByteArrayView head;
    if (!line(&head) || head != "TIVOR-ACCESS 1") {
        *error = QStringLiteral("the Access reader gave no rows");
        return false;
    }
    for (;;) {
        QByteArrayView l;
        if (!line(&l)) break;
        const QList<QByteArray> f = l.toByteArray().split(' ');
        if (f.size() == 2 && f[0] == "E") {
            bool ok = false;
            const qint64 count = f[1].toLongLong(&ok);
            if (ok && count == qint64(rows->size()) && rest.isEmpty()) return true;
            break;
        }
        bool idOk = false, wOk = false, mOk = false;
        if (f.size() != 4 || f[0] != "R") break;
        const qint64 id = f[1].toLongLong(&idOk);
        const qsizetype wordBytes = f[2].toLongLong(&wOk);
        const qsizetype meaningBytes = f[3].toLongLong(&mOk);
        if (!idOk) {
            *error = QStringLiteral("row %1: the Id \"%2\" is not a whole number")
                         .arg(rows->size() + 1)
                         .arg(QString::fromUtf8(f[1]));
            return false;
        }
        if (!wOk || !mOk || wordBytes < 0 || meaningBytes < 0 ||
            wordBytes + meaningBytes > rest.size())
            break;
        store::NewEntry entry;
        entry.hasId = true;
        entry.id = id;
        entry.word = rest.first(wordBytes).toByteArray();
        entry.meaning = rest.sliced(wordBytes, meaningBytes).toByteArray();
        rest = rest.sliced(wordBytes + meaningBytes);
        rows->push_back(std::move(entry));
    }
    *error = QStringLiteral("the Access reader's rows were cut short");
    return false;
}

bool ReadRows(const AccessReader& reader, const QString& path, std::vector<store::NewEntry>* rows,
              QString* error) {
    if (!QFileInfo(reader.program).isExecutable()) {
        *error = QStringLiteral(
                     "The Access reader %1 is missing, so old Access dictionaries cannot be "
                     "brought over.")
                     .arg(Native(reader.program));
        return false;
    }
    QProcess process;
    process.setProgram(reader.program);
    process.setArguments({path});
    process.start();
    if (!process.waitForStarted()) {
        *error = QStringLiteral("The Access reader %1 could not be started: %2")
                     .arg(Native(reader.program), process.errorString());
        return false;
    }
    if (!process.waitForFinished(reader.timeLimitMs)) {
        process.kill();
        process.waitForFinished();
        *error =
            QStringLiteral(
                "Reading %1 took longer than %2 seconds and was stopped; the file may be damaged.")
                .arg(QFileInfo(path).fileName())
                .arg(reader.timeLimitMs / 1000);
        return false;
    }
    const QString said = QString::fromUtf8(process.readAllStandardError())
                             .trimmed()
                             .replace(QLatin1Char('\n'), QStringLiteral("; "));
    if (process.exitStatus() != QProcess::NormalExit) {
        *error =
            QStringLiteral("The Access reader stopped while reading %1; the file may be damaged.")
                .arg(QFileInfo(path).fileName());
        return false;
    }
    if (process.exitCode() != 0) {
        *error = ReaderRefusal(process.exitCode(), path, said);
        return false;
    }
    QString parseError;
    if (!ParseRows(process.readAllStandardOutput(), rows, &parseError)) {
        *error = QStringLiteral("%1: %2.").arg(QFileInfo(path).fileName(), parseError);
        return false;
    }
    return true;
}

// The new file holds every row, is sound, and numbers new words after the highest Id.
QString Check(const QString& path, const std::vector<store::NewEntry>& rows) {
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(path, &e);
    if (!dict) return e.text();
    store::Listing all;
    if (const store::DbError s = dict->Search(QString(), &all)) return s.text();
    if (all.size() != rows.size())
        return QStringLiteral("the new dictionary holds %1 words, not %2")
            .arg(all.size())
            .arg(rows.size());
    return {};
}

// A name beside the file, never one that is taken: "Tivor (Access).mdb", "Tivor (Access 2).mdb"…
QString KeptName(const QString& path) {
    const QFileInfo info(path);
    const QDir dir = info.dir();
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("%1 (Access).%2").arg(info.completeBaseName(), info.suffix())
                   : QStringLiteral("%1 (Access %3).%2")
                         .arg(info.completeBaseName(), info.suffix())
                         .arg(n);
        if (!QFile::exists(dir.filePath(name))) return dir.filePath(name);
    }
}

}  // namespace

bool IsAccessFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(19);
    return head.size() == 19 &&
           (head.sliced(4, 15) == "Standard Jet DB" || head.sliced(4, 15) == "Standard ACE DB");
}

Outcome ConvertAccess(const AccessReader& reader, const QString& accessPath,
                      const QString& newPath) {
    Outcome outcome;
    if (QFile::exists(newPath)) {
        outcome.error =
            QStringLiteral("%1 already exists; a file is never overwritten.").arg(Native(newPath));
        return outcome;
    }
    std::vector<store::NewEntry> rows;
    if (!ReadRows(reader, accessPath, &rows, &outcome.error)) return outcome;
    // Written aside and checked; only a whole, sound file takes the name.
    const QString partial =
        newPath +
        QStringLiteral(".%1.partial").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (const store::DbError e = store::CreateDictionary(partial, rows)) {
        QFile::remove(partial);
        outcome.error =
            QStringLiteral("%1 could not be written: %2").arg(Native(newPath), e.text());
        return outcome;
    }
    if (const QString bad = Check(partial, rows); !bad.isEmpty()) {
        QFile::remove(partial);
        outcome.error = QStringLiteral("%1 could not be brought over: %2")
                            .arg(QFileInfo(accessPath).fileName(), bad);
        return outcome;
    }
    if (!QFile::rename(partial, newPath)) {  // refuses to replace a file that appeared meanwhile
        QFile::remove(partial);
        outcome.error = QStringLiteral("%1 could not be given its name.").arg(Native(newPath));
        return outcome;
    }
    outcome.count = rows.size();
    return outcome;
}

InPlaceConversion ConvertAccessInPlace(const AccessReader& reader, const QString& path) {
    InPlaceConversion result;
    const QString converted = path + QStringLiteral(".converting");
    QFile::remove(converted);  // left by a conversion that was cut off; never the user's
    result.outcome = ConvertAccess(reader, path, converted);
    if (!result.outcome.error.isEmpty()) return result;
    const QString kept = KeptName(path);
    if (!QFile::rename(path, kept)) {
        QFile::remove(converted);
        result.outcome.error =
            QStringLiteral("%1 could not be renamed to %2, so it was left as it is.")
                .arg(Native(path), QFileInfo(kept).fileName());
        return result;
    }
    if (!QFile::rename(converted, path)) {
        QFile::rename(kept, path);  // the original back at its name
        QFile::remove(converted);
        result.outcome.error =
            QStringLiteral(
                "The new dictionary could not be named %1; the Access file was left as it was.")
                .arg(Native(path));
        return result;
    }
    result.keptAs = kept;
    return result;
}

}  // namespace tivor::exchange
