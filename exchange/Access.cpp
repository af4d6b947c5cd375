// SPDX-License-Identifier: MIT
#include "Access.h"

#include "AccessLock.h"
#include "Dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QUuid>

namespace tivor::exchange {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
QString Name(const QString& path) { return QFileInfo(path).fileName(); }
// Dividing by 1000.0 keeps the fraction: 2500 gives "2.5 seconds", and just 1000 takes the
// singular.
QString Seconds(int ms) {
    return ms == 1000 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(ms / 1000.0);
}

// The reader's own word on why it refused: its last line that starts so (libmdb may have
// written warnings before it), or the last line of all.
QString ReaderSaid(const QByteArray& tail) {
    static const QByteArray kOwn = "tivor-access-reader: ";
    // Trimmed first, so that a closing newline does not leave an empty last line for the fallback
    // below to pick.
    const QList<QByteArray> lines = tail.trimmed().split('\n');
    // Walked from the end, so the latest of several lines with the prefix wins.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(kOwn)) return QString::fromUtf8(line->sliced(kOwn.size())).trimmed();
    }
    // A line without the prefix can be of any length, so only its first 300 characters go into the
    // message.
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed().left(300);
}

// What the reader's exit codes mean (tools/access-reader).
QString ReaderRefusal(int code, const QString& path, const QString& said) {
    const QString name = Name(path);
    switch (code) {
        // For 65 and 69 the reason varies with the file, so the reader's own words are quoted; 66
        // and 67 each have one fixed meaning and leave them out.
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
                       "Istilah or IstilahDesc: it is not a Tivor dictionary, or the table's "
                       "definition is damaged.")
                .arg(name);
        case 69:
            return QStringLiteral("%1 cannot be brought over: the file is damaged (%2).")
                .arg(name, said);
        default:
            return QStringLiteral("The Access reader could not read %1 (exit code %2): %3")
                .arg(name)
                .arg(code)
                .arg(said);
    }
}

// Puts the end of a run into words for the user. Once the reader has exited, an empty result means
// that its code was 0 and the rows are complete; ReadRows hands it on as success.
QString RunFailure(const RunEnd& end, const AccessReader& reader, const QString& path,
                   const AccessRows& rows) {
    const QString name = Name(path);
    switch (end.kind) {
        case RunEnd::NotStarted:
            // Both values go in with one call of arg, so a percent sign and digit within the path
            // are not taken for the second place marker.
            return QStringLiteral("The Access reader %1 could not be started: %2")
                .arg(Native(reader.program), end.startError);
        case RunEnd::Crashed:
            return QStringLiteral(
                       "The Access reader stopped while reading %1; the file may be damaged.")
                .arg(name);
        case RunEnd::Stalled:
            return QStringLiteral(
                       "Reading %1 made no progress for %2 and was stopped; the file may be "
                       "damaged.")
                .arg(name, Seconds(reader.limits.stallMs));
        case RunEnd::TimedOut:
            return QStringLiteral(
                       "Reading %1 took longer than %2 and was stopped; the file may be damaged.")
                .arg(name, Seconds(reader.limits.totalMs));
        case RunEnd::Refused:
            // The reader was stopped from this side because its output was not accepted, so the
            // reason comes from the rows and not from the reader's error text.
            return QStringLiteral("%1 cannot be brought over: %2.").arg(name, rows.Error());
        case RunEnd::Exited:
            if (end.exitCode != 0)
                return ReaderRefusal(end.exitCode, path, ReaderSaid(end.errorTail));
            // Exit code 0 alone is not enough: without this test, output that broke off early
            // would pass for a smaller dictionary.
            if (!rows.Complete())
                return QStringLiteral(
                           "%1 cannot be brought over: the Access reader's rows were "
                           "cut short.")
                    .arg(name);
            return {};
    }
    return {};
}

// Reads every row through the reader; an error for the user, or empty.
QString ReadRows(const AccessReader& reader, const QString& path, const Progress& progress,
                 AccessRows* rows, bool* cancelled) {
    // Tested before the run, so that a missing reader gets a message saying what cannot be done
    // without it, apart from the one for a program that fails to start.
    if (!QFileInfo(reader.program).isExecutable()) {
        return QStringLiteral(
                   "The Access reader %1 is missing, so old Access dictionaries cannot be "
                   "brought over.")
            .arg(Native(reader.program));
    }
    const RunEnd end = RunBounded(reader.program, {path}, reader.limits, [&](QByteArrayView bytes) {
        // False from this callback stops the run. Feed comes first, so progress is told of the
        // rows including those just taken in.
        if (!rows->Feed(bytes)) return false;
        // Progress may be empty, and then nobody is asked. A negative Declared() is passed on as
        // 0, because -1 turned into an unsigned size would be an enormous total.
        if (progress &&
            !progress(rows->Rows().size(), std::size_t(qMax<qint64>(0, rows->Declared())))) {
            *cancelled = true;
            return false;
        }
        return true;
    });
    // A cancel stops the run by the same false as a refused row, so it must be looked at before
    // RunFailure, which would put it down as an error. The caller learns of it from the flag, with
    // the error left empty.
    if (*cancelled) return {};
    return RunFailure(end, reader, path, *rows);
}

// The new file holds every row, is sound, and numbers new words after the highest Id.
QString Check(const QString& path, const std::vector<store::NewEntry>& rows) {
    store::DbError e;
    // Opened anew from the disk as a dictionary, so what is tested is the file as written and not
    // the rows in memory.
    auto dict = store::Dictionary::OpenDictionary(path, &e);
    if (!dict) return e.Text();
    store::Listing all;
    // The search for an empty term has to list as many words as the reader delivered: with 5000
    // read and 4999 listed, the file is refused. The comparison is of numbers, not of each row's
    // text.
    if (const store::DbError s = dict->Search(QString(), &all)) return s.Text();
    if (all.size() != rows.size())
        return QStringLiteral("the new dictionary holds %1 words, not %2")
            .arg(all.size())
            .arg(rows.size());
    return {};
}

// Asks whether to go on, all rows read: false once the user cancelled.
bool GoOn(const Progress& progress, std::size_t rows) { return !progress || progress(rows, rows); }

// A name beside the file, never one that is taken: "Tivor (Access).mdb", "Tivor (Access 2).mdb"…
QString KeptName(const QString& path) {
    const QFileInfo info(path);
    const QDir dir = info.dir();
    // Ends at the first free name: with "Tivor (Access).mdb" taken, n becomes 2 and "Tivor (Access
    // 2).mdb" is tried. Only the last suffix is set apart, so "my.words.mdb" becomes "my.words
    // (Access).mdb".
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("%1 (Access).%2").arg(info.completeBaseName(), info.suffix())
                   : QStringLiteral("%1 (Access %3).%2")
                         .arg(info.completeBaseName(), info.suffix())
                         .arg(n);
        if (!QFile::exists(dir.filePath(name))) return dir.filePath(name);
    }
}

// Reads all rows into memory, writes them to a partial file, checks that and renames it to
// newPath. Each return between the writing and the rename removes the partial file first, so a
// failure or cancel leaves neither it nor a half-written newPath behind. The Access file is only
// read here.
Conversion Convert(const AccessReader& reader, const QString& accessPath, const QString& newPath,
                   const Progress& progress, QFileDevice::Permissions permissions) {
    Conversion done;
    Outcome& outcome = done.outcome;
    // Asked before the long read, so that a taken name fails at once; the rename at the end guards
    // against one taken since.
    if (QFile::exists(newPath)) {
        outcome.error =
            QStringLiteral("%1 already exists; a file is never overwritten.").arg(Native(newPath));
        return done;
    }
    AccessRows rows(QFileInfo(accessPath).size());
    outcome.error = ReadRows(reader, accessPath, progress, &rows, &outcome.cancelled);
    if (!outcome.Ok()) return done;
    // Written aside and checked; only a whole, sound file takes the name.
    const QString partial =
        newPath +
        QStringLiteral(".%1.partial").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (const store::DbError e = store::CreateDictionary(partial, rows.Rows())) {
        QFile::remove(partial);
        outcome.error =
            QStringLiteral("%1 could not be written: %2").arg(Native(newPath), e.Text());
        return done;
    }
    // Empty permissions leave the file as it was created. Otherwise they are set before the
    // rename, so the file never stands under its final name with wider ones.
    if (permissions && !QFile::setPermissions(partial, permissions)) {
        QFile::remove(partial);
        outcome.error = QStringLiteral("%1 could not be made private to you.").arg(Native(newPath));
        return done;
    }
    if (const QString bad = Check(partial, rows.Rows()); !bad.isEmpty()) {
        QFile::remove(partial);
        outcome.error =
            QStringLiteral("%1 could not be brought over: %2").arg(Name(accessPath), bad);
        return done;
    }
    // A Cancel while the file was written still cancels: nothing has taken a name yet.
    if (!GoOn(progress, rows.Rows().size())) {
        QFile::remove(partial);
        outcome.cancelled = true;
        return done;
    }
    if (!QFile::rename(partial, newPath)) {  // refuses to replace a file that appeared meanwhile
        QFile::remove(partial);
        outcome.error = QStringLiteral("%1 could not be given its name.").arg(Native(newPath));
        return done;
    }
    // Set only once the file has its name, so a count here always belongs to a finished
    // conversion.
    outcome.count = rows.Rows().size();
    done.unreadable = rows.Unreadable();
    return done;
}

// A UUID as QUuid::WithoutBraces writes it (lower case, 8-4-4-4-12): one it reads back to.
bool IsWrittenUuid(QStringView text) {
    // QUuid also reads braces and upper case, but those do not come back the same and so fail.
    // Text it cannot read gives the null UUID, whose written form differs from that text.
    return QUuid::fromString(text).toString(QUuid::WithoutBraces) == text;
}

// What a conversion of path cut off (a crash, a kill) left beside it: the converted file
// and its SQLite journals, and its parts written aside ("Tivor.mdb.converting.<uuid>.partial").
// Told apart by hand, not by QRegularExpression: this runs on the conversion's thread, where
// no regular expression may run (Job.h says why).
bool Leftover(const QString& fileName, const QString& candidate) {
    static const QString kConverting = QStringLiteral(".converting");
    static const QString kPartial = QStringLiteral(".partial");
    // Past this test the candidate is at least as long as the two parts cut off next, which sliced
    // requires.
    if (!candidate.startsWith(fileName + kConverting)) return false;
    QStringView rest = QStringView(candidate).sliced(fileName.size() + kConverting.size());
    // A dot at 0, the UUID's 36 characters from 1 and ".partial" from 37 make 45 in all; the size
    // is tested first because sliced must stay within the text.
    if (rest.startsWith(u'.') && rest.size() >= 1 + 36 + kPartial.size() &&
        IsWrittenUuid(rest.sliced(1, 36)) && rest.sliced(37).startsWith(kPartial))
        rest = rest.sliced(37 + kPartial.size());
    // All that remains must match, so that a user's own file is spared: "Tivor.mdb.converting-wal"
    // leaves "-wal" and goes, while "Tivor.mdb.converting.old" leaves ".old" and stays.
    return rest.isEmpty() || rest == u"-journal" || rest == u"-wal" || rest == u"-shm";
}

// Call only with the ConversionLock for path held, as both callers do: the files of a conversion
// still running look just like leftovers.
void RemoveLeftovers(const QString& path) {
    const QFileInfo info(path);
    const QDir dir = info.dir();
    // The names are listed in full before the first removal, so deleting does not disturb the
    // walk. Hidden files are asked for because a dictionary whose name starts with a dot has
    // leftovers that do too.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (Leftover(info.fileName(), name)) QFile::remove(dir.filePath(name));
    }
}

}  // namespace

bool IsAccessFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Four bytes to skip and the 15 of the format's name make 19. A shorter file is no Access
    // file, and the size must be tested before sliced.
    const QByteArray head = file.read(19);
    return head.size() == 19 &&
           (head.sliced(4, 15) == "Standard Jet DB" || head.sliced(4, 15) == "Standard ACE DB");
}

Conversion ConvertAccess(const AccessReader& reader, const QString& accessPath,
                         const QString& newPath, const Progress& progress) {
    // No permissions are given, so the new file keeps those it was created with.
    return Convert(reader, accessPath, newPath, progress, {});
}

InPlaceConversion ConvertAccessInPlace(const AccessReader& reader, const QString& path,
                                       const Progress& progress) {
    InPlaceConversion result;
    // One conversion of a file at a time, so that what another start is writing is never
    // taken for a leftover.
    const ConversionLock lock(path);
    // A lock can fail for two reasons that ask different things of the user: wait for the other
    // Tivor, or see to a folder that cannot be written.
    if (!lock.Held()) {
        result.outcome.error =
            lock.HeldElsewhere()
                ? QStringLiteral(
                      "%1 is being brought over by another Tivor; start Tivor again "
                      "when it is done.")
                      .arg(Native(path))
                : QStringLiteral("Nothing can be written beside %1, so it cannot be brought over.")
                      .arg(Native(path));
        return result;
    }
    // Must come after the lock and before Convert, which would refuse a ".converting" file left by
    // a broken-off run as a name already taken.
    RemoveLeftovers(path);
    // The suffix has to stay the one Leftover looks for, or a broken-off conversion would never be
    // cleared away.
    const QString converted = path + QStringLiteral(".converting");
    // Readable and writable by the owner alone, from before the file takes even its interim name.
    Conversion done = Convert(reader, path, converted, progress,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    result.outcome = done.outcome;
    if (!result.outcome.Ok()) return result;
    if (!GoOn(progress, done.outcome.count)) {  // the last moment a Cancel can stop it
        QFile::remove(converted);
        // Starts from a fresh outcome, so that the count of the finished conversion is not
        // reported along with a cancel.
        result.outcome = {};
        result.outcome.cancelled = true;
        return result;
    }
    const QString kept = KeptName(path);
    // The Access file has to move away first, because QFile::rename does not replace an existing
    // file. If this fails, path has not been touched and only the converted file needs removing.
    if (!QFile::rename(path, kept)) {
        QFile::remove(converted);
        result.outcome.error =
            QStringLiteral("%1 could not be renamed to %2, so it was left as it is.")
                .arg(Native(path), Name(kept));
        return result;
    }
    // Between the two renames no file stands at path, so nothing slow or likely to fail belongs
    // between them.
    if (!QFile::rename(converted, path)) {
        QFile::rename(kept, path);  // the original back at its name
        QFile::remove(converted);
        result.outcome.error =
            QStringLiteral(
                "The new dictionary could not be named %1; the Access file was left as it was.")
                .arg(Native(path));
        return result;
    }
    // Filled in only when both renames have succeeded, so it names a file that really was set
    // aside.
    result.keptAs = kept;
    result.unreadable = done.unreadable;
    return result;
}

void RemoveConversionLeftovers(const QString& path) {
    // Without the lock nothing is removed, since another conversion may own the files. The lock is
    // declared in the if, so it is held until the removal is done.
    if (const ConversionLock lock(path); lock.Held()) RemoveLeftovers(path);
}

QString UnreadableNote(const UnreadableText& unreadable) {
    // Nothing replaced means an empty note, which a caller can take as nothing to tell.
    if (!unreadable.values) return {};
    QString words = unreadable.words.join(QStringLiteral(", "));
    // The list may name fewer words than there are rows affected: with 12 rows and 10 words, the
    // ellipsis shows that more were touched.
    if (unreadable.rows > std::size_t(unreadable.words.size())) words += QStringLiteral(", …");
    return QStringLiteral(
               "Some text could not be read whole: %1 came over with characters replaced (%2).")
        .arg(unreadable.values == 1 ? QStringLiteral("1 value")
                                    : QStringLiteral("%1 values").arg(unreadable.values),
             words);
}

}  // namespace tivor::exchange
