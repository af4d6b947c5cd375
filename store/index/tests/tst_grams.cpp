// SPDX-License-Identifier: MIT
// The meanings' grams: whatever the text and whatever changed since they were made, a search
// that looks in them finds exactly the rows the scan alone finds.
#include "Dictionary.h"
#include "Fixture.h"
#include "Fold.h"
#include "GramMaker.h"
#include "Scan.h"
#include "WordIndex.h"

#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <thread>

using namespace tivor;
using store::RowNumbers;
using store::WordIndex;

namespace {

// The rows the scan alone finds, as every search did before the grams.
RowNumbers ByScan(const WordIndex& index, const QByteArray& folded) {
    // The switch is set outside the index and holds for later searches too, so it goes back on
    // before the rows are returned; a Find after this one looks in the grams again. It ends
    // switched on whatever it was before.
    store::UseGrams(false);
    RowNumbers rows = index.Find(folded, true);
    store::UseGrams(true);
    return rows;
}

// Texts of a kind, made from the seed; long enough together to fill several blocks.
enum class Text { Latin, Accents, Kana, RepeatedLetters, Mixed };

// RandomText draws places in these strings, not distinct letters, so repeating a letter makes it
// commoner: in "eqqe " a q comes up two times in five. Latin holds no q, so there "eqqqqqqe" comes
// only from the rows MakeIndex plants. Each character must fit one QChar, since both RandomText
// and the cuts in TermsFor work on single QChars and would split a surrogate pair.
QString Letters(Text kind) {
    switch (kind) {
        case Text::Latin:
            return QStringLiteral("abcdeefghiijklmnnoprssttuw     ,;");
        case Text::Accents:
            return QStringLiteral("aäáàeéèiíoöőóuüűúßcçnñ  ÆŒ");
        case Text::Kana:
            return QStringLiteral("のはにをがでとあいうえおカタナ漢字 ");
        case Text::RepeatedLetters:
            return QStringLiteral("eqqe ");
        case Text::Mixed:
            return QStringLiteral("aeiouqxzöüßのカ字 Ωω");
    }
    return {};
}

// The length is drawn evenly from 0 to `most`, both included, so empty words and empty meanings
// turn up among the rows.
QString RandomText(QRandomGenerator& rng, const QString& letters, int most) {
    QString text;
    const int n = int(rng.bounded(most + 1));
    for (int i = 0; i < n; ++i) text += letters[int(rng.bounded(letters.size()))];
    return text;
}

struct Made {
    std::vector<std::pair<QString, QString>> rows;  // word, meaning; Id = place + 1
    std::shared_ptr<const WordIndex> index;
};

// The same arguments give the same rows, as the one generator is seeded here and drawn from in a
// fixed order: word, then meaning, row by row.
Made MakeIndex(Text kind, quint32 seed, int rows, int longestMeaning) {
    QRandomGenerator rng(seed);
    const QString letters = Letters(kind);
    Made made;
    WordIndex::Builder builder;
    for (int i = 0; i < rows; ++i) {
        QString word = RandomText(rng, letters, 12);
        QString meaning = RandomText(rng, letters, longestMeaning);
        // Places 0, 97, 194 and so on: 62 of 6000 rows, but only the first of 40. Place 0 has Id
        // 1, the row agreeWithTheScan removes first, so a removal takes away a match of the rare
        // term.
        if (i % 97 == 0) meaning = QStringLiteral("eqqqqqqe schaft");  // rare, in several blocks
        builder.Add(i + 1, word.toUtf8());
        builder.AddMeaning(i + 1, meaning.toUtf8());
        made.rows.emplace_back(word, meaning);
    }
    made.index = builder.Finish();
    return made;
}

// Terms of every length: short ones (the scan alone answers), pieces of rows (which match),
// pieces that run from one row's meaning into the next's (which must not), and a term
// longer than any meaning.
std::vector<QByteArray> TermsFor(const Made& made, quint32 seed) {
    // Another seed than MakeIndex used, so the draws here don't repeat those that made the rows.
    QRandomGenerator rng(seed ^ 0x5eed);
    std::vector<QByteArray> terms = {"e",    "q",        "eq",     "qq",  "eqq",     "qqq",
                                     "eqqe", "eqqqqqqe", "schaft", "a b", "ö",       "の",
                                     "のは", "カタナ",   "ss",     "ß",   "strasse", "ωω"};
    terms.push_back(QByteArray(5000, 'e'));
    // Every third piece is cut from a word, the others from meanings. A cut asks for 1 to 8
    // characters and gets fewer where the text ends first; an empty text gives no term, so fewer
    // than 40 may be added.
    for (int i = 0; i < 40; ++i) {
        const auto& row = made.rows[rng.bounded(int(made.rows.size()))];
        const QString& text = i % 3 == 0 ? row.first : row.second;
        if (text.isEmpty()) continue;
        const int from = int(rng.bounded(text.size()));
        terms.push_back(text.mid(from, 1 + int(rng.bounded(8))).toUtf8());
    }
    // There are 19 terms before the random pieces and at most 59 after them, so the limit of 70
    // leaves room for 11 or more of these joined ones. With 40 rows the step of 131 allows just
    // one.
    for (std::size_t r = 0; r + 1 < made.rows.size() && terms.size() < 70; r += 131) {
        const QString a = made.rows[r].second.right(2), b = made.rows[r + 1].second.left(2);
        terms.push_back((a + b).toUtf8());
    }
    // Find is given folded keys here, so the terms are folded as a search term would be. Those
    // that fold to nothing, such as the join of two empty meanings, are dropped.
    std::vector<QByteArray> folded;
    for (const QByteArray& term : terms) {
        const QByteArray key = store::FoldKey(QByteArrayView(term));
        if (!key.isEmpty()) folded.push_back(key);
    }
    return folded;
}

// Compares row numbers and their order, with both searches run on the same index, so a change to
// the index can't show as a difference. QFAIL returns from this function only: the first term that
// differs is reported and the caller goes on to its next step.
void CompareAll(const WordIndex& index, const std::vector<QByteArray>& terms, const char* when) {
    for (const QByteArray& term : terms) {
        const RowNumbers scanned = ByScan(index, term);
        const RowNumbers found = index.Find(term, true);
        if (found != scanned)
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\" finds %3 rows, the scan %4")
                                 .arg(QString::fromUtf8(when), QString::fromUtf8(term))
                                 .arg(found.size())
                                 .arg(scanned.size())));
    }
}

qsizetype ListedRow(const WordIndex& index, qint64 id) { return qsizetype(index.RowOf(id)); }

// Polls with a 1 ms sleep, up to 20000 times, so it gives up after 20 seconds or somewhat more.
// CatchUp is called on this thread in each round; an error from it ends the wait with false. Grams
// that are ready at once return true without a call to it.
bool WaitForGrams(store::Dictionary& d) {
    for (int i = 0; i < 20000 && !d.GramsReady(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (d.CatchUp()) return false;
    }
    return d.GramsReady();
}

// Ids in listing order, so comparing two of these lists checks the order of the rows as well as
// which were found.
std::vector<qint64> Ids(const store::Listing& listing) {
    std::vector<qint64> ids;
    for (std::size_t i = 0; i < listing.size(); ++i) ids.push_back(listing.IdAt(i));
    return ids;
}

}  // namespace

// The first test drives WordIndex and GramMaker directly, making grams at a known moment; the
// second goes through a Dictionary on a database file and has to wait for them.
class GramsTest : public QObject {
    Q_OBJECT
private slots:
    void agreeWithTheScan_data();
    void agreeWithTheScan();
    void dictionaryAgreesThroughChanges_data();
    void dictionaryAgreesThroughChanges();
};

// Kinds travel as int, which needs no metatype declaration, and are cast back in the test. Row
// count and meaning length are varied against each other: 70000 rows of at most 6 characters put
// many keys in a block, 40 rows of at most 30 make a small index.
void GramsTest::agreeWithTheScan_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("longestMeaning");
    QTest::newRow("latin, several blocks") << int(Text::Latin) << 1u << 6000 << 400;
    QTest::newRow("accents") << int(Text::Accents) << 2u << 4000 << 300;
    QTest::newRow("kana, multi-byte") << int(Text::Kana) << 3u << 3000 << 200;
    QTest::newRow("repeated letters") << int(Text::RepeatedLetters) << 4u << 5000 << 250;
    QTest::newRow("mixed scripts") << int(Text::Mixed) << 5u << 4000 << 300;
    QTest::newRow("short meanings, many rows a block") << int(Text::Latin) << 6u << 70000 << 6;
    QTest::newRow("one block, few rows") << int(Text::Latin) << 7u << 40 << 30;
}

// Made grams, then changes that leave some blocks without them (scanned), then grams again.
void GramsTest::agreeWithTheScan() {
    QFETCH(int, kind);
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, longestMeaning);
    Made made = MakeIndex(Text(kind), seed, rows, longestMeaning);
    const std::vector<QByteArray> terms = TermsFor(made, seed);
    // MakeNow has finished its work when it returns, so the check below can ask that no block
    // lacks grams. Without that check a block left out would simply be scanned, and the comparison
    // would pass without testing its grams.
    store::GramMaker::MakeNow(*made.index);
    QVERIFY(made.index->BlocksWithoutGrams().empty());
    CompareAll(*made.index, terms, "made");

    // Another index made from this one by changes: the blocks changed lose their grams.
    auto changed = made.index->WithInserted(rows + 1, "eqqqqqqe", "qqq eqqqqqqe schaft のは");
    // Removal goes by Id, not by row number. Each With... call returns another index, and
    // `made.index` is compared again below to show that its rows and grams still agree.
    changed = changed->WithRemoved(1);
    changed = changed->WithRemoved(qint64(rows / 2));
    CompareAll(*changed, terms, "changed, by copies");
    CompareAll(*made.index, terms, "the index changes were made from");

    // Changes in place, to the one owner.
    auto own = std::const_pointer_cast<WordIndex>(changed);
    // `own` and `changed` point to the same object, so these changes show through both, while
    // `made.index` is a separate one. An empty meaning is added as well as one equal to the rare
    // term, and the Ids continue after rows + 1, which is taken.
    own->InsertInPlace(rows + 2, "zz", "");
    own->InsertInPlace(rows + 3, "schaftschaft", "eqqqqqqe");
    own->RemoveInPlace(qint64(rows / 3));
    QVERIFY(ListedRow(*own, rows + 3) < qsizetype(own->size()));
    CompareAll(*own, terms, "changed in place");
    store::GramMaker::MakeNow(*own);
    CompareAll(*own, terms, "grams made again");
}

void GramsTest::dictionaryAgreesThroughChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("our save") << "save";
    QTest::newRow("our delete") << "delete";
    QTest::newRow("another program adds") << "other adds";
    QTest::newRow("another program changes a meaning in place") << "other changes";
    QTest::newRow("another program removes") << "other removes";
}

void GramsTest::dictionaryAgreesThroughChanges() {
    QFETCH(QString, change);
    QRandomGenerator rng(11);
    std::vector<test::Word> words;
    // Every fiftieth row, 100 in all, has the fixed meaning, so "eqqqqqqe" and "strasse" have rows
    // to find whatever the generator gives.
    for (int i = 0; i < 5000; ++i)
        words.push_back({RandomText(rng, Letters(Text::Accents), 10),
                         i % 50 ? RandomText(rng, Letters(Text::Mixed), 300)
                                : QStringLiteral("Straße eqqqqqqe")});
    test::DictionaryFile file(words);
    store::DbError error;
    auto d = store::Dictionary::OpenDictionary(file.Path(), &error);
    QVERIFY(d);
    store::Listing listing;
    QVERIFY(!d->Search(QString(), &listing));
    // The grams are made from the meanings, so searching these is turned on before the wait.
    d->SearchMeanings(true);
    QVERIFY(WaitForGrams(*d));
    // "neu wort" can't come from the random texts, as their letters hold no w. The save, the other
    // program's insert and its update each bring it in, so a search that missed the change would
    // be seen on this term.
    const QStringList terms = {QStringLiteral("eqqqqqqe"), QStringLiteral("strasse"),
                               QStringLiteral("Ωω"),       QStringLiteral("のカ字"),
                               QStringLiteral("qx"),       QStringLiteral("ößü"),
                               QStringLiteral("zzzzzzzz"), QStringLiteral("neu wort")};
    // Both listings come from the same Dictionary one after the other, with only the switch
    // changed between them.
    auto compare = [&](const char* when) {
        for (const QString& term : terms) {
            store::Listing withGrams, scanned;
            QVERIFY(!d->Search(term, &withGrams));
            store::UseGrams(false);
            QVERIFY(!d->Search(term, &scanned));
            store::UseGrams(true);
            QVERIFY2(Ids(withGrams) == Ids(scanned),
                     qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(when), term)));
        }
    };
    compare("made");

    // Opened after the first comparison, as a second connection to the same file: what it writes
    // reaches `d` from outside, not through Insert or Delete.
    test::OtherConnection other(file.Path());
    if (change == "save") {
        QVERIFY(!d->Insert(QStringLiteral("neu"), QStringLiteral("neu wort eqqqqqqe")));
    } else if (change == "delete") {
        // Delete takes a whole entry, so one is listed and read first. The size check keeps
        // IdAt(0) from being asked of an empty listing.
        QVERIFY(!d->Search(QStringLiteral("eqqqqqqe"), &listing));
        QVERIFY(listing.size() > 0);
        store::Entry entry;
        QVERIFY(!d->ReadEntry(listing.IdAt(0), &entry));
        QVERIFY(!d->Delete(entry));
    } else if (change == "other adds") {
        other.Insert(QStringLiteral("anders"), QStringLiteral("neu wort strasse"));
    } else if (change == "other changes") {
        other.Exec("UPDATE EngToMalay SET IstilahDesc = 'neu wort' WHERE Id % 50 = 1");
    } else {
        other.Exec("DELETE FROM EngToMalay WHERE Id % 7 = 3");
    }
    compare("just after");  // the blocks changed are scanned until their grams are made again
    // Reading has to end before the wait for grams, since rows still being read could change
    // blocks again. Running out of rounds isn't a failure in itself; the check after the loop
    // decides.
    for (int i = 0; i < 20000 && d->Reading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(!d->CatchUp());
    }
    QVERIFY(WaitForGrams(*d));
    compare("grams made again");
}

QTEST_GUILESS_MAIN(GramsTest)
#include "tst_grams.moc"
