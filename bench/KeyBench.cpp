// SPDX-License-Identifier: MIT
// Where a key's time goes, words only: from the new term to the final paint, beside the
// search alone (the store's part: a look at the file, then the scan) for the same term, on
// generated dictionaries of 10k, 100k and 1M words and on the real one. The summary gives,
// at each size, the worst key and the part of each key outside the search.
#include "Data.h"
#include "Dictionary.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tivor;

namespace {

// Sizes by index: 0-2 generated, 3 the real dictionary.
const int kSizes[] = {10000, 100000, 1000000, 0};
constexpr int kSizeCount = int(std::size(kSizes));
const char* const kTerms[] = {"", "a", "e", "an", "xq", "eqqqqqqe", "\xC3\xB6" /* ö */};
constexpr int kTermCount = int(std::size(kTerms));

std::map<int, std::unique_ptr<mainwindow::frmMain>> windows;
std::map<std::pair<int, int>, double> keyMs, searchMs;

QString PathOf(int size) {
    return kSizes[size] ? bench::MakeDictionary(bench::DataFolder(), kSizes[size])
                        : bench::RealDictionaryPath();
}

mainwindow::frmMain* Window(benchmark::State& state, int size) {
    auto& w = windows[size];
    if (!w) {
        const QString path = PathOf(size);
        if (path.isEmpty()) {
            state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
            return nullptr;
        }
        w = std::make_unique<mainwindow::frmMain>();
        if (!w->Load(path)) qFatal("cannot load the bench dictionary");
        w->show();
        QCoreApplication::processEvents();
    }
    return w.get();
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The term typed into the search box (after another, so that the list changes), to the
// final paint after the view has laid out its scroll bar.
void WordsKey(benchmark::State& state) {
    const int size = int(state.range(0)), t = int(state.range(1));
    mainwindow::frmMain* w = Window(state, size);
    if (!w) return;
    auto* search = w->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* list = w->findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    const QString term = QString::fromUtf8(kTerms[t]);
    const QString other = term.isEmpty() ? QStringLiteral("xq") : QString();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search->setText(other);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        search->setText(term);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        total += Since(start);
    }
    state.counters["rows"] = list->model()->rowCount();
    keyMs[{size, t}] = total / double(state.iterations());
}

// The store's part of the same key, on a connection of its own to the same file.
std::map<int, std::unique_ptr<store::Dictionary>> dictionaries;

void WordsSearch(benchmark::State& state) {
    const int size = int(state.range(0)), t = int(state.range(1));
    auto& d = dictionaries[size];
    if (!d) {
        const QString path = PathOf(size);
        if (path.isEmpty()) {
            state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
            return;
        }
        store::DbError error;
        d = store::Dictionary::OpenDictionary(path, &error);
        store::Listing all;
        if (!d || d->Search(QString(), &all)) qFatal("cannot read the bench dictionary");
    }
    const QString term = QString::fromUtf8(kTerms[t]);
    store::Listing listing;
    double total = 0;
    for (auto _ : state) {
        listing = store::Listing();
        const auto start = std::chrono::steady_clock::now();
        if (d->Search(term, &listing)) state.SkipWithError("search failed");
        total += Since(start);
    }
    state.counters["rows"] = static_cast<double>(listing.size());
    searchMs[{size, t}] = total / double(state.iterations());
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < kSizeCount; ++size)
        for (int t = 0; t < kTermCount; ++t) b->Args({size, t});
}

}  // namespace

BENCHMARK(WordsKey)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WordsSearch)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per size: the worst key, the key that matches nothing, and the most any key spent outside
// the search; then the windows go, while the application still lives.
void FinishKeyBench() {
    if (!keyMs.empty()) std::printf("\nWords only, a key to the final paint:\n");
    for (int size = 0; size < kSizeCount; ++size) {
        double worst = 0, outside = 0, none = -1;
        std::string worstTerm;
        for (int t = 0; t < kTermCount; ++t) {
            const auto key = keyMs.find({size, t});
            if (key == keyMs.end()) continue;
            if (key->second > worst) {
                worst = key->second;
                worstTerm = *kTerms[t] ? kTerms[t] : "\"\"";
            }
            if (std::string(kTerms[t]) == "eqqqqqqe") none = key->second;
            const auto search = searchMs.find({size, t});
            if (search != searchMs.end()) outside = std::max(outside, key->second - search->second);
        }
        if (worst == 0) continue;
        std::printf(
            "  %-8s worst %.2f ms ('%s'), no match %.2f ms, outside the search at most %.2f ms\n",
            kSizes[size] ? std::to_string(kSizes[size]).c_str() : "real", worst, worstTerm.c_str(),
            none, outside);
    }
    windows.clear();
    dictionaries.clear();
}
