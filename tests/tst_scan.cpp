// SPDX-License-Identifier: MIT
// The byte scan under the search, against a plain loop, across every 16-byte alignment.
#include "Scan.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

using namespace tivor::store;

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void rowsContainingAgreesWithLoop_data();
    void rowsContainingAgreesWithLoop();
};

void ScanTest::rowsContainingAgreesWithLoop_data() {
    QTest::addColumn<int>("needleLength");
    for (int m : {1, 2, 3, 5, 17}) QTest::addRow("%d byte(s)", m) << m;
}

void ScanTest::rowsContainingAgreesWithLoop() {
    QFETCH(int, needleLength);
    QRandomGenerator rng(needleLength);
    for (int round = 0; round < 3000; ++round) {
        // Few letters, so needles match often and partly; keys of 0 to 40 bytes, so key ends
        // fall on every position of a block. Every other round most keys are filler, so
        // long stretches hold nothing like the needle.
        QByteArray needle(needleLength, '\0');
        for (char& c : needle) c = "ab\x80"[rng.bounded(3)];
        QByteArray keys;
        std::vector<std::uint32_t> starts{0};
        std::vector<std::uint32_t> expected;
        const bool sparse = round % 2;
        const int count = rng.bounded(0, sparse ? 300 : 30);
        for (int row = 0; row < count; ++row) {
            QByteArray key(rng.bounded(0, 41), '\0');
            const bool filler = sparse && rng.bounded(20) != 0;
            for (char& c : key) c = filler ? 'z' : "ab\x80"[rng.bounded(3)];
            if (rng.bounded(4) == 0) key.insert(rng.bounded(int(key.size()) + 1), needle);
            if (key.contains(needle)) expected.push_back(static_cast<std::uint32_t>(row));
            keys += key + '\xff';
            starts.push_back(static_cast<std::uint32_t>(keys.size()));
        }
        std::vector<std::uint32_t> rows;
        RowsContaining({keys.constData(), starts.data(), starts.size() - 1, '\xff'},
                       needle.constData(), static_cast<std::size_t>(needle.size()), &rows);
        QCOMPARE(rows, expected);
    }
}

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
