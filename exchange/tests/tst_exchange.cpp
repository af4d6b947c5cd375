// SPDX-License-Identifier: MIT
// Words in and out: CSV and tab-separated files, both directions, against real files.
#include "Connection.h"
#include "Dictionary.h"
#include "Fixture.h"
#include "Reader.h"
#include "Transfer.h"
#include "Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include <csignal>
#include <numeric>

using namespace tivor;
using exchange::Format;
using exchange::Record;
using test::DictionaryFile;
using test::OtherConnection;

// Test tables hold their values as metatypes, so Format is declared as one before
// addColumn<Format> and QFETCH use it. The macro specialises a global template and so has to stand
// outside every namespace.
Q_DECLARE_METATYPE(Format)

#if defined(__SANITIZE_ADDRESS__)
#define TIVOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIVOR_UNDER_ASAN 1
#endif
#endif
#ifndef TIVOR_UNDER_ASAN
#define TIVOR_UNDER_ASAN 0
#endif

namespace {

// Gives the bytes an export would hold without touching the disk. They include what the writer
// puts ahead of the records: in CSV the heading row Word,Meaning, which
// csvMatchesAnIndependentReader counts as one row more than its records.
QByteArray Written(Format format, const std::vector<Record>& records) {
    exchange::Writer writer(format);
    for (const Record& r : records) writer.Add(r.word, r.meaning);
    return writer.Buffer();
}

// Text in one of the wide encodings, with or without its byte-order mark.
QByteArray Encoded(const QString& text, QStringConverter::Encoding encoding, bool mark) {
    // The default flag writes no byte-order mark, so a reader has nothing but the pattern of the
    // bytes to tell the encoding by.
    QStringEncoder encode(
        encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(text);
}

// Record i lands at places 2i and 2i + 1, so one QCOMPARE of two lists checks the number of
// records, their order and both fields, and a failure shows the first differing text.
QStringList Flat(const std::vector<Record>& records) {
    QStringList out;
    for (const Record& r : records)
        out << QString::fromUtf8(r.word) << QString::fromUtf8(r.meaning);
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file. Where it matters
// whether a file is there, the tests ask QFile::exists or list the folder instead.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the command-line tool that lies beside the test program and blocks until it ends, for at
// most 120 seconds. A crash gives -1, which matches neither of the exit codes the tests expect, 0
// and 1. The tool's messages are read from its standard error.
int MakeDb(const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tivor-makedb", args);
    p.waitForFinished(120000);
    if (output) *output = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every row's (Istilah, IstilahDesc) in Id order.
QStringList Stored(const QString& path) {
    OtherConnection other(path);
    const QStringList words = other.Words();
    const QStringList meanings = other.Meanings();
    QStringList out;
    // Words and meanings come from two separate calls and are paired by place alone, so this holds
    // only while both lists have the same order and length.
    for (qsizetype i = 0; i < words.size(); ++i) out << words[i] << meanings[i];
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// fills the table for the slot of the same name without it, which then runs once a row. The class
// has no fields: tests share only process-wide settings, the lock wait and the pass size, so a
// test that changes one has to put it back.
class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the setting holds for the dictionaries opened in this
    // process. The tivor-makedb runs are processes of their own and do not get it.
    void initTestCase() { store::SetLockWait(200); }
    void awkwardFieldsBothWays_data();
    void awkwardFieldsBothWays();
    void readsWhatOtherProgramsWrite_data();
    void readsWhatOtherProgramsWrite();
    void malformedFilesNameTheirLine_data();
    void malformedFilesNameTheirLine();
#ifndef Q_OS_WIN  // the independent reader is the Linux side's python3
    void csvMatchesAnIndependentReader();
#endif
    void exportsEveryWordInListingOrder();
    void exportInManyPasses();
    void importIsAllOrNothing();
    void importOnAConnectionOfItsOwn();
    void importPlanSaysWhatItChanged_data();
    void importPlanSaysWhatItChanged();
    void windows1252IsReadWhenChosen();
    void strayBytesAloneReadAsWindows1252_data();
    void strayBytesAloneReadAsWindows1252();
    void furtherColumnsAreToldAndMayBeKept_data();
    void furtherColumnsAreToldAndMayBeKept();
#ifndef Q_OS_WIN  // POSIX resource limits stand in for a small memory and a full disk
    void aFileOfBlankLinesIsNoBurden();
    void exportOntoAFullDiskSaysWhy_data();
    void exportOntoAFullDiskSaysWhy();
#endif
    void exportThatCannotBeMovedIntoPlaceSaysWhy();
    void roundTripOfAHundredThousandWords_data();
    void roundTripOfAHundredThousandWords();
    void commandLine();
};

// Each pair holds something that means more than itself in one of the formats: a quote, a
// separator, a line break, a backslash, a heading name or a leading #. The writer has to mark it
// and the reader has to take the mark off again, so the pair must come back unchanged.
void ExchangeTest::awkwardFieldsBothWays_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("plain") << "apel"
                           << "apple";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"quoted\" at both ends\"";
    QTest::newRow("commas and semicolons") << "a, b; c"
                                           << "x,y;z";
    QTest::newRow("CR LF inside") << "two\r\nlines"
                                  << "line 1\r\nline 2\r\n";
    QTest::newRow("LF and CR inside") << "kata"
                                      << "a\nb\rc";
    QTest::newRow("empty meaning") << "kosong"
                                   << "";
    QTest::newRow("tabs") << "a\tb"
                          << "\tindented\t";
    // Backslash begins an escape in the tab-separated format, so C:\dir\n has to be written with
    // its backslashes escaped. Otherwise its last two characters would come back as a line break.
    QTest::newRow("backslashes") << "C:\\dir\\n"
                                 << "\\t is not a tab \\\\";
    // Blanks around a field are part of it: neither the writer nor the reader may trim them.
    QTest::newRow("surrounding blanks") << "  spaced  "
                                        << " x ";
    QTest::newRow("non-ASCII") << "Côte d'Ivoire"
                               << "Pantai Gading 日本 😀 עברית";
    QTest::newRow("formula-like") << "=1+2"
                                  << "@SUM(A1) -3 +4";
    QTest::newRow("looks like a header") << "Word"
                                         << "Meaning of word";
    // As the first record this looks exactly like a heading line. It must come back as an entry,
    // while a heading the writer put there itself must not.
    QTest::newRow("column names") << "Word"
                                  << "Meaning";
    QTest::newRow("Indonesian column names") << "Kata"
                                             << "artinya";
    // This pair and the three after it begin with #, as the header lines of flashcard files do.
    // Written first in a file, they must not be taken for such lines and dropped.
    QTest::newRow("a note line") << "#note: x"
                                 << "catatan";
    QTest::newRow("a separator line") << "#separator:tab"
                                      << "pemisah";
    QTest::newRow("a tag line") << "#tag: x"
                                << "label";
    QTest::newRow("a columns line") << "#columns:Word"
                                    << "Meaning";
    // A word that really begins with a backslash and a hash has to stay distinct from a word whose
    // leading hash was escaped on writing.
    QTest::newRow("escaped hash") << "\\#x"
                                  << "#y";
}

void ExchangeTest::awkwardFieldsBothWays() {
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    const Record awkward{word.toUtf8(), meaning.toUtf8()};
    // First, in the middle and last: a file's first and last lines are read apart.
    const std::vector<std::vector<Record>> files = {{awkward, {"last", "end"}},
                                                    {{"first", "one"}, awkward, {"last", "end"}},
                                                    {{"first", "one"}, awkward},
                                                    {awkward}};
    // Four arrangements in three formats make twelve round trips for each row of the table.
    for (const std::vector<Record>& records : files) {
        for (Format format : {Format::Csv, Format::CsvSemicolon, Format::Tsv}) {
            const exchange::ReadResult back =
                exchange::ReadRecords(Written(format, records), format);
            QVERIFY2(back.Ok(), qPrintable(back.Message()));
            QCOMPARE(Flat(back.records), Flat(records));
            // An empty meaning does not make a record a skipped one; only rows without a word
            // count, as the next table shows.
            QCOMPARE(back.skipped, std::size_t(0));
        }
    }
}

// The expected list holds only the rows that are kept, so the rows dropped for want of a word are
// counted in a column of their own.
void ExchangeTest::readsWhatOtherProgramsWrite_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");  // word, meaning, word, meaning…
    QTest::addColumn<int>("skipped");
    const QStringList two = {"apel", "apple", "bulan", "moon"};
    // The mark's three bytes have to go before the heading is compared. Left on, they would be
    // part of the first name, and Word would not be recognised.
    QTest::newRow("BOM, header, CRLF")
        << Format::Csv << QByteArray("\xEF\xBB\xBFWord,Meaning\r\napel,apple\r\nbulan,moon\r\n")
        << two << 0;
    // Heading names match in lower case too, and the last line counts although no line break ends
    // it.
    QTest::newRow("no BOM, LF, no last newline")
        << Format::Csv << QByteArray("word,meaning\napel,apple\nbulan,moon") << two << 0;
    QTest::newRow("no header") << Format::Csv << QByteArray("apel,apple\nbulan,moon\n") << two << 0;
    // The format says only CSV; the separator is found from the text itself, here a semicolon and
    // in the next row a tab.
    QTest::newRow("semicolons, Indonesian header")
        << Format::Csv << QByteArray("KATA;ARTINYA\napel;apple\nbulan;moon\n") << two << 0;
    QTest::newRow("tabs in a .csv")
        << Format::Csv << QByteArray("apel\tapple\nbulan\tmoon\n") << two << 0;
    // Both separators occur in this line. Splitting at the semicolon leaves the comma inside the
    // meaning; splitting at the comma would give the word "apel;apple".
    QTest::newRow("commas inside semicolon fields")
        << Format::Csv << QByteArray("apel;apple, fruit\n") << QStringList({"apel", "apple, fruit"})
        << 0;
    // A single column is enough: its heading is still dropped, and each word gets an empty
    // meaning.
    QTest::newRow("a word column only") << Format::Csv << QByteArray("Word\napel\nbulan\n")
                                        << QStringList({"apel", "", "bulan", ""}) << 0;
    // Two rows count as skipped, the one with an empty word and the one whose word is two spaces.
    // The blank line between them and the last row holds nothing to lose and is not counted.
    QTest::newRow("rows without a word")
        << Format::Csv << QByteArray("apel,apple\n,orphan meaning\n  ,x\n\nbulan,moon\n") << two
        << 2;
    QTest::newRow("extra columns ignored")
        << Format::Csv << QByteArray("apel,apple,noun,fruit\nbulan,moon,,\n") << two << 0;
    // Inside quotes the break is text and keeps both its characters, CR and LF, while the same
    // pair after the closing quote ends the row.
    QTest::newRow("quoted line break") << Format::Csv << QByteArray("apel,\"apple\r\nfruit\"\r\n")
                                       << QStringList({"apel", "apple\r\nfruit"}) << 0;
    // The three leading # lines describe the file and give no entries, though the third has a tab
    // in it. In the file itself the first meaning holds a backslash and an n, which are read as a
    // line break. The tags in the third column are left out of the records.
    QTest::newRow("flashcard TSV")
        << Format::Tsv
        << QByteArray(
               "#separator:tab\n#html:false\n#columns:Word\tMeaning\napel\tapple\\nfruit\n"
               "bulan\tmoon\ttag1 tag2\n")
        << QStringList({"apel", "apple\nfruit", "bulan", "moon"}) << 0;
    QTest::newRow("TSV, CR alone ends a line")
        << Format::Tsv << QByteArray("apel\tapple\rbulan\tmoon\r") << two << 0;
    QTest::newRow("CSV, CR alone ends a line")
        << Format::Csv << QByteArray("apel,apple\rbulan,moon\r") << two << 0;
    // The leading # alone does not make a header line: this one is kept as a word with its
    // meaning.
    QTest::newRow("TSV, an entry like a header line first")
        << Format::Tsv << QByteArray("#note: x\tcatatan\napel\tapple\n")
        << QStringList({"#note: x", "catatan", "apel", "apple"}) << 0;
    // The length is given because the text is full of NUL bytes, at the first of which a plain C
    // string would end. The units D858 and DEDC are a surrogate pair: 0x10000 + (0x58 << 10) +
    // 0x2DC = 0x262DC, one character outside the 16-bit range.
    QTest::newRow("UTF-16 little-endian") << Format::Csv
                                          << QByteArray(
                                                 "\xFF\xFE"
                                                 "a\0p\0e\0l\0,\0=\0\x58\xD8\xDC\xDE\n\0",
                                                 20)
                                          << QStringList({"apel", "=\U000262DC"}) << 0;
    // Fourteen bytes: the mark and six units, high byte first. The last unit is U+00E9, and no
    // line break follows it.
    QTest::newRow("UTF-16 big-endian")
        << Format::Tsv << QByteArray("\xFE\xFF\0a\0p\0e\0l\0\t\0\xE9", 14)
        << QStringList({"apel", "\u00e9"}) << 0;
    // Other encodings, known by their mark or by NULs in every other (every fourth) place.
    const QString text = "apel,apple\r\nGr\u00fc\u00dfe,salam \U0001F600 \u0100\r\n";
    // The text is mixed so that the NULs do not fall in a perfect pattern. The emoji takes two
    // units in UTF-16, and U+0100 has its zero in the low byte, where the Latin letters have their
    // value. Recognising the encoding without a mark has to bear such exceptions.
    const QStringList read = {"apel", "apple", "Gr\u00fc\u00dfe", "salam \U0001F600 \u0100"};
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
        bool mark;
    } wide[] = {{"UTF-16LE without a mark", QStringConverter::Utf16LE, false},
                {"UTF-16BE without a mark", QStringConverter::Utf16BE, false},
                {"UTF-32LE with a mark", QStringConverter::Utf32LE, true},
                {"UTF-32BE with a mark", QStringConverter::Utf32BE, true},
                {"UTF-32LE without a mark", QStringConverter::Utf32LE, false},
                {"UTF-32BE without a mark", QStringConverter::Utf32BE, false}};
    // Each encoding carries the same text, so one expected list serves the whole loop.
    for (const auto& w : wide)
        QTest::newRow(w.name) << Format::Csv << Encoded(text, w.encoding, w.mark) << read << 0;
    QTest::newRow("TSV in UTF-16LE without a mark")
        << Format::Tsv << Encoded("kata\tword\n", QStringConverter::Utf16LE, false)
        << QStringList({"kata", "word"}) << 0;
    // Blank means more than space and tab: the words here are a no-break and an ideographic space,
    // a zero-width space and a word joiner, and a tab, a space and U+FEFF. Each row has a meaning,
    // so all three count as skipped.
    QTest::newRow("words of blanks of every kind")
        << Format::Csv
        << QByteArray(
               "apel,apple\n\u00a0\u3000,x\n\u200b\u2060,y\n\t \xef\xbb\xbf,z\n"
               "bulan,moon\n")
        << two << 3;
    QTest::newRow("TSV, a word of blanks")
        << Format::Tsv << QByteArray("apel\tapple\n\u2003\tx\nbulan\tmoon\n") << two << 1;
    QTest::newRow("TSV, header, CRLF, a # word")
        << Format::Tsv << QByteArray("Kata\tArtinya\r\n#1\tnumber one\r\nC:\\\\x\t\\tin\\\\\r\n")
        << QStringList({"#1", "number one", "C:\\x", "\tin\\"}) << 0;
}

void ExchangeTest::readsWhatOtherProgramsWrite() {
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);
    const exchange::ReadResult read = exchange::ReadRecords(bytes, format);
    // Checked first, so that a failed reading shows its own message and not merely two lists that
    // differ.
    QVERIFY2(read.Ok(), qPrintable(read.Message()));
    QCOMPARE(Flat(read.records), expected);
    QCOMPARE(read.skipped, std::size_t(skipped));
}

// The messages are what ReadRecords gives, without a file name. The last column tells a text in
// some other one-byte encoding, which can be read another way, from a file that no other reading
// would help.
void ExchangeTest::malformedFilesNameTheirLine_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offered");  // reading it as Windows-1252 is offered
    QTest::newRow("unclosed quote")
        << Format::Csv << QByteArray("apel,apple\nbulan,\"moon\nand more\n")
        << "line 2: a quoted field is not closed" << false;
    QTest::newRow("text after a closing quote")
        << Format::Csv << QByteArray("apel,apple\n\"bu\"lan,moon\n")
        << "line 2: text after a closing quote" << false;
    QTest::newRow("invalid UTF-8")
        << Format::Csv << QByteArray("apel,apple\nbulan,moon\ncinta,\xff\xfe love\n")
        << "line 3: the text is not UTF-8" << true;
    // The byte E9 opens a three-byte sequence in UTF-8, and the tab after it cannot continue one.
    QTest::newRow("Latin-1 TSV") << Format::Tsv << QByteArray("caf\xe9\tkedai kopi\n")
                                 << "line 1: the text is not UTF-8" << true;
    // Seven bytes are the mark, two whole units and half of a third. Faults in UTF-16 and UTF-32
    // of this kind are told for the file as a whole, without a line.
    QTest::newRow("UTF-16 cut in a character") << Format::Csv
                                               << QByteArray(
                                                      "\xFF\xFE"
                                                      "a\0p\0e",
                                                      7)
                                               << "the text is not valid UTF-16" << false;
    // D800 is the first half of a pair, but an ordinary b follows it. The literal is split before
    // that b because b is also a hexadecimal digit and would be read into the escape \xD8.
    QTest::newRow("UTF-16 with a lone surrogate") << Format::Csv
                                                  << QByteArray(
                                                         "\xFF\xFE"
                                                         "a\0\x00\xD8"
                                                         "b\0",
                                                         8)
                                                  << "the text is not valid UTF-16" << false;
    // Files that are no text, and text that holds what no text holds.
    const QString binary =
        "the file is not text: it holds NUL bytes, as pictures, programs and "
        "databases do";
    // Only NULs would also fit the pattern of a wide encoding, so this case has a message of its
    // own.
    QTest::newRow("only NUL bytes")
        << Format::Csv << QByteArray(300, '\0')
        << "the file holds nothing but NUL bytes: it is no text" << false;
    // An array and not a pointer, so that sizeof counts the NULs within it; the - 1 below takes
    // off the terminator the compiler adds.
    static const char png[] =
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff"
        "a\0\0\0\x1dIDATx\x9c\xed\xc1\x01\r\0\0\0\xc2\xa0\xf7Om\x0e"
        "7\xa0\0\0\0\0\0\0\0\0\xbe\r!\0\0\x01\x9a`\xe1\xd5\0\0\0\0IEND\xae"
        "B`\x82";
    QTest::newRow("a picture named .csv")
        << Format::Csv << QByteArray(png, sizeof png - 1) << binary << false;
    static const char header[] = "SQLite format 3\0\x10\0\x01\x01\0@  \0\0\0\x02";
    QByteArray sqlite(header, sizeof header - 1);
    // The size is read before anything is appended, so the NULs fill the array up to exactly 4096
    // bytes and the readable text starts right after them. Plain text further on must not make the
    // file pass as text.
    sqlite += QByteArray(4096 - sqlite.size(), '\0') + "CREATE TABLE EngToMalay(Id)";
    QTest::newRow("a dictionary named .csv") << Format::Csv << sqlite << binary << false;
    // One NUL in otherwise readable text is told with its line and not as a binary file. The
    // length is 11 bytes for the first line, 4 up to and including the NUL, and 8 after it: 23.
    QTest::newRow("a NUL in UTF-8 text")
        << Format::Csv << QByteArray("apel,apple\nbul\0an,moon\n", 23)
        << "line 2: the control character U+0000 is not text" << false;
    QTest::newRow("a control character in UTF-16 text")
        << Format::Tsv << QByteArray("\xFF\xFEk\0\t\0\x01\0", 8)
        << "line 1: the control character U+0001 is not text" << false;
    // The first two bytes are also the UTF-16 mark; the two NULs after them make it the UTF-32
    // one. Three bytes remain, one short of a character.
    QTest::newRow("UTF-32 cut in a character") << Format::Csv << QByteArray("\xFF\xFE\0\0a\0\0", 7)
                                               << "the text is not valid UTF-32" << false;
    // The last four bytes are 0x00110000, low byte first, which is one past the highest code
    // point, U+10FFFF.
    QTest::newRow("UTF-32 beyond Unicode")
        << Format::Csv << QByteArray("\xFF\xFE\0\0a\0\0\0\0\0\x11\0", 12)
        << "the text is not valid UTF-32" << false;
}

// Each bad file is read three ways: as bytes in memory, as an import from disk, and as an import
// told to take Windows-1252. The message has to agree between the first two, and no failed reading
// may leave entries behind.
void ExchangeTest::malformedFilesNameTheirLine() {
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, offered);
    const exchange::ReadResult read = exchange::ReadRecords(bytes, format);
    QVERIFY(!read.Ok());
    QCOMPARE(read.Message(), message);
    // And nothing of it reaches a dictionary.
    DictionaryFile file({{"apel", "apple"}});
    QTemporaryDir dir;
    // ReadImport is given no format here, so the file's ending has to carry it.
    const QString path = dir.filePath(format == Format::Csv ? "bad.csv" : "bad.tsv");
    test::WriteFile(path, bytes);
    const exchange::ImportPlan plan = exchange::ReadImport(path);
    QVERIFY(plan.error.endsWith(message));
    QVERIFY(plan.entries.empty());
    QCOMPARE(plan.notUtf8, offered);
    // Nor when read as Windows-1252, unless the only fault was that it is not UTF-8.
    const exchange::ImportPlan other = exchange::ReadImport(path, exchange::Encoding::Windows1252);
    // The offer has to be true in both senses: where it was made the second reading works, and
    // where it was not that reading fails as well.
    QCOMPARE(other.error.isEmpty(), offered);
    if (!offered) QVERIFY(other.entries.empty());
}

#ifndef Q_OS_WIN
// Python's csv module reads what we write, field for field.
void ExchangeTest::csvMatchesAnIndependentReader() {
    const QString python = QStandardPaths::findExecutable("python3");
    // Python is no requirement of the tests, so without it this check is skipped and not failed.
    if (python.isEmpty()) QSKIP("python3 is not installed");
    const std::vector<Record> records = {{"say \"hi\"", "a, b\r\nc"}, {"  spaced ", ""},
                                         {"Côte d'Ivoire", "日本 😀"}, {"=1+2", "x\ny"},
                                         {"semi;colon", "tab\there"}, {"last", "\"\""}};
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    test::WriteFile(path, Written(Format::Csv, records));
    QProcess p;
    // newline='' keeps Python from turning CR LF into LF before the csv module sees it, and
    // utf-8-sig takes the mark off the first heading. The rows come back as JSON, which escapes
    // non-ASCII characters, so the encoding of Python's output does not matter.
    p.start(python, {"-c",
                     "import csv, json, sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                     "    print(json.dumps(list(csv.reader(f))))\n",
                     path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // One row more than the records: the heading, checked by itself on the next line.
    QCOMPARE(rows.size(), qsizetype(records.size() + 1));
    QCOMPARE(rows[0].toArray(), QJsonArray({"Word", "Meaning"}));
    for (std::size_t i = 0; i < records.size(); ++i)
        QCOMPARE(rows[qsizetype(i + 1)].toArray(),
                 QJsonArray(
                     {QString::fromUtf8(records[i].word), QString::fromUtf8(records[i].meaning)}));
}
#endif

void ExchangeTest::exportsEveryWordInListingOrder() {
    // The rows are stored out of order, and one has blanks around its word and a line break in its
    // meaning. Sorting has to look past those blanks, while the export has to keep them.
    DictionaryFile file(
        {{"cinta", "love"}, {" Apel ", " apple\n"}, {"bulan", "moon"}, {"Éclair", "kue"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    QVERIFY(dict);
    store::Listing narrowed;
    // The dictionary's calls return an error object that is false when all went well, so
    // QVERIFY(!…) means success, here and in the other tests.
    QVERIFY(!dict->Search("bul", &narrowed));  // what the window lists does not matter
    QTemporaryDir dir;
    const exchange::Outcome out = exchange::ExportTo(*dict, dir.filePath("all.csv"), {});
    QVERIFY2(out.Ok(), qPrintable(out.error));
    QCOMPARE(out.count, std::size_t(4));
    // Only the fields with outer blanks or a line break are quoted. The rows end in CR LF, but the
    // LF inside the meaning stays as it was stored.
    QCOMPARE(FileBytes(dir.filePath("all.csv")),
             QByteArray("\xEF\xBB\xBFWord,Meaning\r\n\" Apel \",\" apple\n\"\r\nbulan,moon\r\n"
                        "cinta,love\r\nÉclair,kue\r\n"));
    // The window's export, on a connection of its own, writes the same.
    QString target;
    QVERIFY(!dict->FileForReading(&target));
    const exchange::Outcome own = exchange::ExportFrom(target, dir.filePath("own.csv"), 4, {});
    QVERIFY2(own.Ok(), qPrintable(own.error));
    QCOMPARE(own.count, std::size_t(4));
    QCOMPARE(FileBytes(dir.filePath("own.csv")), FileBytes(dir.filePath("all.csv")));
    // Removed so that the folder listing at the end of this test can ask for exactly one file.
    QFile::remove(dir.filePath("own.csv"));
    // Cancelled: no file at all, not half of one.
    std::vector<test::Word> many;
    // Enough words that progress is reported, and can be answered with false, before the export is
    // done.
    for (int i = 0; i < 5000; ++i) many.push_back({QString("k%1").arg(i), "m"});
    DictionaryFile big(many);
    auto bigDict = store::Dictionary::OpenDictionary(big.Path(), &e);
    const exchange::Outcome stopped = exchange::ExportTo(
        *bigDict, dir.filePath("none.tsv"), [](std::size_t, std::size_t) { return false; });
    QVERIFY(stopped.cancelled);
    QVERIFY(!QFile::exists(dir.filePath("none.tsv")));
    // Listing the whole folder also finds a partial file left under some other name, which the
    // check just above would miss.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"all.csv"}));
}

// A dictionary larger than one pass's memory goes out in the same order, in several passes,
// also after writes from both sides.
void ExchangeTest::exportInManyPasses() {
    std::vector<test::Word> words;
    const QStringList pieces = {"a", "É", "é", "ß", " ", "kata", "Ω", "z", "日本", "'"};
    // For i = 123 the word is pieces[3] + pieces[2] + (123 % 97), which is "ßé26". Accents, case,
    // a blank and other scripts thus stand first and second in many mixtures, and words that are
    // near neighbours in the order have Ids far apart.
    for (int i = 0; i < 3000; ++i)
        words.push_back({pieces[i % 10] + pieces[(i / 10) % 10] + QString::number(i % 97),
                         QString("arti %1").arg(i)});
    DictionaryFile file(words);
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    store::Entry seventeen;
    QVERIFY(!dict->ReadEntry(17, &seventeen));
    // One entry is deleted here and one is inserted by another connection, so the order to be
    // exported is no longer the one first loaded. The total stays 3000.
    QVERIFY(!dict->Delete(seventeen));
    OtherConnection(file.Path()).Insert("Zebra", "theirs");
    QTemporaryDir dir;
    const exchange::Outcome one = exchange::ExportTo(*dict, dir.filePath("one.tsv"), {});
    // A limit this small forces many passes over the 3000 words. It holds for the whole process,
    // so it is raised again straight after the export and before the checks: a failed QVERIFY
    // leaves the function at once, and later tests would then run with the small one.
    store::SetPassBytes(4096);
    const exchange::Outcome many = exchange::ExportTo(*dict, dir.filePath("many.tsv"), {});
    store::SetPassBytes(qint64{96} << 20);
    QVERIFY(one.Ok() && many.Ok());
    QCOMPARE(many.count, std::size_t(3000));
    QCOMPARE(FileBytes(dir.filePath("many.tsv")), FileBytes(dir.filePath("one.tsv")));
    // In listing order: the reference search's order.
    QStringList expected;
    for (const auto& [id, listed] : test::ReferenceSearch(file.Path(), QString()))
        expected << listed;
    const exchange::ReadResult back =
        exchange::ReadRecords(FileBytes(dir.filePath("many.tsv")), Format::Tsv);
    QStringList got;
    // The reference lists words without their outer blanks, but the file keeps them, and some of
    // the words here begin with a space. They are trimmed for this comparison alone.
    for (const Record& r : back.records) got << test::ReferenceTrim(QString::fromUtf8(r.word));
    QCOMPARE(got, expected);
}

// The window's import runs on a thread of its own, over a connection of its own: the same
// all or nothing, the Ids it gave (for Undo), and the dictionary takes the words in.
void ExchangeTest::importOnAConnectionOfItsOwn() {
    DictionaryFile file({{"apel", "apple"}, {"bulan", "moon"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    QVERIFY(dict);
    QString target;
    QVERIFY(!dict->FileForWork(&target));
    exchange::ImportPlan plan;
    for (int i = 0; i < 1000; ++i)
        plan.entries.push_back({QByteArray("kata") + QByteArray::number(i), "arti"});
    // This pair is in the dictionary already, word and meaning both. MarkStored finds it, and the
    // import below leaves it out, which is the one entry counted as skipped.
    plan.entries.push_back({"apel", "apple"});
    QVERIFY(!exchange::MarkStored(file.Path(), &plan));
    // Progress answers false from the 500th entry on, when hundreds of rows have been written.
    // They have to be taken back: the count stays 2, no Ids are reported, and the same plan can be
    // used again.
    exchange::Outcome out = exchange::ImportInto(
        target, plan, true, [](std::size_t done, std::size_t) { return done < 500; });
    QVERIFY(out.cancelled && out.addedIds.empty());
    QCOMPARE(OtherConnection(file.Path()).Count(), 2);
    out = exchange::ImportInto(target, plan, true, {});
    QVERIFY2(out.Ok(), qPrintable(out.error));
    QCOMPARE(out.count, std::size_t(1000));
    QCOMPARE(out.skipped, std::size_t(1));
    // The two first entries hold the Ids 1 and 2, so the thousand new ones get 3 to 1002. That the
    // numbers start at 3 also shows that the cancelled run used none up.
    std::vector<qint64> expected(1000);
    std::iota(expected.begin(), expected.end(), qint64(3));
    QCOMPARE(out.addedIds, expected);
    // Taken in as another program's words are: the rows past the highest Id, then a read of
    // every word in the background.
    store::Listing listing;
    // "kata99" finds itself and kata990 to kata999, eleven in all. The dictionary learns of the
    // new rows in its own time, so the search is repeated until they are there and the background
    // reading has ended.
    QTRY_VERIFY(!dict->Search("kata99", &listing) && listing.size() == 11 && !dict->Reading());
    QVERIFY(!dict->Search(QString(), &listing));
    // Two old entries and a thousand new ones; the skipped pair adds nothing.
    QCOMPARE(listing.size(), std::size_t(1002));
}

// A word is one line, and a lone first "kata" may be a word: what the plan made of such
// rows is told, so that the window can say it.
void ExchangeTest::importPlanSaysWhatItChanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("joined");
    QTest::addColumn<QString>("columnNames");
    // A CR LF pair becomes one space, and so does a lone CR or LF. The count is of entries and not
    // of breaks: the second word has two breaks but adds one. Its meaning keeps its line break.
    QTest::newRow("CSV word with line breaks")
        << "a.csv" << QByteArray("\"multi\r\nword\",m\r\n\"a\nb\rc\",\"x\ny\"\r\n")
        << QStringList({"multi word", "m", "a b c", "x\ny"}) << 2 << QString();
    // Here the break is a backslash and an n in the file, so joining has to come after the escapes
    // are undone.
    QTest::newRow("TSV word with an escaped break")
        << "a.tsv" << QByteArray("two\\nlines\tm\n") << QStringList({"two lines", "m"}) << 1
        << QString();
    QTest::newRow("one column under kata")
        << "a.csv" << QByteArray("kata\napel\n") << QStringList({"apel", ""}) << 0 << "kata";
    // The heading is handed back as the file spells it, capitals included, so that the message can
    // quote it.
    QTest::newRow("one column under WORD")
        << "a.tsv" << QByteArray("WORD\napel\n") << QStringList({"apel", ""}) << 0 << "WORD";
    // Two headings together leave no doubt that the line is one, so nothing is reported.
    QTest::newRow("two columns named") << "a.csv" << QByteArray("Word,Meaning\napel,apple\n")
                                       << QStringList({"apel", "apple"}) << 0 << QString();
}

void ExchangeTest::importPlanSaysWhatItChanged() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(int, joined);
    QFETCH(QString, columnNames);
    QTemporaryDir dir;
    test::WriteFile(dir.filePath(name), bytes);
    const exchange::ImportPlan plan = exchange::ReadImport(dir.filePath(name));
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QStringList got;
    for (const store::NewEntry& e : plan.entries)
        got << QString::fromUtf8(e.word) << QString::fromUtf8(e.meaning);
    QCOMPARE(got, expected);
    QCOMPARE(plan.joined, std::size_t(joined));
    QCOMPARE(QString::fromUtf8(plan.columnNames), columnNames);
}

// Older Windows spreadsheets write Windows-1252: read so only when chosen, every byte kept.
void ExchangeTest::windows1252IsReadWhenChosen() {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    // In Windows-1252 the byte 80 is the euro sign, and 93 and 94 are curly quotes, which do not
    // act as CSV quotes. The bytes 81, 8D, 8F, 90 and 9D have no character there; they are kept as
    // the control characters of the same number, U+0081 and so on.
    test::WriteFile(path,
                    "caf\xe9,kedai kopi \x80 5\r\n\x93kutip\x94,\x81\x8d\x8f\x90\x9d\xff\r\n");
    const exchange::ImportPlan utf8 = exchange::ReadImport(path);
    QVERIFY(utf8.notUtf8);
    QCOMPARE(utf8.error, QString("old.csv, line 1: the text is not UTF-8"));
    const exchange::ImportPlan plan = exchange::ReadImport(path, exchange::Encoding::Windows1252);
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QCOMPARE(plan.entries.size(), std::size_t(2));
    QCOMPARE(QString::fromUtf8(plan.entries[0].word), QString("caf\u00e9"));
    QCOMPARE(QString::fromUtf8(plan.entries[0].meaning), QString("kedai kopi \u20ac 5"));
    QCOMPARE(QString::fromUtf8(plan.entries[1].word), QString("\u201ckutip\u201d"));
    QCOMPARE(QString::fromUtf8(plan.entries[1].meaning),
             QString("\u0081\u008d\u008f\u0090\u009d\u00ff"));
}

// A file of UTF-8 edited by an older program: its valid UTF-8 stays UTF-8, only the stray
// bytes read as Windows-1252, and the entries that hold them are known.
void ExchangeTest::strayBytesAloneReadAsWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badLine");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("reread");  // the entries that hold stray bytes
    QTest::newRow("one stray byte")
        << QByteArray(
               "caf\xc3\xa9,na\xc3\xafve Gr\xc3\xbc\xc3\x9f"
               "e\nharga,\x80 5\n")
        << 2 << QStringList({"caf\u00e9", "na\u00efve Gr\u00fc\u00dfe", "harga", "\u20ac 5"})
        << QList<int>({1});
    // C3 lacks its second byte and E2 82 its third, so each of those bytes is read by itself. The
    // complete E2 82 AC right after the comma is still one euro sign. The line named is that of
    // the first fault.
    QTest::newRow("a sequence cut short")
        << QByteArray("caf\xc3,x\n\xe2\x82,\xe2\x82\xac\n") << 1
        << QStringList({"caf\u00c3", "x", "\u00e2\u201a", "\u20ac"}) << QList<int>({0, 1});
    // These have the shape of UTF-8 sequences but are not allowed: C0 AF spells a character that
    // fits in one byte, and ED A0 80 spells a surrogate. The whole sequence is reread, one
    // character for each byte.
    QTest::newRow("too long for its value, a surrogate")
        << QByteArray("apel,apple\n\xc0\xaf,\xed\xa0\x80\n") << 2
        << QStringList({"apel", "apple", "\u00c0\u00af", "\u00ed\u00a0\u20ac"}) << QList<int>({1});
    // Within a single field C3 A9 stays é while the 93 after it becomes a curly quote. The field
    // is closed by the plain quote that follows, not by that one.
    QTest::newRow("in a quoted field with a line break, TSV escapes aside")
        << QByteArray("k\xe9,\"a\r\n\xc3\xa9\x93\"\n") << 1
        << QStringList({"k\u00e9", "a\r\n\u00e9\u201c"}) << QList<int>({0});
}

void ExchangeTest::strayBytesAloneReadAsWindows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, badLine);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, reread);
    QTemporaryDir dir;
    const QString path = dir.filePath("mixed.csv");
    test::WriteFile(path, bytes);
    const exchange::ImportPlan utf8 = exchange::ReadImport(path);
    QVERIFY(utf8.notUtf8);
    QCOMPARE(utf8.error, QString("mixed.csv, line %1: the text is not UTF-8").arg(badLine));
    const exchange::ImportPlan plan = exchange::ReadImport(path, exchange::Encoding::Windows1252);
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QStringList got;
    for (const store::NewEntry& e : plan.entries)
        got << QString::fromUtf8(e.word) << QString::fromUtf8(e.meaning);
    QCOMPARE(got, expected);
    QList<int> marked;
    // The notes hold places in plan.entries, counted from 0, in rising order; they are turned to
    // int only to compare with the table.
    for (std::size_t i : plan.notes.windows1252) marked << int(i);
    QCOMPARE(marked, reread);
}

// Columns past the word and the meaning are never dropped unsaid: the note says how many and
// which, and kept, each joins the meaning on a line under its name.
void ExchangeTest::furtherColumnsAreToldAndMayBeKept_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("note");      // as left out; kept, its ending says so
    QTest::addColumn<QStringList>("kept");  // the meanings with the further columns kept
    const QString first = "the first is taken as the word, the second as the meaning; ";
    // Names are taken from the heading as written, and each kept column adds one line "name:
    // value" in the order of the columns.
    QTest::newRow("five columns, named")
        << "people.csv"
        << QByteArray(
               "Word,Meaning,address,city,zip\nJohn,Doe,120 Jefferson St.,Riverside,"
               "08075\nJack,McGinnis,220 hobo Av.,Phila,09119\n")
        << "Each line has 5 columns: " + first + "the other 3 (address, city, zip) are left out"
        << QStringList({"Doe\naddress: 120 Jefferson St.\ncity: Riverside\nzip: 08075",
                        "McGinnis\naddress: 220 hobo Av.\ncity: Phila\nzip: 09119"});
    // The second row's third column is empty, so its meaning stays "moon" without a bare "Contoh:"
    // line below it.
    QTest::newRow("three columns, named in Indonesian, semicolons")
        << "kata.csv" << QByteArray("Kata;Artinya;Contoh\napel;apple;\"apel merah\"\nbulan;moon;\n")
        << "Each line has 3 columns: " + first + "the third (Contoh) is left out"
        << QStringList({"apple\nContoh: apel merah", "moon"});
    // The count is that of the longest row, hence "up to". Columns without a name are numbered
    // from 1, the word being column 1. With an empty meaning the kept text starts at once, with no
    // line break before it.
    QTest::newRow("unnamed, uneven, a meaning empty")
        << "plain.csv" << QByteArray("apel,apple,noun\nbulan,,n.,night\ncinta,love\n")
        << "Lines have up to 4 columns: " + first + "the other 2 (column 3, column 4) are left out"
        << QStringList({"apple\nColumn 3: noun", "Column 3: n.\nColumn 4: night", "love"});
    // No heading row here: the names come from the #columns line, whose own first two are not Word
    // and Meaning.
    QTest::newRow("flashcard tags, named by the header line")
        << "cards.tsv"
        << QByteArray("#separator:tab\n#columns:Front\tBack\tTags\napel\tapple\tfood fruit\n")
        << "Each line has 3 columns: " + first + "the third (Tags) is left out"
        << QStringList({"apple\nTags: food fruit"});
    // Further columns that hold nothing, or only blanks, are no loss, so no note is given and
    // keeping them changes nothing.
    QTest::newRow("empty further columns lose nothing")
        << "empty.csv" << QByteArray("apel,apple,,\nbulan,moon, ,\n") << QString()
        << QStringList({"apple", "moon"});
    QTest::newRow("two columns") << "two.csv" << QByteArray("apel,apple\n") << QString()
                                 << QStringList({"apple"});
}

void ExchangeTest::furtherColumnsAreToldAndMayBeKept() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, note);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    test::WriteFile(dir.filePath(name), bytes);
    exchange::ImportPlan plan = exchange::ReadImport(dir.filePath(name));
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QCOMPARE(exchange::ColumnsNote(plan.notes), note);
    // Works on the plan in place. The notes change with the entries, so ColumnsNote tells
    // afterwards what was done with the same columns.
    exchange::KeepFurtherColumns(plan.entries, plan.notes);
    QStringList meanings;
    for (const store::NewEntry& e : plan.entries) meanings << QString::fromUtf8(e.meaning);
    QCOMPARE(meanings, kept);
    if (!note.isEmpty())
        QCOMPARE(exchange::ColumnsNote(plan.notes),
                 QString(note).replace("left out", "added to the meaning, each under its name"));
    // And on the command line, left out unless asked for.
    for (bool keep : {false, true}) {
        const QString mdb = dir.filePath(keep ? "kept.mdb" : "plain.mdb");
        QStringList args = {"--from-csv", dir.filePath(name), mdb};
        if (keep) args.prepend("--keep-columns");
        QString said;
        QCOMPARE(MakeDb(args, &said), 0);
        if (!note.isEmpty()) {
            const QString expected =
                keep
                    ? QString(note).replace("left out", "added to the meaning, each under its name")
                    : note + " (--keep-columns keeps them)";
            QVERIFY2(said.contains(expected), qPrintable(said));
        }
        // The database itself is read back, since the tool's message alone would not show what was
        // stored.
        const QStringList stored = OtherConnection(mdb).Meanings();
        if (!keep) {
            QStringList plain;
            // The file is read afresh because the entries of the first plan have had their further
            // columns added above.
            for (const store::NewEntry& e : exchange::ReadImport(dir.filePath(name)).entries)
                plain << QString::fromUtf8(e.meaning);
            QCOMPARE(stored, plain);
        } else {
            QCOMPARE(stored, meanings);
        }
    }
}

#ifndef Q_OS_WIN
// A file of nothing but line breaks once had room set aside for a record a line, many times
// its size, and the program aborted. Run with its memory capped to show it no longer does.
void ExchangeTest::aFileOfBlankLinesIsNoBurden() {
#if TIVOR_UNDER_ASAN
    QSKIP("AddressSanitizer reserves more address space than the cap allows");
#else
    QTemporaryDir dir;
    const QString csv = dir.filePath("blank.csv");
    // 64 MiB of line breaks and then one entry, so the whole file has to be gone through before
    // the word is found.
    test::WriteFile(csv, QByteArray(64 << 20, '\n') + "apel,apple\n");
    QProcess p;
    // Runs in the child after the fork and before the tool starts, so the limit binds the tool and
    // not this test program.
    p.setChildProcessModifier([] {
        // 768 MiB is twelve times the size of the file, so setting aside more than about twelve
        // bytes a line cannot succeed.
        const rlimit cap{768u << 20, 768u << 20};
        setrlimit(RLIMIT_AS, &cap);
    });
    p.start(QCoreApplication::applicationDirPath() + "/tivor-makedb",
            {"--from-csv", csv, dir.filePath("out.mdb")});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             p.readAllStandardError().constData());
    QCOMPARE(OtherConnection(dir.filePath("out.mdb")).Words(), QStringList({"apel"}));
#endif
}

// A disk that fills up: the system's reason reaches the user, no new file is left and an
// older one of that name stays as it was. A cap on file size stands in for the full disk: the
// write fails the same way, with EFBIG. A small dictionary goes out in one last write, the
// sync and the move; a large one fails in its first write, or, on a disk that has room for
// all but the end, in its last.
void ExchangeTest::exportOntoAFullDiskSaysWhy_data() {
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("room");     // bytes the disk takes; below 0, this many short of all
    QTest::addColumn<QString>("via");  // ExportTo, ExportFrom (the window's) or tivor-makedb
    QTest::addColumn<bool>("older");   // an older export of that name is there
    for (const QString via : {"ExportTo", "ExportFrom", "tivor-makedb"}) {
        for (bool older : {false, true}) {
            if (older && via == "tivor-makedb") continue;  // it never overwrites
            const char* over = older ? ", over an older export" : "";
            // 300 words with meanings of 200 to 299 characters make a small file, and the limit
            // falls 100 bytes short of its end.
            QTest::addRow("one buffer, %s%s", qPrintable(via), over) << 300 << -100 << via << older;
            // 20000 words make over 4 MB, so a limit of 1 MiB is met long before the end.
            QTest::addRow("cut in the first buffer, %s%s", qPrintable(via), over)
                << 20000 << (1 << 20) << via << older;
            QTest::addRow("cut in the last buffer, %s%s", qPrintable(via), over)
                << 20000 << -100 << via << older;
        }
    }
}

// Exports once without a limit to learn the full size, then again under a limit on file size by
// the way the row names. Each way has to give the same message and leave the folder as it was.
void ExchangeTest::exportOntoAFullDiskSaysWhy() {
    QFETCH(int, words);
    QFETCH(int, room);
    QFETCH(QString, via);
    QFETCH(bool, older);
    std::vector<test::Word> entries;
    for (int i = 0; i < words; ++i)
        entries.push_back({QString("kata%1").arg(i), QString(200 + i % 100, 'm')});
    DictionaryFile file(entries);
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    QVERIFY(dict);
    // Two folders, so that the full export used for measuring does not show up where leftovers are
    // looked for.
    QTemporaryDir whole, dir;
    const exchange::Outcome all = exchange::ExportTo(*dict, whole.filePath("all.csv"), {});
    QVERIFY2(all.Ok(), qPrintable(all.error));
    const qint64 size = QFileInfo(whole.filePath("all.csv")).size();
    // A negative room is taken off the measured size: for a file of 70000 bytes, -100 sets the
    // limit at 69900.
    const rlimit cap{rlim_t(room >= 0 ? room : size + room), RLIM_INFINITY};
    const QString path = dir.filePath("out.csv");
    if (older) test::WriteFile(path, "old file\n");
    QString error;
    if (via == "tivor-makedb") {
        QProcess p;
        p.setChildProcessModifier([cap] {
            // By default this signal ends the process. Ignored, it lets the write fail with an
            // error that the tool can report. A signal set to be ignored stays so when the child
            // starts the new program.
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &cap);
        });
        p.start(QCoreApplication::applicationDirPath() + "/tivor-makedb",
                {"--to-csv", file.Path(), path});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 1);
        error = QString::fromUtf8(p.readAllStandardError()).trimmed();
    } else {
        QString target;
        QVERIFY(!dict->FileForReading(&target));
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays, because a process without special
        // rights could not raise it again.
        const rlimit lowered{cap.rlim_cur, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
        const exchange::Outcome out = via == "ExportTo"
                                          ? exchange::ExportTo(*dict, path, {})
                                          : exchange::ExportFrom(target, path, entries.size(), {});
        // Limit and signal belong to the test program itself, so both are put back before the
        // first check. A failed check returns at once and would leave later tests unable to write
        // large files.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!out.Ok());
        QCOMPARE(out.count, std::size_t(0));
        error = out.error;
    }
    QCOMPARE(error, QDir::toNativeSeparators(path) + ": File too large");
    // Nothing but the older export, if there was one, may be in the folder; a partly written file
    // under another name would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             older ? QStringList({"out.csv"}) : QStringList());
    if (older) QCOMPARE(FileBytes(path), QByteArray("old file\n"));
}

#endif  // Q_OS_WIN

// The last step, the move into place, is checked too: a folder of that name stays, and the
// file written beside it goes.
void ExchangeTest::exportThatCannotBeMovedIntoPlaceSaysWhy() {
    DictionaryFile file({{"apel", "apple"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    QVERIFY(dict);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    // A folder that has something in it cannot be replaced by a file, so writing goes well and
    // only the move can fail.
    QVERIFY(QDir(dir.path()).mkdir("out.csv"));
    test::WriteFile(path + "/inside", "kept");
    const exchange::Outcome out = exchange::ExportTo(*dict, path, {});
    QVERIFY(!out.Ok());
    // The system's wording differs between platforms, so the test asks only for the path, a colon
    // and a space, and at least one character of reason after them.
    QVERIFY2(out.error.startsWith(QDir::toNativeSeparators(path) + ": ") &&
                 out.error.size() > path.size() + 2,
             qPrintable(out.error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"out.csv"}));
    QCOMPARE(FileBytes(path + "/inside"), QByteArray("kept"));
}

// The plan's words added as File > Import… adds them: long work on a connection of its own,
// then taken in as the dictionary's own writes.
static exchange::Outcome ImportAsTheWindowDoes(store::Dictionary& dict,
                                               const exchange::ImportPlan& plan,
                                               const exchange::Progress& progress) {
    // Holds the file to work on, and is handed back to EndWork so that the dictionary knows the
    // work is over.
    store::Dictionary::Work work;
    if (store::DbError e = dict.BeginWork(true, "nothing was added", &work)) {
        exchange::Outcome refused;
        refused.error = e.Text();
        return refused;
    }
    const exchange::Outcome out = exchange::ImportInto(work.file, plan, false, progress);
    // Called however the import ended, cancelled and failed included, since work that was begun
    // has to be ended. Only after that, and only on success, are the new entries and their Ids
    // handed to the dictionary.
    dict.EndWork(&work, !out.changedElsewhere, out.changedElsewhere);
    if (out.Ok()) dict.TakeInAdded(out.added, out.addedIds);
    return out;
}

void ExchangeTest::importIsAllOrNothing() {
    DictionaryFile file({{"apel", "apple"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.Path(), &e);
    QVERIFY(dict);
    exchange::ImportPlan plan;
    for (int i = 0; i < 5000; ++i)
        plan.entries.push_back({QByteArray("kata") + QByteArray::number(i), "arti"});
    plan.entries.push_back({" apel ", "again"});
    QVERIFY(!exchange::MarkStored(file.Path(), &plan));
    QCOMPARE(plan.StoredCount(), std::size_t(0));  // same word, another meaning
    // Cancelled halfway: nothing added.
    exchange::Outcome out = ImportAsTheWindowDoes(
        *dict, plan, [](std::size_t done, std::size_t) { return done < 2000; });
    QVERIFY(out.cancelled);
    QCOMPARE(OtherConnection(file.Path()).Count(), 1);
    // Refused by another program's lock: nothing added, the database's words given.
    OtherConnection holder(file.Path());
    // Another connection now holds the whole database. SQLite answers the import with its code 5,
    // busy, and that text has to reach the caller unaltered. The lock is released before the last
    // attempt.
    holder.Exec("BEGIN EXCLUSIVE");
    out = ImportAsTheWindowDoes(*dict, plan, {});
    QVERIFY2(out.error.startsWith("Error 5: database is locked"), qPrintable(out.error));
    holder.Exec("COMMIT");
    QCOMPARE(OtherConnection(file.Path()).Count(), 1);
    // Through: every word a new entry, listed at the next search.
    out = ImportAsTheWindowDoes(*dict, plan, {});
    QVERIFY2(out.Ok(), qPrintable(out.error));
    QCOMPARE(out.count, plan.entries.size());
    // One old entry and 5001 new ones: the 5000 numbered words and " apel ".
    QCOMPARE(OtherConnection(file.Path()).Count(), 5002);
    store::Listing listing;
    QVERIFY(!dict->Search("apel", &listing));
    QCOMPARE(listing.size(), std::size_t(2));
    // The old apel and the new one are both listed, so the same word was added and not merged. The
    // second was the last of the plan, which puts its Id above 5000.
    QVERIFY(listing.IdAt(1) > 5000);
}

void ExchangeTest::roundTripOfAHundredThousandWords_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "words.csv";
    QTest::newRow("TSV") << "words.tsv";
}

void ExchangeTest::roundTripOfAHundredThousandWords() {
    QFETCH(QString, name);
    DictionaryFile file;
    // Five kinds of word and four of meaning give all twenty pairings in every twenty rows. For i
    // = 7 the word is " spasi 7", with a leading blank, and the meaning "arti 7"; for i = 20 they
    // are kata "20" and two lines parted by CR LF.
    OtherConnection(file.Path())
        .Exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO EngToMalay(Istilah, IstilahDesc) SELECT "
            "CASE i % 5 WHEN 0 THEN 'kata \"' || i || '\"' WHEN 1 THEN 'kāta, ' || i "
            "WHEN 2 THEN ' spasi ' || i ELSE 'k' || i END, "
            "CASE i % 4 WHEN 0 THEN 'baris' || char(13, 10) || 'dua' WHEN 1 THEN '' "
            "WHEN 2 THEN 'tab' || char(9) || '\\\\' ELSE 'arti ' || i END FROM n");
    QTemporaryDir dir;
    const QString text = dir.filePath(name);
    const QString copy = dir.filePath("copy.mdb");
    QCOMPARE(MakeDb({"--to-csv", file.Path(), text}), 0);
    QCOMPARE(MakeDb({"--from-csv", text, copy}), 0);
    // The same entries in listing order, and the same bytes when written out again.
    const QString again = dir.filePath("again-" + name);
    QCOMPARE(MakeDb({"--to-csv", copy, again}), 0);
    // The first export is in listing order. Equal bytes the second time show that the copy sorts
    // the same and that no field changed on the way.
    QCOMPARE(FileBytes(again), FileBytes(text));
    // These lists are in Id order, and the copy got its Ids in the order of the exported file, not
    // in that of the original. Both are therefore sorted as pairs before they are compared.
    QStringList original = Stored(file.Path()), copied = Stored(copy);
    QCOMPARE(copied.size(), original.size());
    std::vector<std::pair<QString, QString>> a, b;
    for (qsizetype i = 0; i < original.size(); i += 2) {
        a.push_back({original[i], original[i + 1]});
        b.push_back({copied[i], copied[i + 1]});
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    QVERIFY(a == b);
}

void ExchangeTest::commandLine() {
    QTemporaryDir dir;
    test::WriteFile(dir.filePath("bad.csv"), "apel,apple\nbulan,\"moon\n");
    QString said;
    QCOMPARE(MakeDb({"--from-csv", dir.filePath("bad.csv"), dir.filePath("new.mdb")}, &said), 1);
    QVERIFY2(said.contains("bad.csv, line 2: a quoted field is not closed"), qPrintable(said));
    QVERIFY(!QFile::exists(dir.filePath("new.mdb")));
    DictionaryFile file({{"apel", "apple"}});
    test::WriteFile(dir.filePath("out.csv"), "mine");
    QCOMPARE(MakeDb({"--to-csv", file.Path(), dir.filePath("out.csv")}), 1);
    QCOMPARE(FileBytes(dir.filePath("out.csv")), QByteArray("mine"));  // never overwritten
}

// Supplies main() with a QCoreApplication, which applicationDirPath needs and which runs without a
// display. The include after it brings in the meta-object code for the class, needed here because
// Q_OBJECT stands in a source file and not in a header.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
