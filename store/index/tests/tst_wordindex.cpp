// SPDX-License-Identifier: MIT
// The word index put in listing order from rows as readers bring them: one by one, or
// stretch by stretch as the cores folded them; large enough that the rows are sorted and
// merged on several cores, with rows out of place at the stretches' seams; and meanings read
// alone, by Id, laid out for words already held only when the Ids read are exactly theirs.
#include "CorePool.h"
#include "Fixture.h"
#include "Fold.h"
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
// of place (before the last one, or far before it); every part of the rows has them. One row
// in oddEvery is not plain.
std::vector<Row> ReadOrder(int count, bool descending, int oddEvery) {
    QRandomGenerator rng{quint32(count)};
    const char* const odd[] = {"é", "Ärger", "ß", "  spasi ", "ω", "日本", "Zebra", "a", "ö"};
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int n = descending ? count - i : i;
        QByteArray word = "w" + QByteArray::number(n).rightJustified(7, '0');
        if (i % oddEvery == 0) word = odd[rng.bounded(int(std::size(odd)))] + QByteArray::number(i);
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
    void sortOnAllCoresAgreesWithStdSort_data();
    void sortOnAllCoresAgreesWithStdSort();
    void meaningsReadAloneFitOnlyTheSameIds_data();
    void meaningsReadAloneFitOnlyTheSameIds();
};

void WordIndexTest::listingOrderFromRowsAsRead_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("folded");
    QTest::addColumn<int>("oddEvery");
    for (bool folded : {false, true}) {
        const char* how = folded ? "stretches folded by readers" : "one by one";
        QTest::addRow("fewer than the first rows shown, %s", how) << 100 << true << folded << 3;
        QTest::addRow("few, %s", how) << 2000 << false << folded << 997;
        QTest::addRow("many in index order, %s", how) << 320000 << false << folded << 997;
        QTest::addRow("many in reverse, %s", how) << 320000 << true << folded << 997;
        // As in a dictionary of several scripts: enough rows to sort that all cores sort them.
        QTest::addRow("half not plain, %s", how) << 200000 << false << folded << 2;
    }
}

void WordIndexTest::listingOrderFromRowsAsRead() {
    QFETCH(int, count);
    QFETCH(bool, descending);
    QFETCH(bool, folded);
    QFETCH(int, oddEvery);
    const std::vector<Row> rows = ReadOrder(count, descending, oddEvery);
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
    // The first rows a window paints while the rest are put in order: told once, and the very
    // rows the whole listing begins with.
    std::vector<std::shared_ptr<const store::WordIndex>> told;
    std::size_t toldTotal = 0;
    const std::shared_ptr<const store::WordIndex> index = builder.Finish(
        nullptr, [&](std::shared_ptr<const store::WordIndex> first, std::size_t total) {
            told.push_back(std::move(first));
            toldTotal = total;
        });
    const auto expected = ReferenceOrder(rows);
    QCOMPARE(index->size(), expected.size());
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(toldTotal, expected.size());
    QCOMPARE(told[0]->size(), std::min(expected.size(), store::WordIndex::kFirstRows));
    for (std::size_t i = 0; i < told[0]->size(); ++i) {
        QCOMPARE(told[0]->IdAt(i), expected[i].first);
        QCOMPARE(QString::fromUtf8(told[0]->WordAt(i)), expected[i].second);
    }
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

void WordIndexTest::sortOnAllCoresAgreesWithStdSort_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct");  // how many different keys
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("too few to share") << 32767 << 1000000;
    QTest::newRow("two stretches") << 32768 << 1000000;
    QTest::newRow("uneven stretches") << 16384 * 5 + 7 << 1000000;
    QTest::newRow("many, all different") << 500003 << (1 << 30);
    QTest::newRow("many, few keys") << 500003 << 3;
    QTest::newRow("many, one key") << 300000 << 1;
}

// Every item comes out once, in order; ties included, which a bucket cut wrongly loses or doubles.
void WordIndexTest::sortOnAllCoresAgreesWithStdSort() {
    QFETCH(int, count);
    QFETCH(int, distinct);
    struct Item {
        quint32 key, tag;
    };
    QRandomGenerator rng(quint32(count) ^ quint32(distinct));
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items[std::size_t(i)] = {rng.bounded(quint32(distinct)), quint32(i)};
    std::vector<Item> expected = items;
    auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::sort(expected.begin(), expected.end(), byKey);
    store::SortOnAllCores(items.data(), items.size(), byKey);
    std::vector<bool> seen(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].key != expected[i].key)
            QFAIL(qPrintable(QStringLiteral("item %1: key %2, std::sort's %3")
                                 .arg(i)
                                 .arg(items[i].key)
                                 .arg(expected[i].key)));
        QVERIFY2(items[i].tag < items.size(), "an item came out that never went in");
        QVERIFY2(!seen[items[i].tag], "an item came out twice");
        seen[items[i].tag] = true;
    }
}

void WordIndexTest::meaningsReadAloneFitOnlyTheSameIds_data() {
    QTest::addColumn<QList<qint64>>("read");  // the Ids whose meanings the read brought
    QTest::addColumn<int>("cut");             // where its second stretch begins
    QTest::addColumn<bool>("fits");
    const QList<qint64> same = {2, 3, 5, 8, 13, 21};
    QTest::newRow("the same Ids") << same << 6 << true;
    QTest::newRow("the same Ids, in two stretches") << same << 2 << true;
    QTest::newRow("a row removed since") << QList<qint64>{2, 3, 8, 13, 21} << 2 << false;
    QTest::newRow("a row added since") << QList<qint64>{2, 3, 5, 8, 13, 21, 34} << 4 << false;
    QTest::newRow("another Id in a row's place") << QList<qint64>{2, 3, 5, 9, 13, 21} << 3 << false;
    QTest::newRow("the first row removed") << QList<qint64>{3, 5, 8, 13, 21} << 5 << false;
    QTest::newRow("nothing read") << QList<qint64>{} << 0 << false;
}

// The meanings fit only rows whose Ids are exactly the read's; where they fit, each row holds
// its own meaning, and the index is the one a read of every word with its meaning makes.
void WordIndexTest::meaningsReadAloneFitOnlyTheSameIds() {
    QFETCH(QList<qint64>, read);
    QFETCH(int, cut);
    QFETCH(bool, fits);
    const std::vector<std::pair<qint64, QByteArray>> words = {
        {21, "apel"}, {13, "Zebra"}, {8, "é"}, {5, "kuda"}, {3, "  spasi "}, {2, "Ärger"}};
    auto meaningOf = [](qint64 id) { return "Arti Ke-" + QByteArray::number(id) + " ß"; };
    store::WordIndex::Builder plain, whole;
    for (const auto& [id, word] : words) {
        plain.Add(id, word);
        whole.Add(id, word);
        whole.AddMeaning(id, meaningOf(id));
    }
    const std::shared_ptr<const store::WordIndex> index = plain.Finish();
    const std::shared_ptr<const store::WordIndex> expected = whole.Finish();
    store::MeaningRead meanings;
    store::MeaningRows first, second;
    for (int i = 0; i < read.size(); ++i)
        (i < cut ? first : second).Add(read[i], meaningOf(read[i]));
    meanings.Take(std::move(first));
    meanings.Take(std::move(second));
    const auto laid = store::WordIndex::LayOutMeanings(index->Ids(), std::move(meanings));
    QCOMPARE(bool(laid), fits);
    if (!fits) return;
    const std::shared_ptr<const store::WordIndex> with = index->WithMeanings(*laid);
    QVERIFY(with->HasMeanings());
    QVERIFY(!index->HasMeanings());  // the words it was made from are left as they were
    for (std::size_t row = 0; row < with->size(); ++row)
        QCOMPARE(with->FoldedMeaningAt(row).toByteArray(),
                 store::FoldKey(QByteArrayView(meaningOf(with->IdAt(row)))));
    QVERIFY(with->SameRows(*expected));
}

QTEST_GUILESS_MAIN(WordIndexTest)
#include "tst_wordindex.moc"
