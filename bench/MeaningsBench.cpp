// SPDX-License-Identifier: MIT
// Search Meanings Too on the real dictionary: a key from the term to the final paint with the
// meanings searched, the search alone on one core and on all, beside one read of the folded
// meanings' bytes (the floor of a term that matches nothing); turning it on; resident memory
// against the file. A summary of ratios, from this run only, is printed at the end.
#include "CorePool.h"
#include "Data.h"
#include "Dictionary.h"
#include "DictionaryLocation.h"
#include "ReportList.h"
#include "Scan.h"
#include "frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace tivor;

namespace {

const char* const kTerms[] = {
    "",   "a",      "e",     "n",        "ung",  "\xE3\x81\xAE" /* の */, "\xC3\xB6" /* ö */,
    "xq", "schaft", "house", "eqqqqqqe", "rumah"};
constexpr int kTermCount = int(std::size(kTerms));
constexpr int kNoMatch = 10;  // "eqqqqqqe"

// Milliseconds a case took on average, by name, for the summary.
std::map<std::string, double> measured;

void Note(const std::string& name, double ms) { measured[name] = ms; }

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    long value = 0;
    while (status >> word) {
        if (word == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Every window of the benchmark keeps its settings in a folder of its own, not the user's,
// from the start: a user's Search Meanings Too would turn the meanings on for every window.
struct SettingsAside {
    QTemporaryDir folder;
    SettingsAside() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path())); }
} settingsAside;

// A window turned the meanings on, which it notes in the settings: windows made after it
// start with them off, as every benchmark but these expects.
void ForgetMeaningsSetting() { QSettings(windowing::SettingsFile(), QSettings::IniFormat).clear(); }

QString Path(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    if (path.isEmpty()) state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
    return path;
}

QAction* Item(mainwindow::frmMain& window) {
    return window.findChild<QAction*>(QStringLiteral("mnuSearchMeanings"));
}

// Until the status bar no longer says the meanings are being read.
bool WaitForMeanings(mainwindow::frmMain& window) {
    auto* status = window.findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"));
    QElapsedTimer waited;
    waited.start();
    while (status->text().contains(QStringLiteral("reading meanings")) &&
           waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    return !status->text().contains(QStringLiteral("reading meanings"));
}

std::unique_ptr<mainwindow::frmMain> window;

mainwindow::frmMain* Window(benchmark::State& state) {
    if (!window) {
        const QString path = Path(state);
        if (path.isEmpty()) return nullptr;
        window = std::make_unique<mainwindow::frmMain>();
        if (!window->Load(path)) qFatal("cannot load real.mdb");
        window->show();
        Item(*window)->setChecked(true);
        ForgetMeaningsSetting();
        if (!WaitForMeanings(*window)) qFatal("the meanings never came in");
    }
    return window.get();
}

// From the new term to the final paint, after the view has laid out its scroll bar; each
// time from another term, so that the row count changes.
void RealMeaningsRefill(benchmark::State& state) {
    mainwindow::frmMain* w = Window(state);
    if (!w) return;
    auto* list = w->findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    const QString term = QString::fromUtf8(kTerms[state.range(0)]);
    const QString other = term.isEmpty() ? QStringLiteral("xq") : QString();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->ShowWords(other);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w->ShowWords(term);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    state.counters["rows"] = list->model()->rowCount();
    Note("refill/" + std::to_string(state.range(0)), total / double(state.iterations()));
}

std::unique_ptr<store::Dictionary> dictionary;

store::Dictionary* Dictionary(benchmark::State& state) {
    if (!dictionary) {
        const QString path = Path(state);
        if (path.isEmpty()) return nullptr;
        store::DbError error;
        dictionary = store::Dictionary::OpenDictionary(path, &error);
        store::Listing all;
        if (!dictionary || dictionary->Search(QString(), &all)) qFatal("cannot read real.mdb");
        dictionary->SearchMeanings(true);
        while (!dictionary->MeaningsReady()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (dictionary->CatchUp()) qFatal("cannot read real.mdb");
        }
    }
    return dictionary.get();
}

// The search alone; the second argument is how many cores it may use (0: all).
void RealMeaningsSearch(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    const QString term = QString::fromUtf8(kTerms[state.range(0)]);
    store::LimitScanCores(static_cast<std::size_t>(state.range(1)));
    store::Listing listing;
    double total = 0;
    for (auto _ : state) {
        listing = store::Listing();
        const auto start = std::chrono::steady_clock::now();
        if (d->Search(term, &listing)) state.SkipWithError("search failed");
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    store::LimitScanCores(0);
    state.counters["rows"] = static_cast<double>(listing.size());
    Note("search/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)),
         total / double(state.iterations()));
}

// One read of every byte of the folded meanings (and the words), looking for a byte that is
// not there: on one core (argument 1), or split over the cores as the search splits them (0).
void ReadMeaningsOnce(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    store::Listing all;
    if (d->Search(QString(), &all)) state.SkipWithError("search failed");
    const qsizetype bytes = all.index->MeaningBytes() + all.index->Bytes();
    const QByteArray block(bytes, 'a');
    const bool one = state.range(0) == 1;
    store::CorePool& pool = store::CorePool::Instance();
    const std::size_t parts = one ? 1 : pool.Cores();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pool.Run(parts, [&](std::size_t i) {
            const qsizetype from = bytes * qsizetype(i) / qsizetype(parts);
            const qsizetype to = bytes * qsizetype(i + 1) / qsizetype(parts);
            benchmark::DoNotOptimize(
                std::memchr(block.constData() + from, 'z', std::size_t(to - from)));
        });
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    state.counters["MB"] = double(bytes) / 1e6;
    Note("read/" + std::to_string(state.range(0)), total / double(state.iterations()));
}

// From Edit > Search Meanings Too to the list refilled with the meanings searched, on a
// window of its own; and the resident memory then, and at its highest, against the file.
void RealMeaningsOn(benchmark::State& state) {
    const QString path = Path(state);
    if (path.isEmpty()) return;
    mainwindow::frmMain w;
    if (!w.Load(path)) qFatal("cannot load real.mdb");
    w.show();
    QCoreApplication::processEvents();
    const double fileBytes = static_cast<double>(QFile(path).size());
    const double before = StatusKiB("VmRSS:") * 1024.0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Item(w)->setChecked(true);
        if (!WaitForMeanings(w)) state.SkipWithError("the meanings never came in");
        ForgetMeaningsSetting();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        state.PauseTiming();
        state.counters["rss_on_over_file"] = StatusKiB("VmRSS:") * 1024.0 / fileBytes;
        Item(w)->setChecked(false);
        QCoreApplication::processEvents();
        state.counters["rss_off_over_file"] = StatusKiB("VmRSS:") * 1024.0 / fileBytes;
        state.ResumeTiming();
    }
    state.counters["rss_before_over_file"] = before / fileBytes;
    state.counters["peak_over_file"] = StatusKiB("VmHWM:") * 1024.0 / fileBytes;
    Note("on", total / double(state.iterations()));
}

}  // namespace

BENCHMARK(RealMeaningsOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RealMeaningsRefill)
    ->DenseRange(0, kTermCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RealMeaningsSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kTermCount - 1, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReadMeaningsOnce)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void FinishKeyBench();
void FinishStartupBench();

// What the run measured with the meanings searched, as the targets put it (and, from
// KeyBench.cpp and StartupBench.cpp, words only and start-up); then the windows and dictionaries
// go, while the application still lives.
void FinishMeaningsBench() {
    FinishKeyBench();
    FinishStartupBench();
    window.reset();
    dictionary.reset();
    if (measured.empty()) return;
    auto at = [](const std::string& name) {
        const auto found = measured.find(name);
        return found == measured.end() ? -1.0 : found->second;
    };
    std::printf("\nSearch Meanings Too, real dictionary, %zu cores:\n",
                store::CorePool::Instance().Cores());
    double worst = 0;
    std::string worstTerm;
    for (int t = 0; t < kTermCount; ++t) {
        const double ms = at("refill/" + std::to_string(t));
        if (ms > worst) {
            worst = ms;
            worstTerm = *kTerms[t] ? kTerms[t] : "\"\"";
        }
    }
    if (worst > 0)
        std::printf("  worst key, to the final paint: %.2f ms ('%s')\n", worst, worstTerm.c_str());
    const double noMatch = at("search/" + std::to_string(kNoMatch) + "/0");
    const double readAll = at("read/0");
    if (noMatch > 0 && readAll > 0)
        std::printf(
            "  no match ('eqqqqqqe'), all cores: %.2f ms = %.2fx one read of the keys on "
            "all cores (%.2f ms)\n",
            noMatch, noMatch / readAll, readAll);
    const double noMatchOne = at("search/" + std::to_string(kNoMatch) + "/1");
    const double readOne = at("read/1");
    if (noMatchOne > 0 && readOne > 0)
        std::printf("  no match, one core: %.2f ms = %.2fx one read on one core (%.2f ms)\n",
                    noMatchOne, noMatchOne / readOne, readOne);
    if (at("on") > 0) std::printf("  turning it on, to the refilled list: %.0f ms\n", at("on"));
}
