// SPDX-License-Identifier: MIT
// Old Access dictionaries brought over: every row and Id exact, or the original untouched.
#include "Access.h"
#include "AccessLock.h"
#include "AccessRows.h"
#include "Dictionary.h"
#include "Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <optional>

#ifndef Q_OS_WIN
#include <sys/wait.h>
#endif

using namespace tivor;

namespace {

const QString kData = QStringLiteral(TIVOR_TEST_DATA "/access/");

QString Program(const char* name) {
    return QCoreApplication::applicationDirPath() + "/" + name + TIVOR_EXE_SUFFIX;
}

// The limits as the program has them, but a shorter wait for a reader that brings nothing,
// so that the cases where it must be stopped take a second, not five (under wine, where
// starting a program takes longer, ten).
#ifdef Q_OS_WIN
constexpr int kStallMs = 10000;
const char* const kStall = "10 seconds";
#else
constexpr int kStallMs = 1000;
const char* const kStall = "1 second";
#endif
exchange::AccessReader Reader(const char* program = "tivor-access-reader") {
    return {Program(program), {60000, kStallMs}};
}
const QString kStalled =
    QString("Reading Tivor.mdb made no progress for %1 and was stopped; the file may be damaged.")
        .arg(kStall);

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The long meaning as the fixture holds it: "kata 0 éè kata 1 éè …", 63,890 characters.
QString LongMeaning() {
    QString s;
    for (int i = 0; s.size() < 63890; ++i) s += QString("kata %1 éè ").arg(i);
    return s.left(63890);
}

// Bytes written over a file at an offset.
struct Patch {
    qsizetype at;
    QByteArray bytes;
};
using Patches = QList<Patch>;

// A fixture cut to a length (0: whole) and patched.
QByteArray Damaged(const QString& fixture, qsizetype keep, const Patches& patches) {
    QByteArray bytes = Bytes(kData + fixture);
    if (keep) bytes.truncate(keep);
    for (const Patch& p : patches) bytes.replace(p.at, p.bytes.size(), p.bytes);
    return bytes;
}

// What this process holds in memory, from Linux's own count; -1 elsewhere, and under
// AddressSanitizer, which keeps freed memory aside (256 MB of it) to catch its later use.
struct Resident {
    qint64 peak = -1, now = -1;  // bytes
};
Resident Memory() {
    Resident r;
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return r;
#endif
#endif
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 3 && f[0] == "VmHWM:") r.peak = f[1].toLongLong() << 10;
        if (f.size() == 3 && f[0] == "VmRSS:") r.now = f[1].toLongLong() << 10;
    }
    return r;
}

// Whatever a reader gives, holding it costs at most this beyond the rows themselves.
constexpr qint64 kBeyondTheRows = 100 << 20;

// The peak since before stayed within kBeyondTheRows of what was held then.
bool StayedBounded(const Resident& before) {
    const Resident after = Memory();
    return after.peak < 0 || after.peak <= std::max(before.peak, before.now + kBeyondTheRows);
}

// Runs one in-place conversion of bytes as Tivor.mdb in a new folder, and checks what every
// refusal must keep: the original exact and alone, and memory bounded.
QString Refusal(const QByteArray& original, const exchange::AccessReader& reader) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    test::WriteFile(path, original);
    const Resident before = Memory();
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(reader, path);
    if (!StayedBounded(before)) return "memory grew past the bound";
    if (done.outcome.Ok()) return "came over";
    if (Bytes(path) != original) return "the original changed";
    if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) != QStringList({"Tivor.mdb"}))
        return "left " + QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(", ");
    return done.outcome.error;
}

}  // namespace

class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recognisesAccessFiles_data();
    void recognisesAccessFiles();
    void everyRowAndIdComesOver_data();
    void everyRowAndIdComesOver();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void aChangedByteOfTheLayoutNeverComesOver_data();
    void aChangedByteOfTheLayoutNeverComesOver();
    void fuzzFindingsAreRefused_data();
    void fuzzFindingsAreRefused();
    void misbehavingReadersAreStopped_data();
    void misbehavingReadersAreStopped();
    void outputIsReadAlikeHoweverItComes_data();
    void outputIsReadAlikeHoweverItComes();
    void aFloodOfWarningsPassesInBoundedMemory();
    void unreadableTextIsCountedAndNamed();
    void inPlaceKeepsTheOriginalBeside();
    void oneConversionOfAFileAtATime();
    void aLockWhoseProgramIsGoneNeverBlocks_data();
    void aLockWhoseProgramIsGoneNeverBlocks();
    void leftoversGoUnlessAConversionIsOn_data();
    void leftoversGoUnlessAConversionIsOn();
    void cancellingLeavesNothing_data();
    void cancellingLeavesNothing();
    void makedbRefusesADamagedFile();
};

void AccessTest::initTestCase() {
    if (!QFile::exists(Reader().program)) QSKIP("built without libmdb: no Access reader");
}

void AccessTest::recognisesAccessFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("access");
    QTest::newRow("Jet 4") << Bytes(kData + "small-jet4.mdb") << true;
    QTest::newRow("Jet 3") << Bytes(kData + "testV1997.mdb") << true;
    QTest::newRow("ACE") << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) << true;
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\x00", 16) + QByteArray(100, '\0')
                            << false;
    QTest::newRow("short") << QByteArray("\x00\x01\x00\x00Standard", 12) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void AccessTest::recognisesAccessFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, access);
    QTemporaryDir dir;
    test::WriteFile(dir.filePath("x.mdb"), bytes);
    QCOMPARE(exchange::IsAccessFile(dir.filePath("x.mdb")), access);
}

void AccessTest::everyRowAndIdComesOver_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("Jet 4") << "small-jet4.mdb";
    QTest::newRow("Jet 4, compressed text") << "small-jet4-compressed.mdb";
}

void AccessTest::everyRowAndIdComesOver() {
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString out = dir.filePath("Tivor.mdb");
    const exchange::Conversion done = exchange::ConvertAccess(Reader(), kData + fixture, out);
    QVERIFY2(done.outcome.Ok(), qPrintable(done.outcome.error));
    QCOMPARE(done.outcome.count, std::size_t(6));
    QCOMPARE(done.unreadable.values, std::size_t(0));
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(out, &e);  // meets the file contract
    QVERIFY2(dict, qPrintable(e.Text()));
    const std::vector<std::pair<qint64, QString>> expected = {
        {1, "apple"}, {2, "don't"}, {3, "Café"}, {5, "日本"}, {6, "empty"}, {7, "long"}};
    const QStringList meanings = {"apel",
                                  "jangan\r\nbaris kedua",
                                  "kedai kopi – € 5",
                                  "Jepang \U0001F600",  // beyond the BMP, whole
                                  "",
                                  test::ReferenceTrim(LongMeaning())};  // listed trimmed
    for (std::size_t i = 0; i < expected.size(); ++i) {
        store::Entry entry;
        QVERIFY(!dict->ReadEntry(expected[i].first, &entry));
        QVERIFY(entry.found);
        QCOMPARE(entry.word, expected[i].second);
        QCOMPARE(entry.meaning, meanings[qsizetype(i)]);
    }
    QCOMPARE(test::OtherConnection(out).Meanings().last(), LongMeaning());  // whole, as stored
    store::Entry gone;
    QVERIFY(!dict->ReadEntry(4, &gone));
    QVERIFY(!gone.found);
    qint64 id = 0;
    QVERIFY(!dict->Insert("baru", "new", &id));
    QCOMPARE(id, qint64(8));  // after the highest old Id
    QCOMPARE(test::OtherConnection(out).IntegrityCheck(), QString("ok"));
}

// Places in small-jet4.mdb (4 KiB pages): the EngToMalay table is defined on page 24 and its
// rows are on page 27; the long meaning (Id 7) is a chain of pieces on pages 29 to 60.
namespace jet4 {
constexpr qsizetype kPage = 4096;
constexpr qsizetype kDeclaredRows = 24 * kPage + 16;     // 6
constexpr qsizetype kIstilahName = 24 * kPage + 158;     // UTF-16
constexpr qsizetype kVariableColumns = 24 * kPage + 43;  // 2
// The definitions of the columns, 25 bytes each: Id, Istilah, IstilahDesc.
constexpr qsizetype kIdType = 24 * kPage + 75;             // 4, a long whole number
constexpr qsizetype kIstilahDescFlags = 24 * kPage + 140;  // 2, of variable length
constexpr qsizetype kAppleMeaning = 27 * kPage + 4067;     // in the row: 8 bytes, "apel"
constexpr qsizetype kLongMeaning = 27 * kPage + 3747;      // on pages: 127,780 bytes
constexpr qsizetype kFirstPieceNext = 29 * kPage + 20;     // page 30, row 0
// The first row (Id 1, apple / apel), 45 bytes from here: the count of its columns (2
// bytes), the Id (4), the word (10 bytes of UTF-16) and the meaning (its 12-byte header
// and 8 bytes); then, from the end back, the null bits (1 byte, one per column), the count
// of variable-length values (2) and their places from the row's start (2 bytes each, the
// first last, after the end of the last).
constexpr qsizetype kApple = 27 * kPage + 4051;
constexpr qsizetype kAppleNullBits = kApple + 44;     // 0x07
constexpr qsizetype kAppleValues = kApple + 42;       // 2
constexpr qsizetype kAppleWordAt = kApple + 40;       // 6
constexpr qsizetype kAppleMeaningAt = kApple + 38;    // 16
constexpr qsizetype kAppleValuesEnd = kApple + 36;    // 36
constexpr qsizetype kAppleWord = kApple + 6;          // "apple"
constexpr qsizetype kDontId = 27 * kPage + 3976 + 2;  // the second row's: 2
}  // namespace jet4

// The first row of small-jet4-compressed.mdb, laid out alike in 40 bytes: its word
// ("apple", 7 bytes) ends at 13.
namespace compressed {
constexpr qsizetype kApple = 27 * jet4::kPage + 4056;
constexpr qsizetype kAppleNullBits = kApple + 39;
constexpr qsizetype kAppleMeaningAt = kApple + 33;
}  // namespace compressed

void AccessTest::damagedFilesAreRefused_data() {
    using namespace jet4;
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<qsizetype>("keep");  // bytes kept, or 0
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<QString>("error");  // what the user is told
    const QString damaged = "Tivor.mdb cannot be brought over: the file is damaged (%1).";
    QTest::newRow("cut inside a page")
        << "small-jet4.mdb" << qsizetype(208455) << Patches()
        << damaged.arg("it ends inside a page: the file was cut short");
    QTest::newRow("cut in the long meaning")
        << "small-jet4.mdb" << qsizetype(50 * kPage) << Patches()
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) goes on to page 50, which does not hold "
               "its next part");
    QTest::newRow("cut before the rows")
        << "small-jet4.mdb" << qsizetype(24 * kPage) << Patches()
        << damaged.arg("the definition of the EngToMalay table cannot be read");
    QTest::newRow("cut in the list of tables")
        << "small-jet4.mdb" << qsizetype(10 * kPage) << Patches()
        << damaged.arg("its list of tables cannot be read whole");
    QTest::newRow("Jet 3, cut in the list of tables")
        << "testV1997.mdb" << qsizetype(20 * 2048) << Patches()
        << damaged.arg("a table is kept on page 22, past its end");
    QTest::newRow("declares more rows than it holds")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kDeclaredRows, "\x07"}})
        << damaged.arg("the EngToMalay table declares 7 rows, but 6 could be read");
    QTest::newRow("declares no rows")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kDeclaredRows, QByteArray(1, '\0')}})
        << damaged.arg(
               "the EngToMalay table declares 0 rows, "
               "but holds more");
    QTest::newRow("a meaning in the row, longer than it declares")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaning, "\x0a"}})
        << damaged.arg(
               "the meaning of row 1 of EngToMalay (Id 1) declares 10 bytes, but 8 were found");
    QTest::newRow("a long meaning, longer than it declares")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kLongMeaning, "\x22"}})
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) has more parts than the 127778 bytes "
               "it declares");
    QTest::newRow("a long meaning, shorter than it declares")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kLongMeaning, "\x26"}})
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) declares 127782 bytes, but 127780 were "
               "found");
    QTest::newRow("a long meaning in a circle")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kFirstPieceNext + 1, "\x1d"}})
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) runs in a circle through its pages");
    QTest::newRow("a meaning with a header Access does not write")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaning + 3, "\x20"}})
        << damaged.arg(
               "the meaning of row 1 of EngToMalay (Id 1) has a header that Access does not write");
    // The row's layout, each part of it damaged.
    const QString apple = damaged.arg("row 1 of EngToMalay %1");
    QTest::newRow("a null bit: a meaning said to be none")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleNullBits, "\x03"}})
        << apple.arg("has its IstilahDesc marked as having no value, but 20 bytes there");
    QTest::newRow("a null bit: a word said to be none")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleNullBits, "\x05"}})
        << apple.arg("has its Istilah marked as having no value, but 10 bytes there");
    QTest::newRow("a null bit: no Id")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleNullBits, "\x06"}})
        << apple.arg("has no Id");
    QTest::newRow("a null bit, compressed text")
        << "small-jet4-compressed.mdb" << qsizetype(0)
        << Patches({{compressed::kAppleNullBits, "\x03"}})
        << apple.arg("has its IstilahDesc marked as having no value, but 18 bytes there");
    QTest::newRow("the count of columns")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kApple, "\x02"}})
        << apple.arg("holds 2 columns, but its table has 3");
    QTest::newRow("the count of variable-length values, fewer")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleValues, "\x01"}})
        << apple.arg("holds 1 variable-length value, but its table has 2");
    QTest::newRow("the count of variable-length values, more")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleValues, "\x03"}})
        << apple.arg(
               "has variable-length values that end at byte 108, not at 34 where their list "
               "begins");
    QTest::newRow("a word taking in the Id's bytes")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleWordAt, "\x04"}})
        << apple.arg(
               "has its variable-length values begin at byte 4, not at 6 where its "
               "fixed-length ones end");
    QTest::newRow("a word taking in the meaning's header")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaningAt, "\x12"}})
        << damaged.arg(
               "the word of row 1 of EngToMalay (Id 1) holds the control character U+0008, "
               "which no text holds");
    QTest::newRow("a meaning taking in the word's end")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaningAt, "\x0e"}})
        << damaged.arg(
               "the meaning of row 1 of EngToMalay (Id 1) has a header that says it is kept "
               "on other pages, with 10 bytes after it in the row");
    QTest::newRow("the places of values out of order")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaningAt, "\x28"}})
        << apple.arg("has its variable-length values out of order");
    QTest::newRow("the end of the values short of their list")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleValuesEnd, "\x22"}})
        << apple.arg(
               "has variable-length values that end at byte 34, not at 36 where their list "
               "begins");
    QTest::newRow("the end of the values inside their list")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleValuesEnd, "\x26"}})
        << apple.arg(
               "has variable-length values that end at byte 38, not at 36 where their list "
               "begins");
    QTest::newRow("a place of values, compressed text")
        << "small-jet4-compressed.mdb" << qsizetype(0)
        << Patches({{compressed::kAppleMeaningAt, "\x0f"}})
        << damaged.arg(
               "the word of row 1 of EngToMalay (Id 1) holds the control character U+0006, "
               "which no text holds");
    QTest::newRow("a memo header: on one page, but in the row")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaning + 3, "\x40"}})
        << damaged.arg(
               "the meaning of row 1 of EngToMalay (Id 1) has a header that says it is kept "
               "on other pages, with 8 bytes after it in the row");
    QTest::newRow("a memo header: on pages, but in the row")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleMeaning + 3, QByteArray(1, '\0')}})
        << damaged.arg(
               "the meaning of row 1 of EngToMalay (Id 1) has a header that says it is kept "
               "on other pages, with 8 bytes after it in the row");
    QTest::newRow("a memo header: in the row, but on pages")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kLongMeaning + 3, "\x80"}})
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) declares 127780 bytes, but 0 were "
               "found");
    QTest::newRow("a memo header: on one page, but on many")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kLongMeaning + 3, "\x40"}})
        << damaged.arg(
               "the meaning of row 6 of EngToMalay (Id 7) declares 127780 bytes, but 4076 "
               "were found");
    QTest::newRow("an Id twice") << "small-jet4.mdb" << qsizetype(0) << Patches({{kDontId, "\x01"}})
                                 << damaged.arg(
                                        "row 2 of EngToMalay (Id 1) has the Id of a row before it");
    QTest::newRow("a control character in a word")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kAppleWord + 2, "\x01"}})
        << damaged.arg(
               "the word of row 1 of EngToMalay (Id 1) holds the control character U+0001, "
               "which no text holds");
    QTest::newRow("a column's name in the table's definition")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kIstilahName + 2, "x"}})
        << "Tivor.mdb is an Access database whose EngToMalay table lacks the column Id, "
           "Istilah or IstilahDesc: it is not a Tivor dictionary, or the table's definition is "
           "damaged.";
    QTest::newRow("the table's count of variable-length columns")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kVariableColumns, QByteArray(1, '\0')}})
        << damaged.arg(
               "the definition of the EngToMalay table counts 0 variable-length columns, but "
               "defines 2");
    QTest::newRow("a text column of fixed length")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kIstilahDescFlags, "\x03"}})
        << damaged.arg(
               "the definition of the EngToMalay table gives its text column IstilahDesc a "
               "fixed length");
    QTest::newRow("an Id of another type")
        << "small-jet4.mdb" << qsizetype(0) << Patches({{kIdType, "\x05"}})
        << "Tivor.mdb is an Access database whose EngToMalay table lacks the column Id, "
           "Istilah or IstilahDesc: it is not a Tivor dictionary, or the table's definition is "
           "damaged.";
    QTest::newRow("Jet 3 without the table")
        << "testV1997.mdb" << qsizetype(0) << Patches()
        << "Tivor.mdb is an Access database without the EngToMalay table: it is not a Tivor "
           "dictionary.";
}

void AccessTest::damagedFilesAreRefused() {
    QFETCH(QString, fixture);
    QFETCH(qsizetype, keep);
    QFETCH(Patches, patches);
    QFETCH(QString, error);
    QCOMPARE(Refusal(Damaged(fixture, keep, patches), Reader()), error);
}

namespace {

// The rows the reader gives for bytes, or none when it refuses them.
std::optional<std::vector<store::NewEntry>> ReaderRows(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    test::WriteFile(path, bytes);
    exchange::AccessRows rows(bytes.size());
    const exchange::AccessReader reader = Reader();
    const exchange::RunEnd end = exchange::RunBounded(
        reader.program, {path}, reader.limits, [&](QByteArrayView b) { return rows.Feed(b); });
    if (end.kind != exchange::RunEnd::Exited || end.exitCode != 0 || !rows.Complete()) return {};
    return rows.Rows();
}

bool Same(const std::vector<store::NewEntry>& a, const std::vector<store::NewEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.word == y.word && x.meaning == y.meaning;
    });
}

quint16 Int16(const QByteArray& bytes, qsizetype at) {
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1]) << 8);
}

// The bytes of a row's layout on page 27 of a Jet 4 fixture (its place in the page's list,
// its count of columns, its places and counts after its values, its memo header), not those
// of its Id or its text: a changed character, or a changed Id that is still unique, cannot
// be told from the stored one.
QList<qsizetype> LayoutBytes(const QByteArray& file, int row) {
    constexpr qsizetype kPageStart = 27 * jet4::kPage;
    QList<qsizetype> at = {kPageStart + 14 + 2 * row, kPageStart + 15 + 2 * row};
    const qsizetype start = kPageStart + (Int16(file, kPageStart + 14 + 2 * row) & 0x1FFF);
    const qsizetype end =
        kPageStart + (row == 0 ? jet4::kPage : Int16(file, kPageStart + 12 + 2 * row) & 0x1FFF);
    at << start << start + 1;
    const qsizetype meaningAt = start + Int16(file, end - 6);  // the second value's place
    const qsizetype valuesEnd = start + Int16(file, end - 8);  // "eod"
    for (qsizetype i = valuesEnd; i < end; ++i) at << i;
    for (qsizetype i = meaningAt; i < std::min(meaningAt + 12, valuesEnd); ++i) at << i;
    return at;
}

}  // namespace

// Every byte of a row's layout, or of the table's definition up to the end of its columns',
// changed in turn (a few bits flipped, or all set): the file is refused, or the rows come
// over exactly as the undamaged file has them (a bit no reader heeds).
void AccessTest::aChangedByteOfTheLayoutNeverComesOver_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<qsizetype>>("places");
    for (const char* fixture : {"small-jet4.mdb", "small-jet4-compressed.mdb"}) {
        const QByteArray file = Bytes(kData + fixture);
        for (const int row : {0, 1, 2, 4, 5, 6})  // on page 27; row 3 was deleted
            QTest::addRow("%s, row %d", fixture, row) << QString(fixture) << LayoutBytes(file, row);
    }
    QList<qsizetype> definition;
    for (qsizetype at = 24 * jet4::kPage; at < 24 * jet4::kPage + 150; ++at) definition << at;
    QTest::newRow("the table's definition") << "small-jet4.mdb" << definition;
}

void AccessTest::aChangedByteOfTheLayoutNeverComesOver() {
    QFETCH(QString, fixture);
    QFETCH(QList<qsizetype>, places);
    const QByteArray original = Bytes(kData + fixture);
    const std::optional<std::vector<store::NewEntry>> whole = ReaderRows(original);
    QVERIFY(whole && whole->size() == 6);
#ifdef Q_OS_WIN
    // A program takes some fifty times longer to start under wine: one change of each.
    const QList<quint8> flips = {0x80};
#else
    const QList<quint8> flips = {0x02, 0x80, 0xFF};
#endif
    for (const qsizetype at : places) {
        for (const quint8 flip : flips) {
            QByteArray damaged = original;
            damaged[at] = char(flip == 0xFF ? 0xFF : quint8(damaged[at]) ^ flip);
            if (damaged == original) continue;
            const auto rows = ReaderRows(damaged);
            QVERIFY2(!rows || Same(*rows, *whole),
                     qPrintable(QString("byte %1 of page %2 as %3 came over changed")
                                    .arg(at % jet4::kPage)
                                    .arg(at / jet4::kPage)
                                    .arg(quint8(damaged[at]), 2, 16, QChar('0'))));
        }
    }
}

// What fuzz_libmdb found, cut down to the bytes that matter. Where libmdb loops, it also
// takes memory, so the reader is stopped by whichever of its bounds comes first.
void AccessTest::fuzzFindingsAreRefused_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<QStringList>("errors");  // what the user may be told
    const QString stopped =
        "The Access reader stopped while reading Tivor.mdb; the file may be damaged.";
    QTest::newRow("libmdb warns without end")
        << "testV1997.mdb"
        << Patches({{100969, QByteArray(1, '\0')}, {100972, QByteArray(1, '\0')}})
        << QStringList({stopped, kStalled});
    QTest::newRow("libmdb takes memory without end (a table's properties)")
        << "testV1997.mdb" << Patches({{95512, QByteArray(1, '\0')}})
        << QStringList({stopped, kStalled});
    // Debian 12's libmdb 1.0.0 reads past the page for the table's usage map and dies; 1.0.1,
    // which the Windows reader is built with, checks that row and refuses the definition,
    // and the reader then finds the list of tables damaged. Both are a refusal.
    QTest::newRow("libmdb crashes (the definition of the list of tables)")
        << "small-jet4.mdb" << Patches({{2 * jet4::kPage + 55, "\xee"}})
        << QStringList({stopped,
                        "Tivor.mdb cannot be brought over: the file is damaged (its "
                        "list of tables cannot be read whole)."});
}

void AccessTest::fuzzFindingsAreRefused() {
    QFETCH(QString, fixture);
    QFETCH(Patches, patches);
    QFETCH(QStringList, errors);
    const QString got = Refusal(Damaged(fixture, 0, patches), Reader());
    QVERIFY2(errors.contains(got), qPrintable(got));
}

void AccessTest::misbehavingReadersAreStopped_data() {
    QTest::addColumn<QString>("fake");
    QTest::addColumn<QString>("error");
    QTest::newRow("dies") << "crash"
                          << "The Access reader stopped while reading Tivor.mdb; the file may be "
                             "damaged.";
    QTest::newRow("hangs") << "hang" << kStalled;
    QTest::newRow("warns without end") << "babble" << kStalled;
    QTest::newRow("rows past the count")
        << "rows"
        << "Tivor.mdb cannot be brought over: the file is damaged (its table declares 1000 rows, "
           "but holds more).";
    QTest::newRow("a line without end")
        << "line"
        << "Tivor.mdb cannot be brought over: the Access reader's output cannot be read.";
    QTest::newRow("output cut short")
        << "short"
        << "Tivor.mdb cannot be brought over: the Access reader's rows were cut short.";
}

void AccessTest::misbehavingReadersAreStopped() {
    QFETCH(QString, fake);
    QFETCH(QString, error);
    qputenv("FAKE_READER", fake.toUtf8());
    // Only the readers meant to stall meet the short wait: on a busy machine the others may
    // take longer than that to start and write their first line, under wine above all.
    exchange::AccessReader reader = Reader("tivor-fake-access-reader");
    if (error != kStalled) reader.limits.stallMs = reader.limits.totalMs;
    const QString got = Refusal(Bytes(kData + "small-jet4.mdb"), reader);
    qunsetenv("FAKE_READER");
    QCOMPARE(got, error);
}

// The pipe hands the reader's output over in pieces of any size (larger under Windows than
// under Linux): what is wrong with it is told the same however it is split.
void AccessTest::outputIsReadAlikeHoweverItComes_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");
    const QByteArray head = "TIVOR-ACCESS 2\nN 1\n";
    QTest::newRow("a line without end, longer than the file has room for")
        << head + "R 1 " + QByteArray(1 << 20, '1') << "the Access reader's output cannot be read";
    QByteArray meanings = "TIVOR-ACCESS 2\nN 100\n";
    for (int id = 1; id <= 10; ++id)
        meanings += "R " + QByteArray::number(id) + " 0 30000 0\n" + QByteArray(30000, 'a');
    QTest::newRow("more text than the file has room for")
        << meanings << "the file is damaged (its rows hold more text than it has room for)";
    // What the reader refuses itself, refused again should a reader not.
    const QByteArray two = "TIVOR-ACCESS 2\nN 2\nR 1 1 1 0\nab";
    QTest::newRow("an Id twice")
        << two + "R 1 1 1 0\ncd"
        << "the file is damaged (row 2 of EngToMalay has the Id 1 of a row before it)";
    QTest::newRow("a control character in a word")
        << two +
               "R 2 2 1 0\nc\x01"
               "d"
        << "the file is damaged (the word of row 2 of EngToMalay holds the control character "
           "U+0001)";
    QTest::newRow("a NUL in a meaning")
        << two + "R 2 1 2 0\nc" + QByteArray("d\0", 2)
        << "the file is damaged (the meaning of row 2 of EngToMalay holds the control "
           "character U+0000)";
}

void AccessTest::outputIsReadAlikeHoweverItComes() {
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    constexpr qint64 kFileBytes = 64 << 10;
    for (const qsizetype piece : {qsizetype(1), qsizetype(4096), output.size()}) {
        exchange::AccessRows rows(kFileBytes);
        for (qsizetype at = 0; at < output.size() && rows.Feed(QByteArrayView(output).sliced(
                                                         at, std::min(piece, output.size() - at)));
             at += piece) {
        }
        QCOMPARE(rows.Error(), error);
    }
}

// libmdb writes warnings without end on some damaged files: only their tail is kept.
void AccessTest::aFloodOfWarningsPassesInBoundedMemory() {
    qputenv("FAKE_READER", "warnings");
#ifndef Q_OS_LINUX
    qputenv("FAKE_READER_BYTES", QByteArray::number(64 << 20));  // a pipe is slow under wine
#endif
    QTemporaryDir dir;
    const Resident before = Memory();
    exchange::AccessReader reader = Reader("tivor-fake-access-reader");
    reader.limits.stallMs = 60000;  // the warnings come first, then the row
    const exchange::Conversion done =
        exchange::ConvertAccess(reader, kData + "small-jet4.mdb", dir.filePath("Tivor.mdb"));
    qunsetenv("FAKE_READER");
    qunsetenv("FAKE_READER_BYTES");
    QVERIFY(StayedBounded(before));
    QVERIFY2(done.outcome.Ok(), qPrintable(done.outcome.error));
    QCOMPARE(test::OtherConnection(dir.filePath("Tivor.mdb")).Words(), QStringList({"apple"}));
}

// A character the file cannot hold whole (half of a UTF-16 pair, here in the word of Id 5)
// comes over replaced, and the user is told which.
void AccessTest::unreadableTextIsCountedAndNamed() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    test::WriteFile(path, Damaged("small-jet4.mdb", 0, {{27 * jet4::kPage + 3801, "\x3d\xd8"}}));
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(Reader(), path);
    QVERIFY2(done.outcome.Ok(), qPrintable(done.outcome.error));
    QCOMPARE(done.outcome.count, std::size_t(6));
    QVERIFY(test::OtherConnection(path).Words().contains(QString("日\uFFFD")));
    QCOMPARE(exchange::UnreadableNote(done.unreadable),
             QString("Some text could not be read whole: 1 value came over with characters "
                     "replaced (日\uFFFD)."));
}

void AccessTest::inPlaceKeepsTheOriginalBeside() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    const QByteArray original = Bytes(kData + "small-jet4.mdb");
    test::WriteFile(path, original);
    test::WriteFile(dir.filePath("Tivor (Access).mdb"), "an earlier one");  // never replaced
    // What a conversion killed on the way left, and a file of the user's that looks alike.
    const QString partial =
        "Tivor.mdb.converting." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial";
    for (const QString& left : {partial, partial + "-journal", QString("Tivor.mdb.converting")})
        test::WriteFile(dir.filePath(left), "left by a conversion cut off");
    test::WriteFile(dir.filePath("Tivor.mdb.converting.notes.partial"), "the user's");
    // The lock of a conversion whose program is gone.
    test::WriteFile(dir.filePath("Tivor.mdb.converting.lock"),
                    QByteArray::number(QCoreApplication::applicationPid()) + "\ntivor-gone\n\n");
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(Reader(), path);
    QVERIFY2(done.outcome.Ok(), qPrintable(done.outcome.error));
    QCOMPARE(done.keptAs, dir.filePath("Tivor (Access 2).mdb"));
    QCOMPARE(Bytes(done.keptAs), original);
    QCOMPARE(Bytes(dir.filePath("Tivor (Access).mdb")), QByteArray("an earlier one"));
    QVERIFY(!exchange::IsAccessFile(path));
    QCOMPARE(test::OtherConnection(path).Count(), 6);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tivor (Access 2).mdb", "Tivor (Access).mdb", "Tivor.mdb",
                          "Tivor.mdb.converting.notes.partial"}));
#ifdef Q_OS_UNIX
    // The user's words, like the first copy of the bundled dictionary: theirs alone.
    const QFile::Permissions mode = QFile::permissions(path);
    QVERIFY(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                     QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
#endif
}

// What another start of Tivor is converting is never touched.
void AccessTest::oneConversionOfAFileAtATime() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    const QByteArray original = Bytes(kData + "small-jet4.mdb");
    test::WriteFile(path, original);
    const exchange::ConversionLock other(path);
    QVERIFY(other.Held());
    const QString partial =
        path + ".converting." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial";
    test::WriteFile(partial, "being written");
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(Reader(), path);
    QCOMPARE(done.outcome.error,
             QString("%1 is being brought over by another Tivor; start Tivor again when it is "
                     "done.")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(Bytes(path), original);
    QCOMPARE(Bytes(partial), QByteArray("being written"));
}

// A start killed while converting leaves its lock's file, empty or holding what another
// lock wrote, or a process its parent has not yet reaped: the next start converts.
void AccessTest::aLockWhoseProgramIsGoneNeverBlocks_data() {
    QTest::addColumn<QByteArray>("left");  // the lock's file as the killed start left it
    QTest::addColumn<bool>("killed");      // by a process killed as it held the lock
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("naming a process")
        << QByteArray::number(QCoreApplication::applicationPid()) + "\ntivor\n\n"
        << false;
    QTest::newRow("held by a process, killed") << QByteArray() << true;
}

void AccessTest::aLockWhoseProgramIsGoneNeverBlocks() {
    QFETCH(QByteArray, left);
    QFETCH(bool, killed);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    test::WriteFile(path, Bytes(kData + "small-jet4.mdb"));
    test::WriteFile(path + ".converting.lock", left);
    QProcess holder;
    if (killed) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FAKE_READER", "lock");
        holder.setProcessEnvironment(env);
        holder.start(Program("tivor-fake-access-reader"), {path});
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        QCOMPARE(exchange::ConvertAccessInPlace(Reader(), path).outcome.error,
                 QString("%1 is being brought over by another Tivor; start Tivor again when it "
                         "is done.")
                     .arg(QDir::toNativeSeparators(path)));
        holder.kill();
#ifdef Q_OS_WIN
        // Windows ends a process it is told to kill a moment later; one that has ended is
        // gone, with nothing left to reap.
        QVERIFY(holder.waitForFinished());
#else
        // Dead but not reaped (WNOWAIT): it still answers to its process number.
        siginfo_t info{};
        QCOMPARE(waitid(P_PID, id_t(holder.processId()), &info, WEXITED | WNOWAIT), 0);
#endif
    }
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(Reader(), path);
    QVERIFY2(done.outcome.Ok(), qPrintable(done.outcome.error));
    QCOMPARE(test::OtherConnection(path).Count(), 6);
    QVERIFY(!QFile::exists(path + ".converting.lock"));
    if (killed && holder.state() != QProcess::NotRunning) QVERIFY(holder.waitForFinished());
}

// At every start, whatever the file is by now.
void AccessTest::leftoversGoUnlessAConversionIsOn_data() {
    QTest::addColumn<bool>("converting");  // another start holds the conversion's lock
    QTest::newRow("none going on") << false;
    QTest::newRow("another start converting") << true;
}

void AccessTest::leftoversGoUnlessAConversionIsOn() {
    QFETCH(bool, converting);
    test::DictionaryFile dict({{"kata", "word"}});
    const QString partial =
        "Tivor.mdb.converting." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial";
    const QStringList left = {partial, partial + "-journal", "Tivor.mdb.converting-journal"};
    for (const QString& name : left) test::WriteFile(dict.Folder() + "/" + name, "left");
    // Names alike that no conversion writes are the user's.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList users = {"Tivor.mdb.converting.old",
                               "Tivor.mdb.converting." + uuid.toUpper() + ".partial",
                               "Tivor.mdb.converting." + uuid + ".partial.bak",
                               "Tivor.mdb.converting." + uuid,
                               "Tivor.mdb.converting-journal.txt",
                               "Tivor.mdb.convertingx",
                               "Tivor.mdb.converting.partial"};
    for (const QString& name : users) test::WriteFile(dict.Folder() + "/" + name, "the user's");
    std::optional<exchange::ConversionLock> other;
    if (converting) QVERIFY(other.emplace(dict.Path()).Held());
    exchange::RemoveConversionLeftovers(dict.Path());
    QStringList expected = QStringList({"Tivor.mdb"}) + users;
    if (converting) expected += left + QStringList({"Tivor.mdb.converting.lock"});
    expected.sort();
    QStringList there = QDir(dict.Folder()).entryList(QDir::Files | QDir::Hidden);
    there.sort();
    QCOMPARE(there, expected);
    QCOMPARE(test::OtherConnection(dict.Path()).Count(), 1);
}

// Cancelled at any moment before the new dictionary takes its name (once the reader has
// said how many rows there are; while it is written aside; in place, once it is whole
// beside the original): nothing is made, and in place the Access file stays at its name
// as it was, with nothing beside it.
void AccessTest::cancellingLeavesNothing_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("when");  // cancelled once a file's name ends so; "": at once
    QTest::newRow("into a new file, the count said") << false << "";
    QTest::newRow("into a new file, written aside") << false << ".partial";
    QTest::newRow("in place, the count said") << true << "";
    QTest::newRow("in place, written aside") << true << ".partial";
    QTest::newRow("in place, whole beside the original") << true << ".converting";
}

void AccessTest::cancellingLeavesNothing() {
    QFETCH(bool, inPlace);
    QFETCH(QString, when);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    const QByteArray original = Bytes(kData + "small-jet4.mdb");
    std::size_t told = 0;
    const auto progress = [&](std::size_t, std::size_t declared) {
        told = declared;
        if (declared == 0) return true;  // on until the count is said
        if (when.isEmpty()) return false;
        const QStringList there = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        return !std::any_of(there.begin(), there.end(),
                            [&](const QString& name) { return name.endsWith(when); });
    };
    exchange::Outcome outcome;
    if (inPlace) {
        test::WriteFile(path, original);
        outcome = exchange::ConvertAccessInPlace(Reader(), path, progress).outcome;
    } else {
        outcome =
            exchange::ConvertAccess(Reader(), kData + "small-jet4.mdb", path, progress).outcome;
    }
    QVERIFY(outcome.cancelled);
    QVERIFY(outcome.error.isEmpty());
    QCOMPARE(told, std::size_t(6));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             inPlace ? QStringList({"Tivor.mdb"}) : QStringList());
    if (inPlace) QCOMPARE(Bytes(path), original);
}

void AccessTest::makedbRefusesADamagedFile() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    QTemporaryDir dir;
    const QString old = dir.filePath("old.mdb");
    const QByteArray original = Damaged("small-jet4.mdb", 208455, {});
    test::WriteFile(old, original);
    QProcess makedb;
    makedb.start(Program("tivor-makedb"), {"--from-access", old, dir.filePath("new.mdb")});
    QVERIFY(makedb.waitForFinished());
    QCOMPARE(makedb.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(makedb.readAllStandardError()).trimmed(),
             QString("old.mdb cannot be brought over: the file is damaged (it ends inside a "
                     "page: the file was cut short)."));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"old.mdb"}));
    QCOMPARE(Bytes(old), original);
}

QTEST_GUILESS_MAIN(AccessTest)
#include "tst_access.moc"
