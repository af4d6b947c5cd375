// SPDX-License-Identifier: MIT
// The nearest words offered for a term that lists nothing, against a plain edit table over the
// same words: each listed word once, at its first row, the meanings' words after them.
#include "Fold.h"
#include "Suggest.h"
#include "WordIndex.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <tuple>

using namespace tivor;

namespace {

// The meaning is filled in for every entry but reaches the index only when IndexOf is asked for
// meanings.
struct Entry {
    QString word, meaning;
};
using Entries = QList<Entry>;

// Ids count from 1 in the order given, which need not be the listing order: "the", "tea", "ten"
// are added in that order, and the test for "teh" expects tea, ten, the.
std::shared_ptr<const store::WordIndex> IndexOf(const Entries& entries, bool meanings) {
    store::WordIndex::Builder builder;
    qint64 id = 0;
    for (const Entry& e : entries) {
        builder.Add(++id, e.word.toUtf8());
        if (meanings) builder.AddMeaning(id, e.meaning.toUtf8());
    }
    return builder.Finish();
}

// Optimal string alignment, the whole table.
int Distance(const std::u32string& a, const std::u32string& b) {
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. The
    // extra row and column stand for an empty prefix, from which j insertions or i deletions are
    // needed.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = int(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // A swapped neighbouring pair counts as one edit. For "teh" and "the" the last cell
            // sees h and e crossed and takes d[1][1] + 1 = 1, where two changes would cost 2. Both
            // i and j must be past 1, or the indexes would fall before the start.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Lengths and edits count code points, not bytes: "日本語" has 3 characters in 9 bytes, so one
// missing character is one edit.
std::u32string Chars(const QByteArray& utf8) {
    const QList<uint> ucs4 = QString::fromUtf8(utf8).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// Words of a folded meaning: runs of letters, digits and marks.
QList<QByteArray> MeaningWords(QByteArrayView folded) {
    // "must (kuda)" gives must and kuda. A word is closed by the first character that isn't part
    // of one, so a word that ends the text has to be added after the loop.
    QList<QByteArray> words;
    QString word;
    for (const uint c : QString::fromUtf8(folded).toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            word += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        } else if (!word.isEmpty()) {
            words.push_back(word.toUtf8());
            word.clear();
        }
    }
    if (!word.isEmpty()) words.push_back(word.toUtf8());
    return words;
}

// Measures the term against every candidate with the whole table and sorts what is within reach:
// slow, but with no shortcut that could hide a word. The reach itself comes from EditsAllowed,
// which the code under test provides, so only the fixed lists in nearestWords check that limit.
QList<QByteArray> Reference(const store::WordIndex& index, bool meanings, const QString& term) {
    const std::u32string t = Chars(store::FoldKey(term));
    if (t.empty() || t.size() > 64) return {};
    const int reach = store::EditsAllowed(t.size());
    // Distances are measured on `folded`, while `shown` is what gets offered: "Café" keeps its
    // capital and accent. For a meaning's word the two are the same. A lower `rank` wins a tie.
    struct Candidate {
        QByteArray folded, shown;
        std::size_t rank;
    };
    std::vector<Candidate> candidates;
    QSet<QByteArray> seen;
    for (std::size_t row = 0; row < index.size(); ++row) {
        const QByteArray folded = store::FoldKey(index.WordAt(row));
        // Looks back one row only, so it relies on the index listing words with equal folded keys
        // next to each other. "receive" and "Receive" become one candidate, shown as the first of
        // them is written.
        if (row > 0 && folded == store::FoldKey(index.WordAt(row - 1))) continue;
        candidates.push_back({folded, index.WordAt(row).toByteArray(), row});
        seen.insert(folded);
    }
    // Ranks of the meanings' words start after the last row number, so at an equal distance, with
    // the flags equal too, a listed word comes first. Among themselves they rank by first
    // appearance, and `seen` leaves out repeats and words already listed.
    std::size_t rank = index.size();
    for (std::size_t row = 0; meanings && row < index.size(); ++row)
        for (const QByteArray& word : MeaningWords(index.FoldedMeaningAt(row)))
            if (!seen.contains(word)) {
                seen.insert(word);
                candidates.push_back({word, word, rank++});
            }
    // Sorted by distance, then a length differing by more than one, then another first letter,
    // then rank. For "recieve" both recede and deceive are 2 edits away with lengths differing by
    // at most one; recede comes first because it begins with r. No two ranks are equal, so the
    // last field never decides.
    std::vector<std::tuple<int, bool, bool, std::size_t, QByteArray>> within;
    for (const Candidate& c : candidates) {
        const std::u32string w = Chars(c.folded);
        if (w.empty() || w.size() > 64) continue;
        const std::size_t gap = w.size() > t.size() ? w.size() - t.size() : t.size() - w.size();
        // Only an insertion or a deletion changes the length, and by one, so the distance can't be
        // below the gap. Skipping here saves the table without losing a word.
        if (int(gap) > reach) continue;
        if (const int d = Distance(t, w); d <= reach)
            within.emplace_back(d, gap > 1, w.front() != t.front(), c.rank, c.shown);
    }
    std::sort(within.begin(), within.end());
    QList<QByteArray> out;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, within.size()); ++i)
        out.push_back(std::get<4>(within[i]));
    return out;
}

// The pointer's deleter does nothing: the caller goes on owning the index, which must outlive
// `words`, and that is gone when this returns. NearestWords gets the folded term, as Reference
// folds its own.
QList<QByteArray> Offered(const store::WordIndex& index, bool meanings, const QString& term) {
    const auto words = store::SuggestWords::Build(
        std::shared_ptr<const store::WordIndex>(&index, [](const store::WordIndex*) {}), meanings);
    const std::vector<QByteArray> found = store::NearestWords(*words, store::FoldKey(term));
    return QList<QByteArray>(found.begin(), found.end());
}

}  // namespace

// The small cases have lists written out by hand, which both Reference and the real search must
// meet. The large one has only Reference to go by.
class SuggestTest : public QObject {
    Q_OBJECT
private slots:
    void nearestWords_data();
    void nearestWords();
    void manyWordsOnAllCores();
};

void SuggestTest::nearestWords_data() {
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("meanings");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<QByteArray>>("expected");
    // The last entry differs from the first only in its capital, so a search that failed to join
    // them would offer the word twice.
    const Entries english = {
        {"receive", "terima"},   {"relieve", "lega"},     {"deceive", "tipu"},
        {"recede", "surut"},     {"river", "sungai"},     {"accommodation", "penginapan"},
        {"accommodate", "muat"}, {"commodity", "barang"}, {"the", "itu"},
        {"tea", "teh"},          {"ten", "sepuluh"},      {"eh", "eh"},
        {"Receive", "terima"}};
    QTest::newRow("a typo") << english << false << "recieve"
                            << QList<QByteArray>{"receive", "relieve", "recede"};
    // Two edits: one c is missing and "io" is swapped. "accommodate" is 4 away and stays out.
    QTest::newRow("two typos") << english << false << "acommodatoin"
                               << QList<QByteArray>{"accommodation"};
    // Four words are one edit away. "eh" begins with another letter, so it sorts after the other
    // three and falls outside the limit of three.
    QTest::newRow("a swapped pair, ties in listing order")
        << english << false << "teh" << QList<QByteArray>{"tea", "ten", "the"};
    QTest::newRow("capitals fold")
        << english << false << "RECIEVE" << QList<QByteArray>{"receive", "relieve", "recede"};
    QTest::newRow("nothing within two") << english << false << "xylophone" << QList<QByteArray>{};
    const Entries accents = {{"Café", "kedai kopi"},
                             {"Ärger", "marah"},
                             {"naïve", "lugu"},
                             {"日本語", "bahasa Jepang"},
                             {"Straße", "jalan"}};
    QTest::newRow("accents") << accents << false << "caffe" << QList<QByteArray>{"Café"};
    QTest::newRow("accents in the term")
        << accents << false << "ärgre" << QList<QByteArray>{"Ärger"};
    QTest::newRow("other scripts") << accents << false << "日本" << QList<QByteArray>{"日本語"};
    QTest::newRow("longer than every word")
        << accents << false << "naivetycafe" << QList<QByteArray>{};
    QTest::newRow("beyond 64 characters")
        << accents << false << QString(70, 'a') << QList<QByteArray>{};
    QTest::newRow("empty dictionary") << Entries{} << false << "recieve" << QList<QByteArray>{};
    QTest::newRow("empty term") << english << false << "" << QList<QByteArray>{};
    const Entries glossary = {
        {"kuda", "horse, a large animal"}, {"rumah", "house; home"}, {"kudu", "must (kuda)"}};
    // "horse" is one swap away; "house" and "home" take 2 edits each and keep the order in which
    // the meaning holds them.
    QTest::newRow("meanings too") << glossary << true << "hrose"
                                  << QList<QByteArray>{"horse", "house", "home"};
    QTest::newRow("meanings off") << glossary << false << "hrose" << QList<QByteArray>{};
    QTest::newRow("listed words once, before the meanings'")
        << glossary << true << "kuds" << QList<QByteArray>{"kuda", "kudu"};
    QTest::newRow("a meaning's word") << glossary << true << "hom" << QList<QByteArray>{"home"};
}

void SuggestTest::nearestWords() {
    QFETCH(Entries, entries);
    QFETCH(bool, meanings);
    QFETCH(QString, term);
    QFETCH(QList<QByteArray>, expected);
    const auto index = IndexOf(entries, meanings);
    // Reference is held to the written list first, so a failure here points at the test's own
    // table and one on the next line at the search.
    QCOMPARE(Reference(*index, meanings, term), expected);
    QCOMPARE(Offered(*index, meanings, term), expected);
}

// Enough words over a few letters that the words are made and searched in many stretches on
// several cores, with many ties: the stretches' best must merge into the same three.
void SuggestTest::manyWordsOnAllCores() {
    QRandomGenerator rng(38);
    const QStringList letters = {"a", "b", "e", "k", "r", "s", "é", "ü", "ж"};
    // One word in ten is put in capitals, so some rows differ from another only before folding.
    // The last three letters take two bytes each, so byte and character counts differ.
    auto randomWord = [&](int chars) {
        QString w;
        for (int i = 0; i < chars; ++i) w += letters[rng.bounded(int(letters.size()))];
        return rng.bounded(10) == 0 ? w.toUpper() : w;
    };
    Entries entries;
    // Words have 3 to 9 characters. About one in seven has three, some 5700 words for 9 × 9 × 9 =
    // 729 possible spellings, so repeated words and equal distances are common.
    for (int i = 0; i < 40000; ++i)
        entries.push_back(
            {randomWord(3 + rng.bounded(7)), randomWord(2 + rng.bounded(6)) + " " + randomWord(8)});
    for (const bool meanings : {false, true}) {
        const auto index = IndexOf(entries, meanings);
        for (int i = 0; i < 15; ++i) {
            // Terms run from 2 to 10 characters, one shorter and one longer than the listed words,
            // and some are in capitals, which folding has to undo.
            const QString term = randomWord(2 + rng.bounded(9));
            QCOMPARE(Offered(*index, meanings, term), Reference(*index, meanings, term));
        }
    }
}

QTEST_GUILESS_MAIN(SuggestTest)
#include "tst_suggest.moc"
