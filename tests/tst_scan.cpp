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
};

namespace {

const char* KernelName(ScanKernel kernel) {
    switch (kernel) {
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

void ScanTest::rowsContainingAgreesWithLoop_data() {
    QTest::addColumn<int>("needleLength");
    QTest::addColumn<ScanKernel>("kernel");
    for (ScanKernel kernel : AvailableScanKernels())
        for (int m : {1, 2, 3, 5, 17, 70})
            QTest::addRow("%s, %d byte(s)", KernelName(kernel), m) << m << kernel;
}

void ScanTest::rowsContainingAgreesWithLoop() {
    QFETCH(int, needleLength);
    QFETCH(ScanKernel, kernel);
    QRandomGenerator rng(needleLength);
    for (int round = 0; round < 3000; ++round) {
        // Few letters, so needles match often and partly; keys of 0 to 40 bytes, so key ends
        // fall on every position of a block. Every other round most keys are filler, so
        // long stretches hold nothing like the needle.
        QByteArray needle(needleLength, '\0');
        for (char& c : needle) c = "ab\x80"[rng.bounded(3)];
        QByteArray keys;
        std::vector<std::uint32_t> starts{0};
        RowNumbers expected;
        const bool sparse = round % 2;
        const int count = rng.bounded(0, sparse ? 300 : 30);
        // Mostly short keys, so that a 64-byte block holds many key ends; now and then one
        // longer than a block, so that a match carries across blocks.
        for (int row = 0; row < count; ++row) {
            QByteArray key(rng.bounded(0, rng.bounded(8) ? 41 : 200), '\0');
            const bool filler = sparse && rng.bounded(20) != 0;
            for (char& c : key) c = filler ? 'z' : "ab\x80"[rng.bounded(3)];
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

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
