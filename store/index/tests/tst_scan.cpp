// SPDX-License-Identifier: MIT
// The byte scan under the search, each way this machine can run it, against a plain loop,
// across every alignment of a 16- and 64-byte block.
#include "Scan.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

using namespace tivor::store;

Q_DECLARE_METATYPE(ScanKernel)

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void rowsContainingAgreesWithLoop_data();
    void rowsContainingAgreesWithLoop();
    void allCoresAgreeWithOneAndWithTheLoop_data();
    void allCoresAgreeWithOneAndWithTheLoop();
    void probesAreTheRarestBytes_data();
    void probesAreTheRarestBytes();
    void eitherKeyAgreesWithTheLoop_data();
    void eitherKeyAgreesWithTheLoop();
};

namespace {

const char* KernelName(ScanKernel kernel) {
    switch (kernel) {
        case ScanKernel::Avx512:
            return "avx512";
        case ScanKernel::Avx2:
            return "avx2";
        case ScanKernel::Sse2:
            return "sse2";
        case ScanKernel::Portable:
            return "portable";
        default:
            return "best";
    }
}

}  // namespace

// The scan looks first for the needle's two rarest bytes: with letters of equal rank these are
// its ends; with a rare letter ('q') among common ones, any two places of it.
void ScanTest::rowsContainingAgreesWithLoop_data() {
    QTest::addColumn<int>("needleLength");
    QTest::addColumn<ScanKernel>("kernel");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("longest");  // key length, mostly
    for (ScanKernel kernel : AvailableScanKernels())
        for (int m : {1, 2, 3, 5, 17, 70})
            QTest::addRow("%s, %d byte(s)", KernelName(kernel), m)
                << m << kernel << QByteArray("ab\x80") << 40;
    for (ScanKernel kernel : AvailableScanKernels())
        for (int m : {3, 4, 8, 17})
            QTest::addRow("%s, %d byte(s), rare letters inside", KernelName(kernel), m)
                << m << kernel << QByteArray("eeeq ") << 40;
    // More than sixteen keys in a block of 64 bytes.
    for (ScanKernel kernel : AvailableScanKernels())
        for (int m : {1, 2})
            QTest::addRow("%s, %d byte(s), short keys", KernelName(kernel), m)
                << m << kernel << QByteArray("ab") << 3;
}

void ScanTest::rowsContainingAgreesWithLoop() {
    QFETCH(int, needleLength);
    QFETCH(ScanKernel, kernel);
    QFETCH(QByteArray, letters);
    QFETCH(int, longest);
    QRandomGenerator rng(needleLength);
    auto letter = [&] { return letters[rng.bounded(int(letters.size()))]; };
    for (int round = 0; round < 3000; ++round) {
        // Few letters, so needles match often and partly; keys of 0 to 40 bytes, so key ends
        // fall on every position of a block. Every other round most keys are filler, so
        // long stretches hold nothing like the needle.
        QByteArray needle(needleLength, '\0');
        for (char& c : needle) c = letter();
        QByteArray keys;
        std::vector<std::uint32_t> starts{0};
        RowNumbers expected;
        const bool sparse = round % 2;
        const int count = rng.bounded(0, sparse ? 300 : 30);
        // Mostly short keys, so that a 64-byte block holds many key ends; now and then one
        // longer than a block, so that a match carries across blocks.
        for (int row = 0; row < count; ++row) {
            QByteArray key(rng.bounded(0, rng.bounded(8) ? longest + 1 : 200), '\0');
            const bool filler = sparse && rng.bounded(20) != 0;
            for (char& c : key) c = filler ? 'z' : letter();
            if (rng.bounded(4) == 0) key.insert(rng.bounded(int(key.size()) + 1), needle);
            if (key.contains(needle)) expected.push_back(static_cast<std::uint32_t>(row));
            keys += key + '\xff';
            starts.push_back(static_cast<std::uint32_t>(keys.size()));
        }
        RowNumbers rows;
        RowsContaining({keys.constData(), starts.data(), starts.size() - 1, '\xff'},
                       needle.constData(), static_cast<std::size_t>(needle.size()), &rows, kernel);
        QCOMPARE(rows, expected);
    }
}

void ScanTest::allCoresAgreeWithOneAndWithTheLoop_data() {
    QTest::addColumn<QByteArray>("needle");
    QTest::newRow("common letter") << QByteArray("a");
    QTest::newRow("two letters") << QByteArray("ab");
    QTest::newRow("rare") << QByteArray("bbbab");
    QTest::newRow("absent") << QByteArray("q");
    QTest::newRow("multi-byte") << QByteArray(
        "\x80"
        "a");
}

// Large enough to be split across the cores (several megabytes), keys of every length, so
// stretch boundaries fall on all kinds of keys.
void ScanTest::allCoresAgreeWithOneAndWithTheLoop() {
    QFETCH(QByteArray, needle);
    QRandomGenerator rng(7);
    QByteArray keys;
    std::vector<std::uint32_t> starts{0};
    RowNumbers expected;
    for (int row = 0; keys.size() < 6 * 1024 * 1024; ++row) {
        QByteArray key(rng.bounded(0, 30), '\0');
        for (char& c : key) c = "abz\x80"[rng.bounded(4)];
        if (key.contains(needle)) expected.push_back(static_cast<std::uint32_t>(row));
        keys += key + '\xff';
        starts.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    const Keys all{keys.constData(), starts.data(), starts.size() - 1, '\xff'};
    RowNumbers one, many;
    RowsContaining(all, needle.constData(), std::size_t(needle.size()), &one);
    RowsContainingOnAllCores(all, needle.constData(), std::size_t(needle.size()), &many);
    QCOMPARE(one, expected);
    QCOMPARE(many, expected);
    // A stretch of keys in the middle, as one core scans it.
    Keys middle = all;
    middle.first = 1000;
    middle.count = 5000;
    RowNumbers part;
    RowsContaining(middle, needle.constData(), std::size_t(needle.size()), &part);
    RowNumbers want;
    for (std::uint32_t r : expected)
        if (r >= 1000 && r < 6000) want.push_back(r);
    QCOMPARE(part, want);
}

void ScanTest::probesAreTheRarestBytes_data() {
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("one byte") << QByteArray("e") << 0 << 0;
    QTest::newRow("two bytes") << QByteArray("ee") << 0 << 1;
    QTest::newRow("ends of equal letters") << QByteArray("eeee") << 0 << 3;
    QTest::newRow("rare inside") << QByteArray("eqqqqqqe") << 1 << 7;
    QTest::newRow("two rare") << QByteArray("axbzc") << 1 << 3;
    QTest::newRow("pattern character and digits") << QByteArray("100% e") << 0 << 3;
}

void ScanTest::probesAreTheRarestBytes() {
    QFETCH(QByteArray, needle);
    QFETCH(int, first);
    QFETCH(int, second);
    const Probes probes = ChooseProbes(needle.constData(), std::size_t(needle.size()));
    // "eqqqqqqe": any two of its q's would do; the rarest other byte is taken after the first.
    if (needle == "eqqqqqqe") {
        QVERIFY(needle[int(probes.first)] == 'q' && needle[int(probes.second)] == 'q');
        QVERIFY(probes.first < probes.second);
        return;
    }
    QCOMPARE(int(probes.first), first);
    QCOMPARE(int(probes.second), second);
}

void ScanTest::eitherKeyAgreesWithTheLoop_data() {
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("cores");
    for (int cores : {1, 2, 0}) {
        QTest::addRow("common letter, %d core(s)", cores) << QByteArray("a") << cores;
        QTest::addRow("rare, %d core(s)", cores) << QByteArray("bbbab") << cores;
        QTest::addRow("absent, %d core(s)", cores) << QByteArray("q") << cores;
    }
}

// Two keys a row (a word and its meaning), the second kept in blocks of rows: a row is found
// once when either holds the needle, in order, however the blocks fall between the cores.
void ScanTest::eitherKeyAgreesWithTheLoop() {
    QFETCH(QByteArray, needle);
    QFETCH(int, cores);
    QRandomGenerator rng(11);
    QByteArray words;
    std::vector<std::uint32_t> wordStarts{0};
    struct Block {
        QByteArray keys;
        std::vector<std::uint32_t> starts{0};
        std::uint32_t firstRow = 0;
    };
    std::vector<Block> blocks(1);
    RowNumbers expected;
    auto randomKey = [&](int most) {
        QByteArray key(rng.bounded(0, most), '\0');
        for (char& c : key) c = "abz\x80"[rng.bounded(4)];
        return key;
    };
    for (std::uint32_t row = 0; words.size() < 3 * 1024 * 1024; ++row) {
        const QByteArray word = randomKey(12), meaning = randomKey(60);
        if (word.contains(needle) || meaning.contains(needle)) expected.push_back(row);
        words += word + '\xff';
        wordStarts.push_back(static_cast<std::uint32_t>(words.size()));
        if (blocks.back().keys.size() > rng.bounded(1000, 200000)) {
            blocks.emplace_back();
            blocks.back().firstRow = row;
        }
        blocks.back().keys += meaning + '\xff';
        blocks.back().starts.push_back(static_cast<std::uint32_t>(blocks.back().keys.size()));
    }
    std::vector<KeyBlock> keyBlocks;
    for (const Block& b : blocks)
        keyBlocks.push_back(
            {{b.keys.constData(), b.starts.data(), b.starts.size() - 1, '\xff'}, b.firstRow});
    LimitScanCores(std::size_t(cores));
    RowNumbers rows;
    RowsContainingEitherOnAllCores(
        {words.constData(), wordStarts.data(), wordStarts.size() - 1, '\xff'}, keyBlocks,
        needle.constData(), std::size_t(needle.size()), &rows);
    LimitScanCores(0);
    QCOMPARE(rows, expected);
}

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
