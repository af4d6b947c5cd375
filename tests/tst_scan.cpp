// The byte scans under the search, against plain loops, across every 16-byte alignment.
#include "Scan.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace tivor::store;

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void findBytesAgreesWithSearch();
    void rowsWithByteAgreesWithLoop();
};

void ScanTest::findBytesAgreesWithSearch() {
    QRandomGenerator rng(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray hay(rng.bounded(0, 80), '\0');
        for (char& c : hay) c = "abcx\xff"[rng.bounded(5)];
        QByteArray needle(rng.bounded(1, 5), '\0');
        for (char& c : needle) c = "abcx"[rng.bounded(4)];
        const int from = hay.isEmpty() ? 0 : rng.bounded(0, int(hay.size()));
        const char* begin = hay.constData() + from;
        const char* end = hay.constData() + hay.size();
        const char* expected = std::search(begin, end, needle.begin(), needle.end());
        QCOMPARE(FindBytes(begin, end, needle.constData(), needle.size()) - hay.constData(),
                 expected - hay.constData());
    }
}

void ScanTest::rowsWithByteAgreesWithLoop() {
    QRandomGenerator rng(11);
    for (int round = 0; round < 2000; ++round) {
        // Keys of 0 to 40 bytes, so key ends fall on every position of a 16-byte block.
        QByteArray keys;
        std::vector<std::uint32_t> expected;
        const int count = rng.bounded(0, 30);
        for (int row = 0; row < count; ++row) {
            QByteArray key(rng.bounded(0, 41), '\0');
            for (char& c : key) c = "aab\x80"[rng.bounded(4)];
            if (key.contains('b')) expected.push_back(static_cast<std::uint32_t>(row));
            keys += key + '\xff';
        }
        std::vector<std::uint32_t> rows;
        RowsWithByte(keys.constData(), static_cast<std::size_t>(keys.size()), 'b', '\xff', &rows);
        QCOMPARE(rows, expected);
    }
}

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
