// SPDX-License-Identifier: MIT
// The word index put in listing order from rows as readers bring them: one by one, or
// stretch by stretch as the cores folded them; large enough that the rows are sorted and
// merged on several cores, with rows out of place at the stretches' seams.
#include "Fixture.h"
#include "WordIndex.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace tivor;

namespace {

struct Row {
    qint64 id;
    QByteArray word;
};

// Mostly plain words in ascending order, as the file's NOCASE index gives them, with words
// that are not plain ASCII, words with blanks around them, and now and then a plain word out
// of place (before the last one, or far before it); every part of the rows has them.
std::vector<Row> ReadOrder(int count, bool descending) {
    QRandomGenerator rng{quint32(count)};
    const char* const odd[] = {"é", "Ärger", "ß", "  spasi ", "ω", "日本", "Zebra", "a", "ö"};
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int n = descending ? count - i : i;
        QByteArray word = "w" + QByteArray::number(n).rightJustified(7, '0');
        if (i % 997 == 0) word = odd[rng.bounded(int(std::size(odd)))] + QByteArray::number(i);
        if (i % 50000 == 49999) word = "a" + word;  // far before
        if (i % 1013 == 5) word = "w" + QByteArray::number(n - 3).rightJustified(7, '0');
        rows.push_back({qint64(count - i) * 3 + (i % 7), word});  // Ids in any order
    }
    return rows;
}

// (Id, listed word) in the reference order: folded word without surrounding blanks, then Id.
std::vector<std::pair<qint64, QString>> ReferenceOrder(const std::vector<Row>& rows) {
    struct Keyed {
        QByteArray key;
        qint64 id;
        QString word;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const Row& r : rows) {
        const QString word = QString::fromUtf8(r.word);
        keyed.push_back({test::ReferenceSortKey(word), r.id, test::ReferenceTrim(word)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    std::vector<std::pair<qint64, QString>> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.emplace_back(k.id, k.word);
    return out;
}

}  // namespace

class WordIndexTest : public QObject {
    Q_OBJECT
private slots:
    void listingOrderFromRowsAsRead_data();
    void listingOrderFromRowsAsRead();
};

void WordIndexTest::listingOrderFromRowsAsRead_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("folded");
    for (bool folded : {false, true}) {
        const char* how = folded ? "stretches folded by readers" : "one by one";
        QTest::addRow("few, %s", how) << 2000 << false << folded;
        QTest::addRow("many in index order, %s", how) << 320000 << false << folded;
        QTest::addRow("many in reverse, %s", how) << 320000 << true << folded;
    }
}

void WordIndexTest::listingOrderFromRowsAsRead() {
    QFETCH(int, count);
    QFETCH(bool, descending);
    QFETCH(bool, folded);
    const std::vector<Row> rows = ReadOrder(count, descending);
    store::WordIndex::Builder builder(rows.size());
    if (folded) {
        // Stretches of uneven sizes, some of them empty, as the ranges of the index fall.
        QRandomGenerator rng(7);
        std::vector<store::WordIndex::FoldedRows> stretches;
        for (std::size_t i = 0; i < rows.size();) {
            stretches.emplace_back();
            const std::size_t n = std::min<std::size_t>(rows.size() - i, rng.bounded(0, 40000));
            for (std::size_t k = 0; k < n; ++k, ++i) stretches.back().Add(rows[i].id, rows[i].word);
        }
        builder.AddFolded(stretches);
    } else {
        for (const Row& r : rows) builder.Add(r.id, r.word);
    }
    const std::shared_ptr<const store::WordIndex> index = builder.Finish();
    const auto expected = ReferenceOrder(rows);
    QCOMPARE(index->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (index->IdAt(i) != expected[i].first ||
            QString::fromUtf8(index->WordAt(i)) != expected[i].second)
            QFAIL(qPrintable(QStringLiteral("row %1: %2 '%3', reference %4 '%5'")
                                 .arg(i)
                                 .arg(index->IdAt(i))
                                 .arg(QString::fromUtf8(index->WordAt(i)))
                                 .arg(expected[i].first)
                                 .arg(expected[i].second)));
    }
    // The same rows, however they came, make the same digest.
    store::WordIndex::Builder again;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) again.Add(it->id, it->word);
    QVERIFY(again.Finish()->SameRows(*index));
}

QTEST_GUILESS_MAIN(WordIndexTest)
#include "tst_wordindex.moc"
