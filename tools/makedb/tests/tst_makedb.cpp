// SPDX-License-Identifier: MIT
// tivor-makedb: a dictd dictionary in, a Tivor dictionary out; nothing ever overwritten.
#include "Dictionary.h"
#include "Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include <memory>

using namespace tivor;

namespace {

// dictd's base-64 numbers, most significant digit first.
QByteArray Base64Number(qint64 n) {
    // A digit's place in this string is its value, so the order of the characters matters: A is 0,
    // a is 26, / is 63.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    // The loop body runs before the test so that 0 still gives a digit, "A"; the first entry's
    // offset is 0. Digits come out lowest first and are put in front: 75 gives L (11), then B (1),
    // so "BL", which reads back as 1 * 64 + 11.
    do {
        out.prepend(digits[n % 64]);
        n /= 64;
    } while (n > 0);
    return out;
}

// Writes name.dict and name.index holding these (headword, entry text) pairs.
QString WriteDictd(const QString& folder, const QList<QPair<QByteArray, QByteArray>>& entries) {
    QByteArray dict, index;
    for (const auto& [headword, text] : entries) {
        // The offset is the size of dict before this text is added, so the index line has to be
        // made first. Both numbers count UTF-8 bytes, not characters. A first text of 39 bytes
        // gets offset "A" and length "n", and the next entry's offset is then "n".
        index +=
            headword + '\t' + Base64Number(dict.size()) + '\t' + Base64Number(text.size()) + '\n';
        dict += text;
    }
    const QString base = folder + "/test";
    // Both files are flushed and closed when these go out of scope at the return, so the program
    // started afterwards finds them complete.
    QFile d(base + ".dict"), i(base + ".index");
    d.open(QIODevice::WriteOnly);
    d.write(dict);
    i.open(QIODevice::WriteOnly);
    i.write(index);
    return base + ".dict";
}

// Runs the program that lies beside this test and waits for it to end. A crash gives -1, which no
// test here expects, so it cannot pass for a refusal with code 1. What the program wrote to stderr
// replaces the former content of said.
int MakeDb(const QStringList& args, QString* said = nullptr) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tivor-makedb", args);
    p.waitForFinished();
    if (said) *said = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Compares whole files by content, so a rewrite that kept the words but changed other bytes would
// show too.
QByteArray Hash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// supplies the rows for the test of the same name. The tests share no state: each makes its own
// temporary folder or dictionary.
class MakeDbTest : public QObject {
    Q_OBJECT
private slots:
    void readsHeadwordsAndMeanings();
    void headwordsAsWritten();
    void neverOverwrites();
    void leavesFilesItDidNotMake();
    void makesAnEmptyDictionary();
    void aDictionaryItCannotOpenGivesTheCause_data();
    void aDictionaryItCannotOpenGivesTheCause();
    void everyFormatGoesOutAndComesBack_data();
    void everyFormatGoesOutAndComesBack();
    void aTbxOfMoreLanguagesNeedsTheTwoNamed();
};

void MakeDbTest::readsHeadwordsAndMeanings() {
    QTemporaryDir dir;
    // Both spellings of the database's own entries are here, and neither may come over. The others
    // try an indented second line, a blank line at the end and an apostrophe in the word.
    const QString dict =
        WriteDictd(dir.path(), {{"00-database-info", "00-database-info\nabout this dictionary\n"},
                                {"00databaseurl", "00databaseurl\nhttp://example.org\n"},
                                {"apel", "apel /ˈa.pəl/ <n>\napple\n  a round fruit\n"},
                                {"ice cream", "ice cream\nes krim\n\n"},
                                {"o'clock", "o'clock\npukul\n"}});
    const QString out = dir.path() + "/Tivor.mdb";
    QCOMPARE(MakeDb({"--dict", dict, out}), 0);
    QCOMPARE(test::OtherConnection(out).Words(), QStringList({"apel", "ice cream", "o'clock"}));
    store::DbError e;
    auto opened = store::Dictionary::OpenDictionary(out, &e);
    QVERIFY(opened);
    store::Entry entry;
    // Calls on the dictionary return an error that is true on failure, hence the negation. The ids
    // count only entries that came over: apel is 1 although two database entries stand before it
    // in the index.
    QVERIFY(!opened->ReadEntry(1, &entry));
    QCOMPARE(entry.meaning, QString("apple\n  a round fruit"));  // line breaks kept
    QVERIFY(!opened->ReadEntry(2, &entry));
    // The blank line that ends the entry is dropped, while the line break inside the meaning above
    // is kept.
    QCOMPARE(entry.meaning, QString("es krim"));
}

// The index holds dictd's folded lookup keys; the word is what the entry itself writes.
void MakeDbTest::headwordsAsWritten() {
    QTemporaryDir dir;
    // A word ends at a space followed by / or <, so "and/or" keeps its slash and "Qatar <pn>" ends
    // without a pronunciation. The last two have nothing before the marker or on the first line at
    // all, so their index keys have to stand in.
    const QString dict = WriteDictd(
        dir.path(),
        {{"cote divoire", "Côte d'Ivoire //ˌkoʊt diˈvwɑɹ// <pn>\nPantai Gading\n"},
         {"twentysix", "twenty-six /twˈɛnti sˈɪks/ <num>\ndua puluh enam\n"},
         {"qatar", "Qatar <pn>\nQatar\n"},
         {"im a muslim", "I'm a Muslim /aɪ ˈɛm ɐ mˈʊzlɪm/ <phraseologicalUnit>\naku muslim\n"},
         {"year old", "I'm ... year(s) old /aɪ ˈɛm/\nsaya berumur\n"},
         {"say", "\"say\", \"said\" <v>\nberkata\n"},
         {"and/or", "and/or\ndan/atau\n"},
         {"keyonly", " /kiː/ <n>\nno word on the first line\n"},
         {"empty", "\nnothing at all\n"}});
    const QString out = dir.path() + "/Tivor.mdb";
    QCOMPARE(MakeDb({"--dict", dict, out}), 0);
    // The words are expected in the order of the index, not sorted.
    QCOMPARE(
        test::OtherConnection(out).Words(),
        QStringList({"Côte d'Ivoire", "twenty-six", "Qatar", "I'm a Muslim", "I'm ... year(s) old",
                     "\"say\", \"said\"", "and/or", "keyonly", "empty"}));
    QCOMPARE(test::OtherConnection(out).Meanings().first(), QString("Pantai Gading"));
}

void MakeDbTest::neverOverwrites() {
    test::DictionaryFile own({{"kata saya", "my own word"}});
    const QByteArray before = Hash(own.Path());
    // The same existing file gives 1 without --if-missing and 0 with it; the hash below shows that
    // neither run touched it.
    QCOMPARE(MakeDb({own.Path()}), 1);
    QCOMPARE(MakeDb({"--if-missing", own.Path()}), 0);
    QCOMPARE(Hash(own.Path()), before);
    QVERIFY(!QFile::exists(own.Path() + ".partial"));
}

// A file that merely has the name a new dictionary might be written under first.
void MakeDbTest::leavesFilesItDidNotMake() {
    QTemporaryDir dir;
    const QString out = dir.path() + "/NEW.mdb";
    // Make puts a new UUID into its name aside, so this plain .partial name belongs to someone
    // else and has to survive with its content.
    test::WriteFile(out + ".partial", "the user's own");
    QCOMPARE(MakeDb({out}), 0);
    QCOMPARE(Hash(out + ".partial"),
             QCryptographicHash::hash("the user's own", QCryptographicHash::Sha256));
    // An exact list of the folder also shows that the program's own partial file is gone after the
    // move.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"NEW.mdb", "NEW.mdb.partial"}));
}

void MakeDbTest::makesAnEmptyDictionary() {
    QTemporaryDir dir;
    const QString out = dir.path() + "/Tivor.mdb";
    // No file of words is named, so Make gets an empty list and still has to produce a whole
    // dictionary.
    QCOMPARE(MakeDb({out}), 0);
    store::DbError e;
    auto opened = store::Dictionary::OpenDictionary(out, &e);
    QVERIFY(opened);
    store::Listing listing;
    QVERIFY(!opened->Search(QString(), &listing));
    QCOMPARE(listing.size(), std::size_t(0));
    // Opening and searching only read; adding a word shows that the new file can be written as
    // well.
    QVERIFY(!opened->Insert("pertama", "first"));
}

// The window's start and tivor-makedb open a dictionary the same way: what stands in the way
// is said in plain words beside SQLite's own.
void MakeDbTest::aDictionaryItCannotOpenGivesTheCause_data() {
    QTest::addColumn<QString>("trouble");
    // Only the start of SQLite's message is compared, and for the read-only folder no error number
    // is fixed.
    QTest::addColumn<QString>("sqlite");  // the start of SQLite's words
    QTest::addColumn<QString>("cause");   // %1 the file, %2 its folder
    QTest::newRow("locked by another program")
        << "lock"
        << "Error 5: database is locked"
        << "Another program is using %1. Try again when it has finished.";
    QTest::newRow("write-ahead log in a read-only folder")
        << "wal"
        << "Error "
        << "The folder %2 is read-only, and the dictionary is kept in write-ahead-log mode, for "
           "which SQLite writes two files beside it (Tivor.mdb-wal, Tivor.mdb-shm) even to read "
           "it. Allow writing in the folder, or move the dictionary to one that allows it.";
}

void MakeDbTest::aDictionaryItCannotOpenGivesTheCause() {
    QFETCH(QString, trouble);
    QFETCH(QString, sqlite);
    QFETCH(QString, cause);
    QTemporaryDir out;
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    // The source dictionary is a temporary that lives until the end of this statement, long enough
    // for the copy; the test then works on a file in a folder whose permissions it may change.
    QFile::copy(test::DictionaryFile({{"apel", "apple"}}).Path(), path);
    // Declared outside the branch so that the connection, and with it the lock, lasts while the
    // program runs below.
    std::unique_ptr<test::OtherConnection> holder;
    if (trouble == "lock") {
        holder = std::make_unique<test::OtherConnection>(path);
        // An exclusive transaction keeps other connections from reading too, not just from
        // writing, so even an export is stopped.
        holder->Exec("BEGIN EXCLUSIVE");
    } else {
#ifdef Q_OS_WIN
        QSKIP("Windows has no read-only folders for its owner");
#else
        // Root may write in the folder whatever its permissions say, so the failure this row waits
        // for would not come.
        if (::geteuid() == 0) QSKIP("file permissions do not bind root");
        // Journal mode WAL is recorded in the database file, so it outlasts this connection. It
        // has to be set while the folder can still be written.
        test::OtherConnection(path).Exec("PRAGMA journal_mode=WAL");
        // Without the write permission the dictionary can still be found and read, but no file can
        // be created beside it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
#endif
    }
    QString said;
    // The export goes to a second folder that stays writable, so the dictionary's own folder is
    // the only obstacle.
    const int code = MakeDb({"--to-csv", path, out.filePath("words.csv")}, &said);
    // Has to come before the checks: a failed QCOMPARE returns at once, and QTemporaryDir could
    // not delete the file from a folder left read-only.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(code, 1);
    QVERIFY2(said.startsWith(path + ": " + sqlite), qPrintable(said));
    // Changes cause in place. The message shows paths with the platform's separators, and a row
    // without %2 is left as it is by the second call.
    cause.replace("%1", QDir::toNativeSeparators(path))
        .replace("%2", QDir::toNativeSeparators(dir.path()));
    QVERIFY2(said.trimmed().endsWith(cause), qPrintable(said));
    QVERIFY(!QFile::exists(out.filePath("words.csv")));
}

// --export and --import by the file's ending: every entry, awkward ones too, comes back as
// stored, whatever the format.
void MakeDbTest::everyFormatGoesOutAndComesBack_data() {
    QTest::addColumn<QString>("ending");
    for (const char* ending : {".csv", ".tsv", ".tbx", ".ifo"}) QTest::newRow(ending) << ending;
}

void MakeDbTest::everyFormatGoesOutAndComesBack() {
    QFETCH(QString, ending);
    QTemporaryDir dir;
    // Each entry strains some format: markup characters for TBX, quotes and a line break for CSV
    // and tab-separated text, and a character outside the Basic Multilingual Plane, which takes
    // two UTF-16 units in a QString.
    const std::vector<test::Word> entries = {{"apel", "apple"},
                                             {"kata <b> & \"quoted\"", "line one\nline two"},
                                             {"bulan", "moon; month"},
                                             {"emoji \U0001F600", "senyum"}};
    test::DictionaryFile source(entries);
    const QString out = dir.filePath("words" + ending);
    QString said;
    QCOMPARE(MakeDb({"--export", source.Path(), out}, &said), 0);
    QVERIFY2(said.contains("4 words"), qPrintable(said));
    // The file from the first export is now in the way, so the same command has to fail.
    QCOMPARE(MakeDb({"--export", source.Path(), out}, &said), 1);  // never overwritten
    const QString back = dir.filePath("back.mdb");
    QCOMPARE(MakeDb({"--import", out, back}, &said), 0);
    const QStringList words = test::OtherConnection(back).Words();
    const QStringList meanings = test::OtherConnection(back).Meanings();
    // Word and meaning are joined before sorting, so a word that came back with another's meaning
    // fails the test, while a format that changes the order of the entries does not.
    QStringList pairs, expected;
    for (qsizetype i = 0; i < words.size(); ++i) pairs << words[i] + " = " + meanings.value(i);
    for (const test::Word& w : entries) expected << w.word + " = " + w.meaning;
    pairs.sort();
    expected.sort();
    QCOMPARE(pairs, expected);
    // A dictd dictionary is read, never written.
    QCOMPARE(MakeDb({"--export", source.Path(), dir.filePath("out.index")}, &said), 1);
    // Exit code 1 stands for other failures too, so the message is checked to show that the format
    // was the reason.
    QVERIFY2(said.contains("does not write"), qPrintable(said));
}

void MakeDbTest::aTbxOfMoreLanguagesNeedsTheTwoNamed() {
    QTemporaryDir dir;
    const QString tbx = dir.filePath("three.tbx");
    QFile f(tbx);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<martif type="TBX" xml:lang="en"><text><body><termEntry>
<langSet xml:lang="en"><tig><term>water</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Wasser</term></tig></langSet>
<langSet xml:lang="id"><tig><term>air</term></tig></langSet>
</termEntry></body></text></martif>)");
    // Closing writes out what QFile still buffers, before another process reads the file.
    f.close();
    QString said;
    QCOMPARE(MakeDb({"--import", tbx, dir.filePath("a.mdb")}, &said), 1);
    // The hint names the first two languages in the order of the file, en and de, though it holds
    // id as well.
    QVERIFY2(said.contains("3 languages") && said.contains("--languages en,de"), qPrintable(said));
    QVERIFY(!QFile::exists(dir.filePath("a.mdb")));
    // The order given counts, not the file's: id supplies the words and de the meanings, although
    // de comes first in the file. The English term is reported as left out, and the run still
    // succeeds.
    QCOMPARE(MakeDb({"--import", tbx, "--languages", "id,de", dir.filePath("b.mdb")}, &said), 0);
    QVERIFY2(said.contains("left out: 1 term in en"), qPrintable(said));
    QCOMPARE(test::OtherConnection(dir.filePath("b.mdb")).Words(), QStringList({"air"}));
    QCOMPARE(test::OtherConnection(dir.filePath("b.mdb")).Meanings(), QStringList({"Wasser"}));
}

// Starts a QCoreApplication without a GUI, so the tests need no display; MakeDb relies on it for
// applicationDirPath.
QTEST_GUILESS_MAIN(MakeDbTest)
#include "tst_makedb.moc"
