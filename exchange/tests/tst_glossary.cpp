// SPDX-License-Identifier: MIT
// Glossaries in the formats other programs use: TBX, which translation tools exchange, and
// StarDict, which offline dictionary programs read. What Tivor writes comes back byte for
// byte; what other tools write is read as they mean it; what is damaged or hostile is refused.
#include "Dictd.h"
#include "Gunzip.h"
#include "StarDict.h"
#include "Tbx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <algorithm>
#include <functional>

using namespace tivor;
using exchange::Record;

namespace {

using Records = std::vector<Record>;

// Awkward entries, as a dictionary may hold them.
Records AwkwardEntries() {
    // Eleven entries: the StarDict test looks for wordcount=11, so adding one here means changing
    // it there. The TBX test compares them by position, and the two "kata" entries show that a
    // repeated headword stays two records. The byte-order mark stands in a literal of its own
    // because the "b" after it would otherwise be read as another hex digit of \xBF.
    return {
        {"a < b & c > d", "\"quoted\" and 'single' <b>bold</b> &amp; ]]> end"},
        {"line breaks", "CR LF\r\nLF\nlone CR\rend"},
        {"  spaces around  ", "  kept  "},
        {"tab\tinside", "\ttab first"},
        {"emoji \xF0\x9F\x98\x80", "\xE2\x80\xA8 line separator, \xC2\x85 next line"},
        {"empty meaning", ""},
        {"kata", "arti; arti lain"},
        {"kata", "the same word again"},
        {"Caf\xC3\xA9", "\xE5\x92\x96\xE5\x95\xA1"},
        {"\xEF\xBB\xBF"
         "byte-order mark first",
         "\xEF\xBB\xBF"
         "kept"},
        {QByteArray(300, 'w'), "a headword past the 255 bytes StarDict asks for"},
    };
}

// Compares without regard to order, since a StarDict index is sorted and its records need not come
// back in the order given. Both lists are taken by value, so sorting them leaves the caller's as
// they were.
bool SameRecords(Records a, Records b) {
    auto less = [](const Record& x, const Record& y) {
        // Ordering by meaning after word puts the two "kata" entries in the same places in both
        // lists; by word alone they could pair up crosswise and seem different.
        return std::tie(x.word, x.meaning) < std::tie(y.word, y.meaning);
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    // The sizes are compared first because std::equal is given no end for b: a shorter b would be
    // read past its end.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return x.word == y.word && x.meaning == y.meaning;
           });
}

// Without languages given, the writer's defaults apply, which the round trip expects to be en and
// id. A refused entry is only warned of here; the caller notices it by the record count.
QByteArray Tbx(const Records& records, exchange::TbxLanguages languages = {}) {
    exchange::TbxWriter writer(languages);
    for (const Record& r : records)
        if (!writer.Add(r.word, r.meaning)) qWarning("%s", qPrintable(writer.Error()));
    writer.Finish();
    return writer.Buffer();
}

// WriteOnly empties an existing file first, so a shortened index or text file replaces the longer
// one entirely. A failure ends the whole test program, so callers have nothing to check.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a caller that must
// tell them apart has to check for itself.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Packs everything in one call to deflate. The result is ordinary gzip, without the table of
// chunks that dictzip adds to its header for random access.
QByteArray Gzip(const QByteArray& bytes) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib ones.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the packed bytes can take with these settings, so it is
    // asked after deflateInit2. With that much room a single deflate with Z_FINISH can complete,
    // and no loop over output buffers is needed.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))) + 64, '\0');
    // zlib declares next_in without const by default, hence the cast; deflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from its worst-case size to what was really written; the zeros left over
    // would otherwise follow the gzip trailer.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

// Qt Test finds the tests through these private slots and runs them in this order. A slot whose
// name ends in _data fills the table for the slot of the same name, which then runs once for each
// row, so the two names must stay matched.
class GlossaryTest : public QObject {
    Q_OBJECT
private slots:
    void tbxGivesBackWhatItWrote();
    void tbxRefusesWhatXmlCannotCarry_data();
    void tbxRefusesWhatXmlCannotCarry();
    void tbxReadsOtherToolsShapes_data();
    void tbxReadsOtherToolsShapes();
    void tbxAsksWhichTwoOfMoreLanguages();
    void tbxReadsLargeFilesWhole_data();
    void tbxReadsLargeFilesWhole();
    void tbxRefusesHostileXml_data();
    void tbxRefusesHostileXml();
    void starDictGivesBackWhatItWrote_data();
    void starDictGivesBackWhatItWrote();
    void starDictRefusesWhatItCannotKeep();
    void starDictOverAnOlderOneIsNeverAMix();
    void starDictRefusesDamage_data();
    void starDictRefusesDamage();
    void freeDictHeadwordsComeOverExactly_data();
    void freeDictHeadwordsComeOverExactly();
};

// Writes the awkward entries to memory and reads them back, checking both the raw file and the
// records. Order counts here, unlike in the StarDict round trip.
void GlossaryTest::tbxGivesBackWhatItWrote() {
    const Records entries = AwkwardEntries();
    const QByteArray file = Tbx(entries);
    QVERIFY(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(file.contains("<!DOCTYPE martif"));
    // An XML parser turns a raw CR LF into LF alone, so the CR has to be written as a character
    // reference to survive. The LF after it can stay as it is.
    QVERIFY2(file.contains("CR LF&#13;\nLF"), file.constData());
    const exchange::TbxRead read = exchange::ReadTbx(file);
    QVERIFY2(read.result.Ok(), qPrintable(read.result.Message()));
    QCOMPARE(read.taken.word, QString("en"));
    QCOMPARE(read.taken.meaning, QString("id"));
    QCOMPARE(read.leftOut, QStringList());
    // This check returns on a mismatch, which keeps the indexing in the loop below within both
    // lists.
    QCOMPARE(read.result.records.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(read.result.records[i].word, entries[i].word);
        QCOMPARE(read.result.records[i].meaning, entries[i].meaning);
    }
}

void GlossaryTest::tbxRefusesWhatXmlCannotCarry_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("meaning");
    QTest::addColumn<QString>("why");
    // XML 1.0 has no way to hold U+0007, not even as a character reference, so escaping cannot
    // help and the entry has to be refused.
    QTest::newRow("a control character") << QByteArray("bel") << QByteArray("ring\x07") << "U+0007";
    // The length 4 is given because the constructor would otherwise stop at the NUL and leave the
    // harmless word "nu".
    QTest::newRow("a NUL in the word") << QByteArray("nu\0l", 4) << QByteArray("m") << "U+0000";
    // These three bytes are well-formed UTF-8, yet XML leaves U+FFFF out of its characters: a
    // check of the encoding alone would let them through.
    QTest::newRow("U+FFFF") << QByteArray("nonchar") << QByteArray("\xEF\xBF\xBF") << "U+FFFF";
    // The byte E9 is "é" in Latin-1, but in UTF-8 it starts a sequence of three bytes, and here
    // nothing follows it.
    QTest::newRow("not UTF-8") << QByteArray("latin") << QByteArray("caf\xE9") << "not UTF-8";
}

void GlossaryTest::tbxRefusesWhatXmlCannotCarry() {
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, meaning);
    QFETCH(QString, why);
    exchange::TbxWriter writer({});
    // A good entry goes in first, so that the file read back at the end must hold exactly this one
    // and show no trace of the refused one.
    QVERIFY(writer.Add("before", "fine"));
    QVERIFY(!writer.Add(word, meaning));
    QVERIFY2(writer.Error().contains(why), qPrintable(writer.Error()));
    // The message must also name the entry it refuses. Two bytes are enough to look for, and they
    // stop short of the NUL in the second row's word.
    QVERIFY2(writer.Error().contains(QString::fromUtf8(word.left(2))), qPrintable(writer.Error()));
    writer.Finish();
    // Nothing of the refused entry was written: the file stays whole.
    const exchange::TbxRead read = exchange::ReadTbx(writer.Buffer());
    QVERIFY2(read.result.Ok(), qPrintable(read.result.Message()));
    QCOMPARE(read.result.records.size(), std::size_t(1));
}

void GlossaryTest::tbxReadsOtherToolsShapes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<QList<QByteArray>>("meanings");
    QTest::addColumn<QStringList>("leftOut");
    // Each English term becomes a record of its own, and both carry the same meaning: the
    // Indonesian terms joined by "; ", then the definition and the note, each on its own line. The
    // definition stands on the English side and is still kept. What has no place in a record is
    // counted by element and type.
    QTest::newRow("TBX 2, a term group, two terms each, a definition, a note, a part of speech")
        << QByteArray(R"(<?xml version="1.0"?>
<martif type="TBX-Basic" xml:lang="en-US"><martifHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader>
<text><body>
<termEntry id="c1">
  <descrip type="subjectField">Computing</descrip>
  <langSet xml:lang="en-US">
    <descripGrp><descrip type="definition">A device that computes.</descrip></descripGrp>
    <ntig><termGrp><term>computer</term><termNote type="partOfSpeech">noun</termNote></termGrp></ntig>
    <tig><term>PC</term></tig>
  </langSet>
  <langSet xml:lang="id-ID">
    <tig><term>komputer</term></tig>
    <tig><term>pengolah data</term></tig>
    <note>Dipakai sejak 1980-an.</note>
  </langSet>
</termEntry>
</body></text></martif>)")
        << QList<QByteArray>{"computer", "PC"}
        << QList<QByteArray>{
               "komputer; pengolah data\nA device that computes.\nDipakai sejak 1980-an.",
               "komputer; pengolah data\nA device that computes.\nDipakai sejak 1980-an."}
        << QStringList{"1 descrip (subjectField)", "1 termNote (partOfSpeech)"};
    // English comes first in both entries, so going by position would make "moon" the word; the
    // root's xml:lang="id" makes it "bulan" instead. The second entry has no Indonesian term, so
    // it gives no record and is counted in leftOut.
    QTest::newRow("TBX 3, its namespace, the document's language taken as the word's")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-model href="TBXcoreStructV03.rng"?>
<tbx type="TBX-Basic" style="dca" xml:lang="id" xmlns="urn:iso:std:iso:30042:ed-2">
<tbxHeader><fileDesc><sourceDesc><p>y</p></sourceDesc></fileDesc></tbxHeader>
<text><body>
<conceptEntry id="1">
  <langSec xml:lang="en"><termSec><term>moon</term></termSec></langSec>
  <langSec xml:lang="id"><termSec><term>bulan</term><termNote type="termType">fullForm</termNote></termSec></langSec>
</conceptEntry>
<conceptEntry id="2">
  <langSec xml:lang="en"><termSec><term>sun</term></termSec></langSec>
</conceptEntry>
</body></text></tbx>)")
        << QList<QByteArray>{"bulan"} << QList<QByteArray>{"moon"}
        << QStringList{"1 entry without a term in id", "1 termNote (termType)"};
    // The text inside the hi element is kept and joined to what follows, with the space between
    // them. The CDATA gives a literal "<rock>", and leftOut stays empty because no text was lost.
    QTest::newRow("markup inside a term, an entity, CDATA")
        << QByteArray(R"(<martif type="TBX" xml:lang="en"><text><body>
<termEntry><langSet xml:lang="en"><tig><term>rock &amp; roll</term></tig></langSet>
<langSet xml:lang="id"><tig><term><hi type="bold">musik</hi> <![CDATA[<rock>]]></term></tig></langSet></termEntry>
</body></text></martif>)")
        << QList<QByteArray>{"rock & roll"} << QList<QByteArray>{"musik <rock>"} << QStringList{};
}

void GlossaryTest::tbxReadsOtherToolsShapes() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, words);
    QFETCH(QList<QByteArray>, meanings);
    QFETCH(QStringList, leftOut);
    const exchange::TbxRead read = exchange::ReadTbx(file);
    QVERIFY2(read.result.Ok(), qPrintable(read.result.Message()));
    // The records are split into two lists in the shape of the table's columns. Their order is
    // compared too, so "computer" must come before "PC".
    QList<QByteArray> gotWords, gotMeanings;
    for (const Record& r : read.result.records) {
        gotWords << r.word;
        gotMeanings << r.meaning;
    }
    QCOMPARE(gotWords, words);
    QCOMPARE(gotMeanings, meanings);
    QCOMPARE(read.leftOut, leftOut);
}

// A record has room for one word and one meaning, so three languages need a choice. The first read
// only reports them; the second is given the pair and takes the terms.
void GlossaryTest::tbxAsksWhichTwoOfMoreLanguages() {
    const QByteArray file = R"(<martif type="TBX" xml:lang="en"><text><body><termEntry>
<langSet xml:lang="en"><tig><term>water</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Wasser</term></tig></langSet>
<langSet xml:lang="id"><tig><term>air</term></tig></langSet>
</termEntry></body></text></martif>)";
    exchange::TbxRead read = exchange::ReadTbx(file);
    // The file's own language is en, but that does not settle which of the other two is the
    // meaning. Until the caller chooses, the languages are listed in the order met and no records
    // are given.
    QVERIFY(read.mustChoose);
    QCOMPARE(read.languages, QStringList({"en", "de", "id"}));
    QVERIFY(read.result.records.empty());
    // The capitals are deliberate: "DE" has to match the file's "de". The first of the pair gives
    // the word and the second the meaning, so "Wasser" gets "air".
    const exchange::TbxLanguages pair{"DE", "id"};
    read = exchange::ReadTbx(file, &pair);
    QVERIFY2(read.result.Ok(), qPrintable(read.result.Message()));
    QCOMPARE(read.result.records.size(), std::size_t(1));
    QCOMPARE(read.result.records[0].word, QByteArray("Wasser"));
    QCOMPARE(read.result.records[0].meaning, QByteArray("air"));
    // The language outside the chosen pair is not dropped silently: its one term is counted.
    QCOMPARE(read.leftOut, QStringList({"1 term in en"}));
}

// Files large enough to be read in stretches on all cores give what one read would: every
// entry in order, the languages in the order first met, and the verdict on what is wrong
// wherever in the file it lies, also where a stretch's cut falls inside CDATA.
void GlossaryTest::tbxReadsLargeFilesWhole_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("lastMeaning");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("languages");
    // The number in the word lets the test tell which entry is lost or out of place. The meaning
    // is put in as raw XML, so a row can pass an entity or CDATA through it.
    auto entry = [](int i, const char* meaning, const char* language = "id") {
        return QByteArray("<termEntry><langSet xml:lang=\"en\"><tig><term>word ") +
               QByteArray::number(i) + "</term></tig></langSet><langSet xml:lang=\"" + language +
               "\"><tig><term>" + meaning + "</term></tig></langSet></termEntry>\n";
    };
    const int n = 120000;  // about 14 MB
    // Builds a whole document around n entries, asking body for each by its index, so that a row
    // can make a single entry near the end differ from the rest.
    auto file = [&](const std::function<QByteArray(int)>& body) {
        QByteArray f =
            "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n";
        for (int i = 0; i < n; ++i) f += body(i);
        return f + "</body></text></martif>\n";
    };
    QTest::newRow("plain") << file([&](int i) { return entry(i, "arti &amp; makna"); }) << n
                           << QByteArray("arti & makna") << QString() << QStringList{"en", "id"};
    // Every entry holds a false "</termEntry>" inside its CDATA. A reader that cut the file at the
    // first such text it found would split an entry in two; the meaning must come back with the
    // tag as plain text.
    QTest::newRow("every meaning's CDATA holds the end tag")
        << file([&](int i) { return entry(i, "<![CDATA[x</termEntry>y]]>"); }) << n
        << QByteArray("x</termEntry>y") << QString() << QStringList{"en", "id"};
    // Only entry 119999, the last, has a German term. The languages must therefore be gathered
    // from the whole file before any record is given out: the result is no records and a list of
    // three.
    QTest::newRow("a language met only at the end")
        << file([&](int i) { return entry(i, "m", i == n - 1 ? "de" : "id"); }) << 0 << QByteArray()
        << QString("3 languages") << QStringList{"en", "id", "de"};
    // The undeclared entity is in entry 119998, the last but one. The 119998 good entries before
    // it must not come back as a partial result, so the expected count is 0.
    QTest::newRow("an entity nobody declared, near the end")
        << file([&](int i) { return entry(i, i == n - 2 ? "&oops;" : "m"); }) << 0 << QByteArray()
        << QString("oops") << QStringList{};
}

void GlossaryTest::tbxReadsLargeFilesWhole() {
    QFETCH(QByteArray, file);
    QFETCH(int, entries);
    QFETCH(QByteArray, lastMeaning);
    QFETCH(QString, error);
    QFETCH(QStringList, languages);
    const exchange::TbxRead read = exchange::ReadTbx(file);
    QVERIFY2(read.result.error.contains(error), qPrintable(read.result.error));
    // A row with an empty list makes no claim about the languages, so they are compared only where
    // the row names some.
    if (!languages.isEmpty()) QCOMPARE(read.languages, languages);
    QCOMPARE(int(read.result.records.size()), entries);
    // Rows that expect no records end here, since back() below must not be called on an empty
    // vector.
    if (entries == 0) return;
    QVERIFY(read.result.Ok());
    // The words run from "word 0" to "word 119999", so comparing each with its index shows a lost,
    // doubled or misplaced entry and names the first one.
    for (int i = 0; i < entries; ++i)
        if (read.result.records[std::size_t(i)].word != "word " + QByteArray::number(i))
            QFAIL(
                qPrintable(QString("entry %1 is %2")
                               .arg(i)
                               .arg(QString::fromUtf8(read.result.records[std::size_t(i)].word))));
    QCOMPARE(read.result.records.back().meaning, lastMeaning);
}

void GlossaryTest::tbxRefusesHostileXml_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");
    // The closing tag is included but not the opening one, so each row can put its own
    // declarations and <martif> in front. The term is &a;, which makes every row that uses this
    // entry depend on that entity.
    const QByteArray entry =
        "<text><body><termEntry><langSet xml:lang=\"en\"><tig><term>&a;</term></tig></langSet>"
        "</termEntry></body></text></martif>";
    // Here a is 10 characters, b ten times that and c seven times b, 700 in all, and more levels
    // would multiply it further. The term uses only a, so the refusal must come from the
    // declarations themselves and not from the size reached.
    QTest::newRow("entities that grow without end")
        << "<?xml version=\"1.0\"?><!DOCTYPE martif [<!ENTITY a \"aaaaaaaaaa\">"
           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>"
           "<martif>" +
               entry
        << "declares entities";
    // Expanding this entity would put a local file's contents into a term. It must be refused for
    // being declared, with the same message as the row above.
    QTest::newRow("an entity of the system's files")
        << "<!DOCTYPE martif [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><martif>" + entry
        << "declares entities";
    QTest::newRow("an entity nobody declared") << "<martif>" + entry << "a";
    // The 100000 elements are never closed, so a reader that went on to the end would report an
    // unfinished file. The message expected here is about depth, which means the reader has to
    // stop on the way down.
    QTest::newRow("nesting without end")
        << "<martif><text><body><termEntry>" + QByteArray("<langSet>").repeated(100000)
        << "nested deeper";
    QTest::newRow("not TBX") << QByteArray("<html><body>x</body></html>") << "not a TBX file";
    QTest::newRow("not closed") << QByteArray("<martif><text><body><termEntry>") << "";
    // This file is well formed and has the right root, but a glossary without terms counts as an
    // error and not as an empty success.
    QTest::newRow("no terms") << QByteArray("<martif><text><body/></text></martif>") << "no terms";
}

void GlossaryTest::tbxRefusesHostileXml() {
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    const exchange::TbxRead read = exchange::ReadTbx(file);
    QVERIFY(!read.result.Ok());
    QVERIFY2(read.result.error.contains(why), qPrintable(read.result.error));
    // A refusal gives no records at all, so a caller cannot take in part of a damaged file by
    // mistake.
    QVERIFY(read.result.records.empty());
}

void GlossaryTest::starDictGivesBackWhatItWrote_data() {
    QTest::addColumn<bool>("packed");  // the texts as .dict.dz, as dictionaries ship them
    QTest::newRow(".dict") << false;
    QTest::newRow(".dict.dz") << true;
}

void GlossaryTest::starDictGivesBackWhatItWrote() {
    QFETCH(bool, packed);
    QTemporaryDir dir;
    const QString ifo = dir.filePath("Tivor words.ifo");
    const Records entries = AwkwardEntries();
    QCOMPARE(exchange::WriteStarDict(ifo, entries, "Tivor"), QString());
    const QByteArray idx = FileBytes(dir.filePath("Tivor words.idx"));
    // The .ifo must state the index's real size in bytes. The newline in the search ends the
    // number, so that 12 would not pass for 123.
    QVERIFY(FileBytes(ifo).contains("idxfilesize=" + QByteArray::number(idx.size()) + "\n"));
    QVERIFY(FileBytes(ifo).contains("wordcount=11\n"));
    // Looked up as StarDict readers do: ASCII letters without case, then bytes.
    QVERIFY(idx.indexOf("a < b") < idx.indexOf("Caf") && idx.indexOf("Caf") < idx.indexOf("emoji"));
    // The writer leaves a plain .dict, so the test packs it itself. The plain file has to go
    // afterwards, or the reader could use it and the packed one would go untested.
    if (packed) {
        const QString dict = dir.filePath("Tivor words.dict");
        WriteFile(dict + ".dz", Gzip(FileBytes(dict)));
        QVERIFY(QFile::remove(dict));
    }
    const exchange::StarDictRead read = exchange::ReadStarDict(ifo);
    QVERIFY2(read.result.Ok(), qPrintable(read.result.Message()));
    QCOMPARE(read.name, QString("Tivor"));
    // The index has sorted the entries, so they are compared without order; both "kata" entries
    // must still be there with their own meanings.
    QVERIFY(SameRecords(read.result.records, entries));
}

void GlossaryTest::starDictRefusesWhatItCannotKeep() {
    QTemporaryDir dir;
    const QString ifo = dir.filePath("out.ifo");
    // A StarDict index ends each headword with a NUL, so a word holding one would be cut there and
    // the bytes after it misread as position and length.
    for (const Record& bad : {Record{"", "no word"}, Record{QByteArray("n\0ul", 4), "m"},
                              Record{"nul", QByteArray("a\0b", 3)}}) {
        // The bad entry comes after a good one, and still no .ifo may be left behind: one refused
        // entry refuses the whole export.
        const QString error = exchange::WriteStarDict(ifo, {{"fine", "m"}, bad}, "x");
        QVERIFY2(error.contains("cannot be written as StarDict"), qPrintable(error));
        QVERIFY(!QFile::exists(ifo));
    }
}

// An export over an older one whose index cannot be replaced (here a folder has its name)
// says why, and leaves no dictionary that reads as whole: never the older index beside the
// new texts, which would give wrong meanings.
void GlossaryTest::starDictOverAnOlderOneIsNeverAMix() {
    QTemporaryDir dir;
    const QString ifo = dir.filePath("d.ifo");
    QCOMPARE(exchange::WriteStarDict(ifo, {{"alpha", "a"}, {"beta", "b"}}, "d"), QString());
    QVERIFY(QFile::remove(dir.filePath("d.idx")));
    // The folder holds another folder, so it cannot be removed the way an empty one could, and the
    // new index cannot take its name.
    QVERIFY(QDir(dir.path()).mkpath("d.idx/in the way"));
    // The headwords are the same but the meanings differ in length, so positions from the first
    // export would cut the new texts in the wrong places: "a" had one byte where "apple" has five.
    const QString error = exchange::WriteStarDict(ifo, {{"alpha", "apple"}, {"beta", "bus"}}, "d");
    QVERIFY2(error.contains("d.idx"), qPrintable(error));
    const exchange::StarDictRead read = exchange::ReadStarDict(ifo);
    QVERIFY2(!read.result.Ok(), "a mix of two exports read as whole");
}

void GlossaryTest::starDictRefusesDamage_data() {
    QTest::addColumn<QByteArray>("ifoFrom");  // what of the .ifo is replaced...
    QTest::addColumn<QByteArray>("ifoTo");    // ...by what
    QTest::addColumn<int>("idxCut");          // bytes cut off the index's end
    QTest::addColumn<int>("dictCut");         // bytes cut off the texts' end
    QTest::addColumn<QString>("why");
    QTest::newRow("a word count too high")
        << QByteArray("wordcount=2") << QByteArray("wordcount=3") << 0 << 0 << "not the 3";
    // The 1 goes in front of the number already there, so a size of 27 would become 127. This
    // makes the size wrong without the test knowing the right one.
    QTest::newRow("an index size not its own")
        << QByteArray("idxfilesize=") << QByteArray("idxfilesize=1") << 0 << 0 << "not the";
    // Cutting three bytes damages the last index entry and also makes the index shorter than the
    // .ifo says.
    QTest::newRow("the index cut short") << QByteArray() << QByteArray() << 3 << 0 << "not the";
    // The index is untouched and still matches the .ifo, so the damage shows only when an entry's
    // position and length are held against the size of the texts.
    QTest::newRow("the texts cut short") << QByteArray() << QByteArray() << 0 << 2 << "end before";
    QTest::newRow("not an .ifo") << QByteArray("StarDict's dict ifo file") << QByteArray("hello")
                                 << 0 << 0 << "not a StarDict";
}

// Starts from a whole dictionary of two entries and applies only the damage its row names, so the
// error found can be put down to that one change.
void GlossaryTest::starDictRefusesDamage() {
    QFETCH(QByteArray, ifoFrom);
    QFETCH(QByteArray, ifoTo);
    QFETCH(int, idxCut);
    QFETCH(int, dictCut);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString ifo = dir.filePath("d.ifo");
    QCOMPARE(exchange::WriteStarDict(ifo, {{"apel", "apple"}, {"bulan", "moon"}}, "d"), QString());
    if (!ifoFrom.isEmpty()) WriteFile(ifo, FileBytes(ifo).replace(ifoFrom, ifoTo));
    const QString idx = dir.filePath("d.idx"), dict = dir.filePath("d.dict");
    if (idxCut) WriteFile(idx, FileBytes(idx).chopped(idxCut));
    if (dictCut) WriteFile(dict, FileBytes(dict).chopped(dictCut));
    const exchange::StarDictRead read = exchange::ReadStarDict(ifo);
    QVERIFY(!read.result.Ok());
    QVERIFY2(read.result.error.contains(why), qPrintable(read.result.error));
    QVERIFY(read.result.records.empty());
}

// Debian's FreeDict dictionaries: the one Tivor's own dictionary is made from, and those the
// test command fetches into TIVOR_FREEDICT (packages downloaded, not installed).
void GlossaryTest::freeDictHeadwordsComeOverExactly_data() {
    QTest::addColumn<QString>("index");
    QStringList found;
    const QString own = QStringLiteral("/usr/share/dictd/freedict-eng-ind.index");
    if (QFile::exists(own)) found << own;
    const QString fetched = qEnvironmentVariable("TIVOR_FREEDICT");
    // The English-Indonesian index is passed over among the fetched ones, as it is looked for at
    // its installed path above.
    if (!fetched.isEmpty())
        for (const QString& name : QDir(fetched).entryList({"*.index"}, QDir::Files))
            if (!name.startsWith("freedict-eng-ind")) found << QDir(fetched).filePath(name);
    // These dictionaries depend on the machine, so having none skips the test instead of failing
    // it.
    if (found.isEmpty()) QSKIP("no FreeDict dictionary here");
    for (const QString& index : found)
        QTest::newRow(qPrintable(QFileInfo(index).baseName())) << index;
}

void GlossaryTest::freeDictHeadwordsComeOverExactly() {
    QFETCH(QString, index);
    const exchange::ReadResult dictd = exchange::ReadDictd(index);
    QVERIFY2(dictd.Ok(), qPrintable(dictd.Message()));
    // Every entry but the dictionary's own, none lost.
    std::size_t entries = 0;
    // Counts the entries straight from the index, one to a line, without the reader under test.
    // The empty piece after the last newline and the dictionary's lines about itself do not count.
    for (const QByteArray& line : FileBytes(index).split('\n'))
        if (!line.isEmpty() && !line.startsWith("00database") && !line.startsWith("00-database"))
            ++entries;
    // Entries the reader passed over must show up in skipped: with 100 lines and 97 records it has
    // to say 3.
    QCOMPARE(dictd.records.size() + dictd.skipped, entries);
    if (index.contains("eng-ind")) {
        // Headwords as the entries write them, where the index keeps a folded key.
        QList<QByteArray> words;
        for (const Record& r : dictd.records) words << r.word;
        for (const char* word : {"Adam's apple", "al-Qaeda", "add-on"})
            QVERIFY2(words.contains(word), word);
    }
    // Through StarDict and back: the same headwords, byte for byte, and the same meanings.
    QTemporaryDir dir;
    const QString ifo = dir.filePath("made.ifo");
    QCOMPARE(exchange::WriteStarDict(ifo, dictd.records, "FreeDict"), QString());
    // Packs the texts as in the round trip above, so that real dictionaries also go through the
    // reader's unpacking.
    WriteFile(dir.filePath("made.dict.dz"), Gzip(FileBytes(dir.filePath("made.dict"))));
    QVERIFY(QFile::remove(dir.filePath("made.dict")));
    const exchange::StarDictRead stardict = exchange::ReadStarDict(ifo);
    QVERIFY2(stardict.result.Ok(), qPrintable(stardict.result.Message()));
    QVERIFY(SameRecords(stardict.result.records, dictd.records));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is there
// because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(GlossaryTest)
#include "tst_glossary.moc"
