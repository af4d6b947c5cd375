// SPDX-License-Identifier: MIT
// "Did you mean" on the real dictionary: the hint's time after the list's paint in the window,
// the search alone on one core and on all, the making of its words and their memory against
// the file; in one run beside it hunspell's own suggestions for the same terms and a
// symmetric-delete index of the same words; and how often one typo in a word of the bundled
// dictionary still offers that word. bench/suggest-bench.sh installs hunspell when absent.
#include "CorePool.h"
#include "Data.h"
#include "Dictionary.h"
#include "Fold.h"
#include "Harness.h"
#include "ReturnMemory.h"
#include "ReportList.h"
#include "Suggest.h"
#include "SuggestAnchors.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace tivor;

namespace {

struct Real {
    std::unique_ptr<store::Dictionary> dictionary;
    std::shared_ptr<const store::WordIndex> index;
    std::vector<QString> terms;  // typing slips of its words that list nothing
};
std::unique_ptr<Real> real;

// One slip in a word: a letter dropped, doubled, changed or swapped with the next (a swap
// of two equal letters is tried again, as it changes nothing).
QString WithSlip(const QString& word, QRandomGenerator& rng) {
    for (;;) {
        QString t = word;
        const int at = int(rng.bounded(qint64(t.size())));
        switch (rng.bounded(4)) {
            case 0:
                t.remove(at, 1);
                break;
            case 1:
                t.insert(at, t[at]);
                break;
            case 2:
                t[at] = QChar(u'a' + (t[at].unicode() - u'a' + 1 + rng.bounded(25)) % 26);
                break;
            default:
                if (at + 1 < t.size())
                    std::swap(t[at], t[at + 1]);
                else
                    t.remove(at, 1);
        }
        if (t != word) return t;
    }
}

bool AllLetters(const QString& w) {
    for (QChar c : w)
        if (c < u'a' || c > u'z') return false;
    return true;
}

Real* RealWords(benchmark::State& state) {
    if (!real) {
        const QString path = bench::RealDictionaryPath();
        if (path.isEmpty()) {
            state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
            return nullptr;
        }
        real = std::make_unique<Real>();
        store::DbError error;
        real->dictionary = store::Dictionary::OpenDictionary(path, &error);
        store::Listing all;
        if (!real->dictionary || real->dictionary->Search(QString(), &all))
            qFatal("cannot read real.mdb");
        real->index = all.index;
        // Plain words of 6 to 12 letters at even steps, each with one slip, that list nothing.
        QRandomGenerator rng(38);
        const std::size_t n = real->index->size();
        for (std::size_t row = 0; row < n && real->terms.size() < 40; row += n / 997) {
            const QString word = QString::fromUtf8(store::FoldKey(real->index->WordAt(row)));
            if (word.size() < 6 || word.size() > 12 || !AllLetters(word)) continue;
            const QString term = WithSlip(word, rng);
            store::Listing listing;
            if (real->dictionary->Search(term, &listing)) qFatal("cannot search real.mdb");
            if (listing.size() == 0) real->terms.push_back(term);
        }
    }
    return real.get();
}

long ProcStatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The peak resident size starts again from the present one (Linux 4.0 on).
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The first argument is how many cores the search may use: 0 for all, 1 for one.
void RealNearest(benchmark::State& state) {
    Real* r = RealWords(state);
    if (!r) return;
    const auto words = store::SuggestWords::Build(r->index, false);
    std::unique_ptr<store::CorePool::Alone> alone;
    if (state.range(0) == 1) alone = std::make_unique<store::CorePool::Alone>();
    std::size_t next = 0, offered = 0;
    for (auto _ : state) {
        const QString& term = r->terms[next++ % r->terms.size()];
        offered += store::NearestWords(*words, store::FoldKey(term)).size();
    }
    state.counters["offered_per_term"] = double(offered) / double(state.iterations());
}

// The words compared with, made from the index: the listed words alone (0) or with the
// meanings' words (1); their memory against the file's size.
void RealSuggestWords(benchmark::State& state) {
    Real* r = RealWords(state);
    if (!r) return;
    std::shared_ptr<const store::WordIndex> index = r->index;
    if (state.range(0) == 1) {
        r->dictionary->SearchMeanings(true);
        store::Listing listing;
        while (!r->dictionary->MeaningsReady()) {
            QTest::qWait(20);
            (void)r->dictionary->CatchUp();
        }
        if (r->dictionary->Search(QString(), &listing)) qFatal("cannot search real.mdb");
        index = listing.index;
    }
    std::shared_ptr<const store::SuggestWords> words;
    long peakGrowthKiB = 0;
    for (auto _ : state) {
        words.reset();
        state.PauseTiming();
        store::ReturnFreedMemory();
        ResetPeakResident();
        const long before = ProcStatusKiB("VmRSS:");
        state.ResumeTiming();
        words = store::SuggestWords::Build(index, state.range(0) == 1);
        peakGrowthKiB = std::max(peakGrowthKiB, ProcStatusKiB("VmHWM:") - before);
    }
    const double file = double(QFileInfo(bench::RealDictionaryPath()).size());
    state.counters["peak_while_made_over_file"] = peakGrowthKiB * 1024.0 / file;
    state.counters["words"] = double(words->size());
    state.counters["MB"] = double(words->Bytes()) / 1e6;
    state.counters["memory_over_file"] = double(words->Bytes()) / file;
    if (state.range(0) == 1) r->dictionary->SearchMeanings(false);
}

// When a widget first began to paint since Start while `when` held, by the benchmark's clock
// (0: not yet).
class PaintClock : public QObject {
public:
    PaintClock(QWidget* widget, std::function<bool()> when)
        : QObject(widget), when_(std::move(when)) {
        widget->installEventFilter(this);
    }
    void Start() { at = 0; }
    qint64 at = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at == 0 && when_())
            at = static_cast<bench::BenchApplication*>(QCoreApplication::instance())->NowNs();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> when_;
};

// In the window, from the key that makes a term list nothing: from the start of the list's
// first paint to the start of the hint's ("list_ms": from the key to that first paint).
void RealHintAfterPaint(benchmark::State& state) {
    Real* r = RealWords(state);
    mainwindow::frmMain* window = r ? bench::RealWindow(state) : nullptr;
    if (!window) return;
    auto* app = static_cast<bench::BenchApplication*>(QCoreApplication::instance());
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    // The status bar's panel shows rich text while it offers words.
    auto* panel = window->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"));
    auto* list = window->findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    if (!panel || !list) qFatal("the window has no status panel or list");
    auto hintShown = [panel] { return panel->textFormat() == Qt::RichText; };
    QWindow* handle = window->windowHandle();
    // The words compared with are made once, at the first term that lists nothing.
    box->setText(r->terms.front());
    QElapsedTimer made;
    made.start();
    while (!hintShown() && made.elapsed() < 20000) QCoreApplication::processEvents();
    auto* hintClock = new PaintClock(panel, hintShown);
    auto* listClock = new PaintClock(list->viewport(), [] { return true; });
    std::size_t next = 0;
    double listMs = 0;
    for (auto _ : state) {
        const QString term = r->terms[next++ % r->terms.size()];
        box->setText(term.chopped(1));
        bench::Settle();
        const QString last = term.right(1);
        const auto key = Qt::Key(last.front().toUpper().unicode());
        hintClock->Start();
        listClock->Start();
        const qint64 start = app->NowNs();
        QTest::sendKeyEvent(QTest::Press, handle, key, last, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, handle, key, last, Qt::NoModifier);
        QElapsedTimer limit;
        limit.start();
        while (!hintClock->at && limit.elapsed() < 5000) QCoreApplication::processEvents();
        if (box->text() != term) qFatal("the search box holds the wrong term");
        if (!hintClock->at || !listClock->at) {
            state.SkipWithError("no hint shown");
            break;
        }
        listMs += (listClock->at - start) / 1e6;
        state.SetIterationTime((hintClock->at - listClock->at) / 1e9);
    }
    delete hintClock;
    delete listClock;
    state.counters["list_ms"] = listMs / double(state.iterations());
}

// Ours, hunspell's suggestions for the same terms (its own English dictionary, through its
// pipe, started once), and a symmetric-delete index of our words: ratios in one run.
void SuggestAnchors(benchmark::State& state) {
    Real* r = RealWords(state);
    if (!r) return;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto words = store::SuggestWords::Build(r->index, false);
        const double oursBuild = clock.nsecsElapsed() / 1e9;
        clock.restart();
        for (const QString& term : r->terms)
            benchmark::DoNotOptimize(store::NearestWords(*words, store::FoldKey(term)));
        const double ours = clock.nsecsElapsed() / 1e6 / double(r->terms.size());

        const bench::SymmetricDelete symmetric(*words);
        clock.restart();
        for (const QString& term : r->terms)
            benchmark::DoNotOptimize(symmetric.Nearest(store::FoldKey(term)));
        const double symmetricMs = clock.nsecsElapsed() / 1e6 / double(r->terms.size());

        state.counters["ours_ms_per_term"] = ours;
        state.counters["ours_build_s"] = oursBuild;
        state.counters["ours_MB"] = double(words->Bytes()) / 1e6;
        state.counters["symdel_ms_per_term"] = symmetricMs;
        state.counters["symdel_build_s"] = symmetric.BuildSeconds();
        state.counters["symdel_MB"] = double(symmetric.Bytes()) / 1e6;
        state.counters["symdel_build_over_ours"] = symmetric.BuildSeconds() / oursBuild;
        state.counters["symdel_memory_over_ours"] =
            double(symmetric.Bytes()) / double(words->Bytes());

        bench::Hunspell hunspell;
        if (!hunspell.Started()) {
            state.counters["hunspell_ms_per_term"] = -1;  // not installed
            continue;
        }
        clock.restart();
        for (const QString& term : r->terms) benchmark::DoNotOptimize(hunspell.Suggest(term));
        const double hunspellMs = clock.nsecsElapsed() / 1e6 / double(r->terms.size());
        state.counters["hunspell_ms_per_term"] = hunspellMs;
        state.counters["hunspell_over_ours"] = hunspellMs / ours;
    }
}

// 1,000 words of the bundled dictionary, each with one slip: how often the word meant is
// among the three offered (ours, and hunspell's on its own dictionary), in percent.
void SuggestQuality(benchmark::State& state) {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Tivor.mdb");
    store::DbError error;
    auto dictionary = store::Dictionary::OpenDictionary(path, &error);
    store::Listing all;
    if (!dictionary || dictionary->Search(QString(), &all) || all.size() == 0) {
        state.SkipWithError("no bundled Tivor.mdb beside the benchmark");
        return;
    }
    const auto words = store::SuggestWords::Build(all.index, false);
    bench::Hunspell hunspell;
    for (auto _ : state) {
        QRandomGenerator rng(1000);
        int found = 0, hunspellFound = 0, listNothing = 0, foundListingNothing = 0;
        constexpr int kWords = 1000;
        for (int i = 0; i < kWords; ++i) {
            const std::size_t row = rng.bounded(quint32(all.size()));
            const QByteArray meant = store::FoldKey(all.index->WordAt(row));
            const QString term = WithSlip(QString::fromUtf8(all.index->WordAt(row)), rng);
            bool hit = false;
            const auto offeredWords = store::NearestWords(*words, store::FoldKey(term));
            for (const QByteArray& offered : offeredWords)
                hit = hit || store::FoldKey(QByteArrayView(offered)) == meant;
            found += hit;
            store::Listing listing;
            if (dictionary->Search(term, &listing)) qFatal("cannot search Tivor.mdb");
            listNothing += listing.size() == 0;
            foundListingNothing += listing.size() == 0 && hit;
            if (hunspell.Started()) {
                const QStringList offered = hunspell.Suggest(term);
                for (int k = 0; k < std::min<int>(3, int(offered.size())); ++k)
                    if (store::FoldKey(offered[k]) == meant) {
                        ++hunspellFound;
                        break;
                    }
            }
        }
        state.counters["found_percent"] = found * 100.0 / kWords;
        state.counters["hunspell_found_percent"] =
            hunspell.Started() ? hunspellFound * 100.0 / kWords : -1;
        state.counters["terms_listing_nothing"] = listNothing;
        state.counters["found_percent_of_those"] = foundListingNothing * 100.0 / listNothing;
    }
}

}  // namespace

BENCHMARK(RealNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RealSuggestWords)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(RealHintAfterPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(SuggestAnchors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SuggestQuality)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ReleaseSuggestBench() { real.reset(); }
