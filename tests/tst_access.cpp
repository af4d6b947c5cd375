// SPDX-License-Identifier: MIT
// Old Access dictionaries brought over: every row and Id exact, or the original untouched.
#include "Access.h"
#include "Dictionary.h"
#include "Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tivor;

namespace {

// TIVOR_TEST_DATA has to be a string literal set by the build, because the preprocessor joins it
// to "/access/". The trailing slash lets a fixture's name be appended directly.
const QString kData = QStringLiteral(TIVOR_TEST_DATA "/access/");

exchange::AccessReader Reader() {
    return {QCoreApplication::applicationDirPath() + "/tivor-access-reader" TIVOR_EXE_SUFFIX,
            120000};
}

// Stands in for the real reader to act out failures. It takes its misbehaviour from the
// FAKE_READER environment variable, which the child process inherits, so that must be set before
// the conversion starts. The limit is in milliseconds: 1000 gives the "1 seconds" of the hang
// message.
exchange::AccessReader FakeReader(int timeLimitMs = 120000) {
    return {QCoreApplication::applicationDirPath() + "/tivor-fake-access-reader" TIVOR_EXE_SUFFIX,
            timeLimitMs};
}

// A file that cannot be opened gives an empty array, so a missing fixture shows up as a failed
// comparison and not as a crash.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The long meaning as the fixture holds it: "kata 0 éè kata 1 éè …", 63,890 characters.
QString LongMeaning() {
    // Pieces grow with the digits of i: 10 at 10 characters, 90 at 11, 900 at 12 and 4,000 at 13
    // make exactly 63,890. The text therefore ends in a blank, which is why a trimmed reading of
    // it differs from the stored one.
    QString s;
    for (int i = 0; s.size() < 63890; ++i) s += QString("kata %1 éè ").arg(i);
    return s.left(63890);
}

}  // namespace

// Converts Access fixtures through a separate reader process and checks the result through both
// Dictionary and an independent connection. Each test works in its own temporary folder, so the
// fixtures are only read. The _data slots supply the rows for the slot of the same name, and
// initTestCase decides whether anything runs at all.
class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recognisesAccessFiles_data();
    void recognisesAccessFiles();
    void everyRowAndIdComesOver_data();
    void everyRowAndIdComesOver();
    void failuresLeaveTheOriginal_data();
    void failuresLeaveTheOriginal();
    void inPlaceKeepsTheOriginalBeside();
};

void AccessTest::initTestCase() {
    // A skip in initTestCase skips every test of the class, so a build without the reader does not
    // report failures.
    if (!QFile::exists(Reader().program)) QSKIP("built without libmdb: no Access reader");
}

void AccessTest::recognisesAccessFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("access");
    QTest::newRow("Jet 4") << Bytes(kData + "small-jet4.mdb") << true;
    QTest::newRow("Jet 3") << Bytes(kData + "testV1997.mdb") << true;
    // The length is given because the bytes hold NULs, at which a plain C string would end: 4
    // leading bytes, 15 of text and a closing NUL make 20.
    QTest::newRow("ACE") << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) << true;
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\x00", 16) + QByteArray(100, '\0')
                            << false;
    // Cut after 4 + 8 bytes, in the middle of the signature: a matching start alone is not enough.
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
    const exchange::Outcome done = exchange::ConvertAccess(Reader(), kData + fixture, out);
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(done.count, std::size_t(6));
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(out, &e);  // meets the file contract
    QVERIFY2(dict, qPrintable(e.text()));
    // Id 4 is absent from the fixture. The gap must survive, so rows may not be numbered afresh.
    const std::vector<std::pair<qint64, QString>> expected = {
        {1, "apple"}, {2, "don't"}, {3, "Café"}, {5, "日本"}, {6, "empty"}, {7, "long"}};
    const QStringList meanings = {
        "apel",
        "jangan\r\nbaris kedua",
        "kedai kopi – € 5",
#ifdef _WIN32
        "Jepang \U0001F600",  // the Windows build's own conversion reads UTF-16 pairs
#else
        "Jepang ??",  // characters beyond the BMP are lost by libmdb with glibc's UCS-2
#endif
        "",
        test::ReferenceTrim(LongMeaning())};  // listed trimmed
    for (std::size_t i = 0; i < expected.size(); ++i) {
        store::Entry entry;
        QVERIFY(!dict->ReadEntry(expected[i].first, &entry));
        QVERIFY(entry.found);
        QCOMPARE(entry.word, expected[i].second);
        QCOMPARE(entry.meaning, meanings[qsizetype(i)]);
    }
    // ReadEntry gives the meaning trimmed, so only a direct look at the table shows that the final
    // blank was kept. Id 7 is the last row.
    QCOMPARE(test::OtherConnection(out).meanings().last(), LongMeaning());  // whole, as stored
    store::Entry gone;
    // Asking for a missing Id is no error: the call succeeds and found stays false.
    QVERIFY(!dict->ReadEntry(4, &gone));
    QVERIFY(!gone.found);
    qint64 id = 0;
    QVERIFY(!dict->Insert("baru", "new", &id));
    QCOMPARE(id, qint64(8));  // after the highest old Id
    QCOMPARE(test::OtherConnection(out).integrityCheck(), QString("ok"));
}

void AccessTest::failuresLeaveTheOriginal_data() {
    QTest::addColumn<QString>("fixture");  // copied to Tivor.mdb
    QTest::addColumn<int>("truncateTo");   // bytes kept, or 0
    QTest::addColumn<QString>("fake");     // misbehaving reader, or empty
    QTest::addColumn<QString>("error");    // the start of what the user is told
    QTest::newRow("Jet 3 without the table")
        << "testV1997.mdb" << 0 << ""
        << "Tivor.mdb is an Access database without the EngToMalay table";
    // The empty text matches any message, so this row only demands that some error is given.
    QTest::newRow("truncated file") << "small-jet4.mdb" << 20000 << ""
                                    << "";
    QTest::newRow("reader dies") << "small-jet4.mdb" << 0 << "crash"
                                 << "The Access reader stopped while reading Tivor.mdb";
    QTest::newRow("reader hangs") << "small-jet4.mdb" << 0 << "hang"
                                  << "Reading Tivor.mdb took longer than 1 seconds and was stopped";
    QTest::newRow("output cut short") << "small-jet4.mdb" << 0 << "short"
                                      << "Tivor.mdb: the Access reader's rows were cut short";
}

void AccessTest::failuresLeaveTheOriginal() {
    QFETCH(QString, fixture);
    QFETCH(int, truncateTo);
    QFETCH(QString, fake);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    QByteArray original = Bytes(kData + fixture);
    // 0 keeps the whole fixture; 20000 leaves a file that still starts like an Access database but
    // breaks off.
    if (truncateTo) original.truncate(truncateTo);
    test::WriteFile(path, original);
    qputenv("FAKE_READER", fake.toUtf8());
    const exchange::InPlaceConversion done =
        exchange::ConvertAccessInPlace(fake.isEmpty() ? Reader() : FakeReader(1000), path);
    // Cleared before the first check, since a failing check leaves the function at once and the
    // variable would reach later tests.
    qunsetenv("FAKE_READER");
    QVERIFY(!done.outcome.error.isEmpty());
    QVERIFY2(done.outcome.error.startsWith(error), qPrintable(done.outcome.error));
    qInfo("%s", qPrintable(done.outcome.error));
    QCOMPARE(Bytes(path), original);  // byte for byte, at its name
    // Neither a half-built database nor a renamed original may remain beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Tivor.mdb"}));
}

void AccessTest::inPlaceKeepsTheOriginalBeside() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tivor.mdb");
    const QByteArray original = Bytes(kData + "small-jet4.mdb");
    test::WriteFile(path, original);
    test::WriteFile(dir.filePath("Tivor (Access).mdb"), "an earlier one");  // never replaced
    const exchange::InPlaceConversion done = exchange::ConvertAccessInPlace(Reader(), path);
    QVERIFY2(done.outcome.ok(), qPrintable(done.outcome.error));
    // The first choice of name is taken, so the original moves on to the numbered one.
    QCOMPARE(done.keptAs, dir.filePath("Tivor (Access 2).mdb"));
    QCOMPARE(Bytes(done.keptAs), original);
    QCOMPARE(Bytes(dir.filePath("Tivor (Access).mdb")), QByteArray("an earlier one"));
    QVERIFY(!exchange::IsAccessFile(path));
    QCOMPARE(test::OtherConnection(path).count(), 6);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList({"Tivor (Access 2).mdb", "Tivor (Access).mdb", "Tivor.mdb"}));
}

QTEST_GUILESS_MAIN(AccessTest)
#include "tst_access.moc"
