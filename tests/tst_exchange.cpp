// SPDX-License-Identifier: MIT
// Words in and out: CSV and tab-separated files, both directions, against real files.
#include "Connection.h"
#include "Dictionary.h"
#include "Fixture.h"
#include "Reader.h"
#include "Transfer.h"
#include "Writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tivor;
using exchange::Format;
using exchange::Record;
using test::DictionaryFile;
using test::OtherConnection;

// Lets Format travel through QVariant, which the test tables need for addColumn and QFETCH.
Q_DECLARE_METATYPE(Format)

namespace {

// Builds the file's bytes in memory, with no dictionary or disk involved. For CSV they include the
// heading row, so a reader that does not drop headings sees one row more than was added.
QByteArray Written(Format format, const std::vector<Record>& records) {
    exchange::Writer writer(format);
    for (const Record& r : records) writer.Add(r.word, r.meaning);
    return writer.buffer();
}

// Lays records out as word, meaning, word, meaning, so that two records become four strings.
// QCOMPARE can then name the first string that differs, which it could not do for a vector of
// Record.
QStringList Flat(const std::vector<Record>& records) {
    QStringList out;
    for (const Record& r : records)
        out << QString::fromUtf8(r.word) << QString::fromUtf8(r.meaning);
    return out;
}

// A missing file and an empty one both come back as an empty array; where the difference matters,
// the tests ask QFile::exists.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the command-line tool to its end, for at most two minutes, and returns its exit code. A
// crash gives -1, which equals neither the 0 nor the 1 that callers expect. What the tool wrote to
// standard error is handed over only when asked for.
int MakeDb(const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tivor-makedb", args);
    p.waitForFinished(120000);
    if (output) *output = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every row's (Istilah, IstilahDesc) in Id order.
QStringList Stored(const QString& path) {
    // Words and meanings come from two queries and are paired by position, which holds because
    // both lists run in the same order. Callers step through the result two strings at a time.
    OtherConnection other(path);
    const QStringList words = other.words();
    const QStringList meanings = other.meanings();
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) out << words[i] << meanings[i];
    return out;
}

}  // namespace

// Tests the text formats in layers: Writer and ReadRecords on bytes in memory, then ExportTo and
// Import on a dictionary, then the tool as a separate process. Results are checked against
// something outside the code under test where possible, such as literal bytes, Python, a reference
// search or a second connection. The tests share no files, but the lock wait and the pass size are
// settings of the whole process, so a test that changes one must put it right before it ends.
class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    // The locking test holds the lock on the same thread that then waits for it, so the wait can
    // never succeed and only costs time. Keep it short.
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
    void roundTripOfAHundredThousandWords_data();
    void roundTripOfAHundredThousandWords();
    void commandLine();
};

void ExchangeTest::awkwardFieldsBothWays_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("plain") << "apel"
                           << "apple";
    // The meaning begins and ends with a quote, so it looks like a quoted field already; the inner
    // quotes must still come back one for one.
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
    // Tab-separated files use backslash escapes, so a literal backslash followed by t must not
    // come back as a tab.
    QTest::newRow("backslashes") << "C:\\dir\\n"
                                 << "\\t is not a tab \\\\";
    // Trimming belongs to listing and searching; the files carry the blanks as they are.
    QTest::newRow("surrounding blanks") << "  spaced  "
                                        << " x ";
    QTest::newRow("non-ASCII") << "Côte d'Ivoire"
                               << "Pantai Gading 日本 😀 עברית";
    // The text must come back unchanged, with no mark put in front of the equals sign.
    QTest::newRow("formula-like") << "=1+2"
                                  << "@SUM(A1) -3 +4";
    // Only a heading at the top of a file is dropped. This record comes second, so it must be kept
    // as a word.
    QTest::newRow("looks like a header") << "Word"
                                         << "Meaning of word";
}

void ExchangeTest::awkwardFieldsBothWays() {
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    // The plain neighbours show whether an awkward field swallowed the start of the next record or
    // lost the end of the previous one.
    const std::vector<Record> records = {
        {"first", "one"}, {word.toUtf8(), meaning.toUtf8()}, {"last", "end"}};
    for (Format format : {Format::Csv, Format::Tsv}) {
        const exchange::ReadResult back = exchange::ReadRecords(Written(format, records), format);
        QVERIFY2(back.ok(), qPrintable(back.message()));
        QCOMPARE(Flat(back.records), Flat(records));
        QCOMPARE(back.skipped, std::size_t(0));
    }
}

void ExchangeTest::readsWhatOtherProgramsWrite_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");  // word, meaning, word, meaning…
    QTest::addColumn<int>("skipped");
    const QStringList two = {"apel", "apple", "bulan", "moon"};
    QTest::newRow("BOM, header, CRLF")
        << Format::Csv << QByteArray("\xEF\xBB\xBFWord,Meaning\r\napel,apple\r\nbulan,moon\r\n")
        << two << 0;
    QTest::newRow("no BOM, LF, no last newline")
        << Format::Csv << QByteArray("word,meaning\napel,apple\nbulan,moon") << two << 0;
    QTest::newRow("no header") << Format::Csv << QByteArray("apel,apple\nbulan,moon\n") << two << 0;
    // The separator is worked out from the content, since the format given is still Csv, and the
    // heading is known in Indonesian too.
    QTest::newRow("semicolons, Indonesian header")
        << Format::Csv << QByteArray("KATA;ARTINYA\napel;apple\nbulan;moon\n") << two << 0;
    QTest::newRow("tabs in a .csv")
        << Format::Csv << QByteArray("apel\tapple\nbulan\tmoon\n") << two << 0;
    // Both separators occur here. Splitting at the comma would give the word "apel;apple", so the
    // semicolon has to win.
    QTest::newRow("commas inside semicolon fields")
        << Format::Csv << QByteArray("apel;apple, fruit\n") << QStringList({"apel", "apple, fruit"})
        << 0;
    QTest::newRow("a word column only") << Format::Csv << QByteArray("Word\napel\nbulan\n")
                                        << QStringList({"apel", "", "bulan", ""}) << 0;
    // Two rows have a meaning but an empty or blank word, and these are the 2 skipped. The blank
    // line between the good rows is not counted.
    QTest::newRow("rows without a word")
        << Format::Csv << QByteArray("apel,apple\n,orphan meaning\n  ,x\n\nbulan,moon\n") << two
        << 2;
    QTest::newRow("extra columns ignored")
        << Format::Csv << QByteArray("apel,apple,noun,fruit\nbulan,moon,,\n") << two << 0;
    QTest::newRow("quoted line break") << Format::Csv << QByteArray("apel,\"apple\r\nfruit\"\r\n")
                                       << QStringList({"apel", "apple\r\nfruit"}) << 0;
    // The leading # lines are settings and not words. The backslash and n in the meaning become a
    // line break, and the third column of the second row is ignored.
    QTest::newRow("flashcard TSV")
        << Format::Tsv
        << QByteArray(
               "#separator:tab\n#html:false\n#columns:Word\tMeaning\napel\tapple\\nfruit\n"
               "bulan\tmoon\ttag1 tag2\n")
        << QStringList({"apel", "apple\nfruit", "bulan", "moon"}) << 0;
    // Once the heading has passed, a # begins an ordinary word. In the last row the file holds
    // C:\\x, read as C:\x, and a meaning of \tin\\, read as a tab, "in" and one backslash.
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
    QVERIFY2(read.ok(), qPrintable(read.message()));
    QCOMPARE(Flat(read.records), expected);
    QCOMPARE(read.skipped, std::size_t(skipped));
}

void ExchangeTest::malformedFilesNameTheirLine_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("unclosed quote")
        << Format::Csv << QByteArray("apel,apple\nbulan,\"moon\nand more\n")
        << "line 2: a quoted field is not closed";
    QTest::newRow("text after a closing quote")
        << Format::Csv << QByteArray("apel,apple\n\"bu\"lan,moon\n")
        << "line 2: text after a closing quote";
    // The bytes FF and FE occur nowhere in UTF-8. Two good lines come first, so the count must
    // have reached 3.
    QTest::newRow("invalid UTF-8")
        << Format::Csv << QByteArray("apel,apple\nbulan,moon\ncinta,\xff\xfe love\n")
        << "line 3: the text is not UTF-8";
    // E9 is é in Latin-1, but in UTF-8 it opens a three-byte character, and the tab after it
    // cannot continue one.
    QTest::newRow("Latin-1 TSV") << Format::Tsv << QByteArray("caf\xe9\tkedai kopi\n")
                                 << "line 1: the text is not UTF-8";
}

void ExchangeTest::malformedFilesNameTheirLine() {
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const exchange::ReadResult read = exchange::ReadRecords(bytes, format);
    QVERIFY(!read.ok());
    QCOMPARE(read.message(), message);
    // And nothing of it reaches a dictionary.
    DictionaryFile file({{"apel", "apple"}});
    QTemporaryDir dir;
    // ReadImport is given only a path, so the suffix has to fit the format of the row.
    const QString path = dir.filePath(format == Format::Csv ? "bad.csv" : "bad.tsv");
    test::WriteFile(path, bytes);
    const exchange::ImportPlan plan = exchange::ReadImport(path);
    // The end is compared because the plan's error may put the file's name before the line number.
    QVERIFY(plan.error.endsWith(message));
    // The good lines before the faulty one are dropped as well; a plan with an error holds no
    // entries to import.
    QVERIFY(plan.entries.empty());
}

#ifndef Q_OS_WIN
// Python's csv module reads what we write, field for field.
void ExchangeTest::csvMatchesAnIndependentReader() {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) QSKIP("python3 is not installed");
    const std::vector<Record> records = {{"say \"hi\"", "a, b\r\nc"}, {"  spaced ", ""},
                                         {"Côte d'Ivoire", "日本 😀"}, {"=1+2", "x\ny"},
                                         {"semi;colon", "tab\there"}, {"last", "\"\""}};
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    test::WriteFile(path, Written(Format::Csv, records));
    QProcess p;
    // newline='' stops Python from changing the line breaks inside fields, and utf-8-sig takes off
    // the byte order mark, which would otherwise stick to the first heading.
    p.start(python, {"-c",
                     "import csv, json, sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                     "    print(json.dumps(list(csv.reader(f))))\n",
                     path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // One row more than the records, for the heading.
    QCOMPARE(rows.size(), qsizetype(records.size() + 1));
    QCOMPARE(rows[0].toArray(), QJsonArray({"Word", "Meaning"}));
    for (std::size_t i = 0; i < records.size(); ++i)
        QCOMPARE(rows[qsizetype(i + 1)].toArray(),
                 QJsonArray(
                     {QString::fromUtf8(records[i].word), QString::fromUtf8(records[i].meaning)}));
}
#endif

void ExchangeTest::exportsEveryWordInListingOrder() {
    DictionaryFile file(
        {{"cinta", "love"}, {" Apel ", " apple\n"}, {"bulan", "moon"}, {"Éclair", "kue"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.path(), &e);
    QVERIFY(dict);
    store::Listing narrowed;
    QVERIFY(!dict->Search("bul", &narrowed));  // what the window lists does not matter
    QTemporaryDir dir;
    // An empty function in place of the progress callback means that nobody can cancel.
    const exchange::Outcome out = exchange::ExportTo(*dict, dir.filePath("all.csv"), {});
    QVERIFY2(out.ok(), qPrintable(out.error));
    QCOMPARE(out.count, std::size_t(4));
    // " Apel " comes first although it starts with a blank, so the order follows the trimmed word
    // while the file gets the stored text. Its two fields are quoted for their outer blanks and
    // the line break; the plain ones stay bare.
    QCOMPARE(FileBytes(dir.filePath("all.csv")),
             QByteArray("\xEF\xBB\xBFWord,Meaning\r\n\" Apel \",\" apple\n\"\r\nbulan,moon\r\n"
                        "cinta,love\r\nÉclair,kue\r\n"));
    // Cancelled: no file at all, not half of one.
    std::vector<test::Word> many;
    for (int i = 0; i < 5000; ++i) many.push_back({QString("k%1").arg(i), "m"});
    DictionaryFile big(many);
    auto bigDict = store::Dictionary::OpenDictionary(big.path(), &e);
    // The callback refuses the first time it is asked, which must be enough to stop the export.
    const exchange::Outcome stopped = exchange::ExportTo(
        *bigDict, dir.filePath("none.tsv"), [](std::size_t, std::size_t) { return false; });
    QVERIFY(stopped.cancelled);
    QVERIFY(!QFile::exists(dir.filePath("none.tsv")));
    // Also catches a partial file left behind under another name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"all.csv"}));
}

// A dictionary larger than one pass's memory goes out in the same order, in several passes,
// also after writes from both sides.
void ExchangeTest::exportInManyPasses() {
    std::vector<test::Word> words;
    const QStringList pieces = {"a", "É", "é", "ß", " ", "kata", "Ω", "z", "日本", "'"};
    // The last two digits of i choose the pieces and i % 97 the number: 123 gives "ß", "é" and 26,
    // so "ßé26". Neighbours in the table thus lie far apart in the listing, and a pass cannot
    // simply follow the Ids.
    for (int i = 0; i < 3000; ++i)
        words.push_back({pieces[i % 10] + pieces[(i / 10) % 10] + QString::number(i % 97),
                         QString("arti %1").arg(i)});
    DictionaryFile file(words);
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.path(), &e);
    store::Entry seventeen;
    // Delete takes the entry as it was read, so it has to be fetched first. One word deleted here
    // and one inserted by the other connection bring the total back to 3000.
    QVERIFY(!dict->ReadEntry(17, &seventeen));
    QVERIFY(!dict->Delete(seventeen));
    OtherConnection(file.path()).insert("Zebra", "theirs");
    QTemporaryDir dir;
    const exchange::Outcome one = exchange::ExportTo(*dict, dir.filePath("one.tsv"), {});
    // 4096 bytes hold only a small part of 3000 words, which forces several passes; the export
    // before it used the larger size and serves as the model.
    store::SetPassBytes(4096);
    const exchange::Outcome many = exchange::ExportTo(*dict, dir.filePath("many.tsv"), {});
    // Set back to 96 MiB before the checks, because a failing one returns at once and would leave
    // the tiny size to the tests that follow.
    store::SetPassBytes(qint64{96} << 20);
    QVERIFY(one.ok() && many.ok());
    QCOMPARE(many.count, std::size_t(3000));
    QCOMPARE(FileBytes(dir.filePath("many.tsv")), FileBytes(dir.filePath("one.tsv")));
    // In listing order: the reference search's order.
    QStringList expected;
    for (const auto& [id, listed] : test::ReferenceSearch(file.path(), QString()))
        expected << listed;
    const exchange::ReadResult back =
        exchange::ReadRecords(FileBytes(dir.filePath("many.tsv")), Format::Tsv);
    QStringList got;
    // The reference lists trimmed words, but the file holds them as stored, so each is trimmed
    // before the comparison.
    for (const Record& r : back.records) got << test::ReferenceTrim(QString::fromUtf8(r.word));
    QCOMPARE(got, expected);
}

void ExchangeTest::importIsAllOrNothing() {
    DictionaryFile file({{"apel", "apple"}});
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(file.path(), &e);
    QVERIFY(dict);
    exchange::ImportPlan plan;
    for (int i = 0; i < 5000; ++i)
        plan.entries.push_back({QByteArray("kata") + QByteArray::number(i), "arti"});
    // Differs from the stored "apel" only by its blanks, and must count as existing all the same.
    // It goes last, so that it gets the highest Id.
    plan.entries.push_back({" apel ", "again"});
    std::size_t existing = 0;
    QVERIFY(!dict->CountExisting(plan.entries, &existing));
    QCOMPARE(existing, std::size_t(1));
    // Cancelled halfway: nothing added.
    exchange::Outcome out =
        exchange::Import(*dict, plan, [](std::size_t done, std::size_t) { return done < 2000; });
    QVERIFY(out.cancelled);
    QCOMPARE(OtherConnection(file.path()).count(), 1);
    // Refused by another program's lock: nothing added, the database's words given.
    OtherConnection holder(file.path());
    // Keeps every other connection from writing until the COMMIT below. Error 5 is SQLite's busy
    // code.
    holder.exec("BEGIN EXCLUSIVE");
    out = exchange::Import(*dict, plan, {});
    QVERIFY(out.error.startsWith("Error 5: database is locked"));
    holder.exec("COMMIT");
    QCOMPARE(OtherConnection(file.path()).count(), 1);
    // Through: every word a new entry, listed at the next search.
    out = exchange::Import(*dict, plan, {});
    QVERIFY2(out.ok(), qPrintable(out.error));
    // 5001 entries are added to the one already there, which makes 5002. The second "apel" is
    // neither merged nor left out.
    QCOMPARE(out.count, plan.entries.size());
    QCOMPARE(OtherConnection(file.path()).count(), 5002);
    store::Listing listing;
    QVERIFY(!dict->Search("apel", &listing));
    QCOMPARE(listing.size(), std::size_t(2));
    // The new "apel" is listed after the old one, and its Id lies above those of the 5000 words
    // imported before it.
    QVERIFY(listing.idAt(1) > 5000);
}

void ExchangeTest::roundTripOfAHundredThousandWords_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "words.csv";
    QTest::newRow("TSV") << "words.tsv";
}

void ExchangeTest::roundTripOfAHundredThousandWords() {
    QFETCH(QString, name);
    DictionaryFile file;
    // One statement fills the table, much faster than 100,000 inserts. The word follows i % 5 and
    // the meaning i % 4, so kinds of word meet different kinds of meaning: 5 gives kata "5" with
    // an empty meaning, and 6 gives "kāta, 6" with a tab and two backslashes.
    OtherConnection(file.path())
        .exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO EngToMalay(Istilah, IstilahDesc) SELECT "
            "CASE i % 5 WHEN 0 THEN 'kata \"' || i || '\"' WHEN 1 THEN 'kāta, ' || i "
            "WHEN 2 THEN ' spasi ' || i ELSE 'k' || i END, "
            "CASE i % 4 WHEN 0 THEN 'baris' || char(13, 10) || 'dua' WHEN 1 THEN '' "
            "WHEN 2 THEN 'tab' || char(9) || '\\\\' ELSE 'arti ' || i END FROM n");
    QTemporaryDir dir;
    const QString text = dir.filePath(name);
    const QString copy = dir.filePath("copy.mdb");
    QCOMPARE(MakeDb({"--to-csv", file.path(), text}), 0);
    QCOMPARE(MakeDb({"--from-csv", text, copy}), 0);
    // The same entries in listing order, and the same bytes when written out again.
    const QString again = dir.filePath("again-" + name);
    QCOMPARE(MakeDb({"--to-csv", copy, again}), 0);
    // Equal bytes show that both the text and the listing order survived the way through the copy.
    QCOMPARE(FileBytes(again), FileBytes(text));
    QStringList original = Stored(file.path()), copied = Stored(copy);
    QCOMPARE(copied.size(), original.size());
    std::vector<std::pair<QString, QString>> a, b;
    for (qsizetype i = 0; i < original.size(); i += 2) {
        a.push_back({original[i], original[i + 1]});
        b.push_back({copied[i], copied[i + 1]});
    }
    // The copy was filled in listing order, so its Ids differ from the original's. Sorting both
    // sides leaves only the contents to compare.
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
    // The first line of the file is good, yet no database may be created for it.
    QVERIFY(!QFile::exists(dir.filePath("new.mdb")));
    DictionaryFile file({{"apel", "apple"}});
    test::WriteFile(dir.filePath("out.csv"), "mine");
    // The target exists, so the tool must refuse with 1 and leave the file's contents alone.
    QCOMPARE(MakeDb({"--to-csv", file.path(), dir.filePath("out.csv")}), 1);
    QCOMPARE(FileBytes(dir.filePath("out.csv")), QByteArray("mine"));  // never overwritten
}

// A QCoreApplication is enough, so no display is needed; applicationDirPath, which finds the tool,
// depends on it.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
