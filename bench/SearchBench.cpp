// SPDX-License-Identifier: MIT
// The search alone on the real dictionary, without the window, beside the floor: one read of
// as many bytes as the folded keys hold, on one core. What a keystroke costs beyond these
// two is the view's.
#include "Data.h"
#include "Dictionary.h"
#include "Scan.h"
#include "WorstTerms.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <cstring>
#include <memory>

using namespace tivor;

namespace {

std::unique_ptr<store::Dictionary> realDictionary;

store::Dictionary* Real(benchmark::State& state) {
    if (!realDictionary) {
        const QString path = bench::RealDictionaryPath();
        if (path.isEmpty()) {
            state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
            return nullptr;
        }
        store::DbError error;
        realDictionary = store::Dictionary::OpenDictionary(path, &error);
        store::Listing all;
        if (!realDictionary || realDictionary->Search(QString(), &all))
            qFatal("cannot read real.mdb");
    }
    return realDictionary.get();
}

// The second argument is how many cores the scan may use (0: all).
void RealSearch(benchmark::State& state) {
    store::Dictionary* dictionary = Real(state);
    if (!dictionary) return;
    const QString term = QString::fromUtf8(bench::kRealTerms[state.range(0)]);
    store::LimitScanCores(static_cast<std::size_t>(state.range(1)));
    store::Listing listing;
    for (auto _ : state) {
        listing = store::Listing();
        if (dictionary->Search(term, &listing)) state.SkipWithError("search failed");
    }
    store::LimitScanCores(0);
    state.counters["rows"] = static_cast<double>(listing.size());
}

// The slowest of the terms found in the words' own text (WorstTermCandidates), by the search
// alone, each the fastest of a few runs; the argument is how many cores it may use (0: all).
// Its time is the worst term's, its label that term.
void RealWorstSearch(benchmark::State& state) {
    store::Dictionary* dictionary = Real(state);
    if (!dictionary) return;
    store::Listing all;
    if (dictionary->Search(QString(), &all)) state.SkipWithError("search failed");
    std::vector<QByteArray> terms = bench::WorstTermCandidates(*all.index, false);
    for (int t = 1; t < bench::kRealTermCount; ++t) terms.push_back(bench::kRealTerms[t]);
    store::LimitScanCores(static_cast<std::size_t>(state.range(0)));
    double worst = 0;
    std::size_t worstRows = 0;
    QByteArray worstTerm;
    for (auto _ : state) {
        worst = 0;
        for (const QByteArray& term : terms) {
            double best = 1e9;
            std::size_t rows = 0;
            for (int i = 0; i < 5; ++i) {
                store::Listing listing;
                const auto start = std::chrono::steady_clock::now();
                if (dictionary->Search(QString::fromUtf8(term), &listing))
                    state.SkipWithError("search failed");
                best = std::min(
                    best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
                rows = listing.size();
            }
            if (best > worst) {
                worst = best;
                worstRows = rows;
                worstTerm = term;
            }
        }
        state.SetIterationTime(worst);
    }
    store::LimitScanCores(0);
    state.counters["rows"] = static_cast<double>(worstRows);
    state.counters["terms"] = static_cast<double>(terms.size());
    state.SetLabel(worstTerm.toStdString());
}

// One core reading the keys' worth of bytes once, looking for a byte that is not there.
void ReadKeysOnce(benchmark::State& state) {
    store::Dictionary* dictionary = Real(state);
    if (!dictionary) return;
    store::Listing all;
    if (dictionary->Search(QString(), &all)) state.SkipWithError("search failed");
    const QByteArray bytes(all.index->Bytes(), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(bytes.constData(), 'z', std::size_t(bytes.size())));
    state.counters["MB"] = bytes.size() / 1e6;
}

// After another program has added a word: from the key, answered from the rows added, until
// the whole read that follows in the background has been taken in.
void RealReadInBackground(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    if (path.isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    store::DbError error;
    auto dictionary = store::Dictionary::OpenDictionary(path, &error);
    store::Listing listing;
    if (!dictionary || dictionary->Search(QString(), &listing)) qFatal("cannot read real.mdb");
    sqlite3* other = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(other, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(other,
                     "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('zz outside', 'm')",
                     nullptr, nullptr, nullptr);
        listing = store::Listing();
        state.ResumeTiming();
        if (dictionary->Search(QStringLiteral("a"), &listing)) state.SkipWithError("failed");
        while (dictionary->Reading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (dictionary->CatchUp()) state.SkipWithError("failed");
        }
        state.PauseTiming();
        sqlite3_exec(other, "DELETE FROM EngToMalay WHERE Istilah = 'zz outside'", nullptr, nullptr,
                     nullptr);
        listing = store::Listing();
        if (dictionary->Search(QStringLiteral("a"), &listing)) state.SkipWithError("failed");
        state.ResumeTiming();
    }
    sqlite3_close(other);
}

}  // namespace

BENCHMARK(RealReadInBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ReadKeysOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RealWorstSearch)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(RealSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, bench::kRealTermCount - 1, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ReleaseRealDictionary() { realDictionary.reset(); }
