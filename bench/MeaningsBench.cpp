// SPDX-License-Identifier: MIT
// Search Meanings Too on the real dictionary: a key from the term to the final paint with the
// meanings searched, the search alone on one core and on all, beside one read of the folded
// meanings' bytes (the floor of a term that matches nothing); turning it on; resident memory
// against the file. A summary of ratios, from this run only, is printed at the end.
#include "CorePool.h"
#include "Data.h"
#include "Dictionary.h"
#include "DictionaryLocation.h"
#include "ProcessMemory.h"
#include "ReportList.h"
#include "Scan.h"
#include "WorstTerms.h"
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
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
std::map<std::string, std::string> noteTerm;
QByteArray worstMeaningsTerm;  // the slowest term found, with the grams
double gramsMadeMs = 0, gramsOverFile = 0;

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
// time from the list of `from`, so that the row count changes. The milliseconds in all.
double TimeRefills(benchmark::State& state, mainwindow::frmMain& w, windowing::ReportList& list,
                   const QString& from, const QString& term) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.ShowWords(from);
        QCoreApplication::processEvents();
        list.viewport()->repaint();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w.ShowWords(term);
        QCoreApplication::processEvents();
        list.viewport()->repaint();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total;
}

// From the new term to the final paint, each time from another term (TimeRefills).
void RealMeaningsRefill(benchmark::State& state) {
    mainwindow::frmMain* w = Window(state);
    if (!w) return;
    auto* list = w->findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    const QString term = QString::fromUtf8(kTerms[state.range(0)]);
    const QString other = term.isEmpty() ? QStringLiteral("xq") : QString();
    const double total = TimeRefills(state, *w, *list, other, term);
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
        const auto read = std::chrono::steady_clock::now();
        while (!dictionary->GramsReady()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (dictionary->CatchUp()) qFatal("cannot read real.mdb");
        }
        gramsMadeMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - read)
                .count();
    }
    return dictionary.get();
}

// The terms found for this dictionary (WorstTermCandidates), beside the fixed ones.
std::vector<QByteArray>& FoundTerms(store::Dictionary* d) {
    static std::vector<QByteArray> terms;
    if (terms.empty()) {
        store::Listing all;
        if (d->Search(QString(), &all)) qFatal("cannot read real.mdb");
        terms = bench::WorstTermCandidates(*all.index, true);
        for (const char* fixed : kTerms)
            if (*fixed) terms.push_back(fixed);
    }
    return terms;
}

// The search alone for one term, the fastest of a few runs, in milliseconds.
double SearchMs(store::Dictionary* d, const QString& term, std::size_t* rows) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        store::Listing listing;
        const auto start = std::chrono::steady_clock::now();
        if (d->Search(term, &listing)) qFatal("search failed");
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
        *rows = listing.size();
    }
    return best;
}

// The slowest of every term found, by the search alone on all cores: with the grams
// (argument 1) or the scan alone (0). Its time is the worst term's; its label that term.
void RealMeaningsWorstSearch(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    store::UseGrams(state.range(0) == 1);
    std::vector<QByteArray>& terms = FoundTerms(d);
    double worst = 0;
    std::size_t worstRows = 0;
    QByteArray worstTerm;
    for (auto _ : state) {
        worst = 0;
        for (const QByteArray& term : terms) {
            std::size_t rows = 0;
            const double ms = SearchMs(d, QString::fromUtf8(term), &rows);
            if (ms > worst) {
                worst = ms;
                worstRows = rows;
                worstTerm = term;
            }
        }
        state.SetIterationTime(worst / 1e3);
    }
    store::UseGrams(true);
    state.counters["rows"] = double(worstRows);
    state.counters["terms"] = double(terms.size());
    state.SetLabel(worstTerm.toStdString());
    if (state.range(0) == 1) worstMeaningsTerm = worstTerm;
    Note("worst-search/" + std::to_string(state.range(0)), worst);
    noteTerm["worst-search/" + std::to_string(state.range(0))] = worstTerm.toStdString();
}

// Whether the grams answer as the scan alone does on the real dictionary: every term found,
// and pieces of meanings taken at random (three to eight bytes, at character boundaries).
// Its counter "differing" is how many terms got other rows, which fails the case.
void RealMeaningsGramsExact(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    std::vector<QByteArray> terms = FoundTerms(d);
    store::Listing all;
    if (d->Search(QString(), &all)) qFatal("cannot read real.mdb");
    std::uint32_t seed = 40;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QByteArrayView meaning = all.index->FoldedMeaningAt(seed % all.index->size());
        if (meaning.size() < 3) continue;
        qsizetype from = qsizetype((seed >> 8) % std::uint32_t(meaning.size()));
        while (from > 0 && (static_cast<unsigned char>(meaning[from]) & 0xC0) == 0x80) --from;
        qsizetype to = std::min(meaning.size(), from + 3 + qsizetype((seed >> 4) % 6));
        while (to < meaning.size() && (static_cast<unsigned char>(meaning[to]) & 0xC0) == 0x80)
            ++to;
        terms.push_back(meaning.sliced(from, to - from).toByteArray());
    }
    int differing = 0;
    for (auto _ : state) {
        differing = 0;
        for (const QByteArray& term : terms) {
            store::Listing withGrams, scanned;
            if (d->Search(QString::fromUtf8(term), &withGrams)) qFatal("search failed");
            store::UseGrams(false);
            if (d->Search(QString::fromUtf8(term), &scanned)) qFatal("search failed");
            store::UseGrams(true);
            if (withGrams.rows != scanned.rows) ++differing;
        }
    }
    state.counters["terms"] = double(terms.size());
    state.counters["differing"] = differing;
    if (differing) state.SkipWithError("the grams found other rows than the scan");
}

// The key of the worst term found (by RealMeaningsWorstSearch, run before), to the final
// paint, as RealMeaningsRefill times a key.
void RealMeaningsWorstRefill(benchmark::State& state) {
    mainwindow::frmMain* w = Window(state);
    if (!w) return;
    if (worstMeaningsTerm.isEmpty()) {
        state.SkipWithError("RealMeaningsWorstSearch did not run");
        return;
    }
    auto* list = w->findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    const QString term = QString::fromUtf8(worstMeaningsTerm);
    const double total = TimeRefills(state, *w, *list, QString(), term);
    state.counters["rows"] = list->model()->rowCount();
    state.SetLabel(worstMeaningsTerm.toStdString());
    Note("worst-refill", total / double(state.iterations()));
}

// The grams once made: their bytes against the file's, and how long after the meanings came
// in they were all made.
void RealMeaningsGrams(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    store::Listing all;
    if (d->Search(QString(), &all)) qFatal("cannot read real.mdb");
    for (auto _ : state) state.SetIterationTime(gramsMadeMs / 1e3);
    const double fileBytes = double(QFile(Path(state)).size());
    state.counters["grams_over_file"] = double(all.index->GramBytes()) / fileBytes;
    state.counters["meanings_over_file"] = double(all.index->MeaningBytes()) / fileBytes;
    Note("grams-made", gramsMadeMs);
    gramsOverFile = double(all.index->GramBytes()) / fileBytes;
}

// An SQLite FTS5 table of the same meanings with the trigram tokenizer, made once in a
// temporary folder: the reference a gram index of SQLite's own gives.
struct Fts5Reference {
    QTemporaryDir folder;
    sqlite3* db = nullptr;
    double buildSeconds = 0, bytes = 0;
    ~Fts5Reference() { sqlite3_close(db); }
};
std::unique_ptr<Fts5Reference> fts5;

Fts5Reference* Fts5(benchmark::State& state) {
    if (!fts5) {
        const QString path = Path(state);
        if (path.isEmpty()) return nullptr;
        fts5 = std::make_unique<Fts5Reference>();
        const QByteArray file = QFile::encodeName(fts5->folder.filePath(QStringLiteral("f.db")));
        if (sqlite3_open(file.constData(), &fts5->db) != SQLITE_OK) qFatal("cannot make FTS5");
        const QByteArray attach =
            "ATTACH " + QByteArray("'") + QFile::encodeName(path).replace("'", "''") + "' AS src";
        const auto start = std::chrono::steady_clock::now();
        const char* const make[] = {
            attach.constData(), "CREATE VIRTUAL TABLE f USING fts5(m, tokenize='trigram')",
            "INSERT INTO f(rowid, m) SELECT Id, IstilahDesc FROM src.EngToMalay", "DETACH src"};
        for (const char* sql : make)
            if (sqlite3_exec(fts5->db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                qFatal("FTS5: %s", sqlite3_errmsg(fts5->db));
        fts5->buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fts5->bytes = double(QFile(QFile::decodeName(file)).size());
    }
    return fts5.get();
}

// The rows FTS5 finds for a term: MATCH for three characters or more, LIKE below (which the
// trigram tokenizer answers by reading every row).
std::size_t Fts5Rows(sqlite3* db, const QByteArray& term) {
    const bool match = QString::fromUtf8(term).size() >= 3;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, match ? "SELECT rowid FROM f WHERE f MATCH ?1" : "SELECT rowid FROM f WHERE m LIKE ?1",
        -1, &s, nullptr);
    const QByteArray bound =
        match ? "\"" + QByteArray(term).replace("\"", "\"\"") + "\"" : "%" + term + "%";
    sqlite3_bind_text(s, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    std::size_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++rows;
    sqlite3_finalize(s);
    return rows;
}

// FTS5 for the fixed terms (argument: the term), and for the worst term Tivor's search
// found (argument -1).
void Fts5Trigram(benchmark::State& state) {
    Fts5Reference* f = Fts5(state);
    if (!f) return;
    const QByteArray term =
        state.range(0) < 0 ? worstMeaningsTerm : QByteArray(kTerms[state.range(0)]);
    std::size_t rows = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = Fts5Rows(f->db, term);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    state.counters["rows"] = double(rows);
    state.counters["build_s"] = f->buildSeconds;
    state.counters["bytes_over_file"] = f->bytes / double(QFile(Path(state)).size());
    state.SetLabel(term.toStdString());
    Note("fts5/" + std::to_string(state.range(0)), total / double(state.iterations()));
}

// The search alone; the second argument is how many cores it may use (0: all), the third
// whether it looks in the grams (1) or scans alone, as before them (0).
void RealMeaningsSearch(benchmark::State& state) {
    store::Dictionary* d = Dictionary(state);
    if (!d) return;
    const QString term = QString::fromUtf8(kTerms[state.range(0)]);
    store::LimitScanCores(static_cast<std::size_t>(state.range(1)));
    store::UseGrams(state.range(2) == 1);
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
    store::UseGrams(true);
    state.counters["rows"] = static_cast<double>(listing.size());
    Note("search/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)) + "/" +
             std::to_string(state.range(2)),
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
    const double before = bench::StatusKiB("VmRSS:") * 1024.0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Item(w)->setChecked(true);
        if (!WaitForMeanings(w)) state.SkipWithError("the meanings never came in");
        ForgetMeaningsSetting();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        state.PauseTiming();
        // The grams are made in the background after the meanings came in, and taken in at
        // the window's next look (ten times a second): what stays resident includes them.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 2000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        state.counters["rss_on_over_file"] = bench::StatusKiB("VmRSS:") * 1024.0 / fileBytes;
        Item(w)->setChecked(false);
        QCoreApplication::processEvents();
        state.counters["rss_off_over_file"] = bench::StatusKiB("VmRSS:") * 1024.0 / fileBytes;
        state.ResumeTiming();
    }
    state.counters["rss_before_over_file"] = before / fileBytes;
    state.counters["peak_over_file"] = bench::StatusKiB("VmHWM:") * 1024.0 / fileBytes;
    Note("on", total / double(state.iterations()));
}

}  // namespace

BENCHMARK(RealMeaningsOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RealMeaningsRefill)
    ->DenseRange(0, kTermCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RealMeaningsSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kTermCount - 1, 1), {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RealMeaningsGrams)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(RealMeaningsWorstSearch)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(RealMeaningsGramsExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RealMeaningsWorstRefill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Fts5Trigram)
    ->DenseRange(-1, kTermCount - 1)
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
    fts5.reset();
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
    if (at("worst-search/1") > 0)
        std::printf(
            "  worst term found, search alone, all cores: %.2f ms ('%s') with the grams, "
            "%.2f ms ('%s') by the scan alone\n",
            at("worst-search/1"), noteTerm["worst-search/1"].c_str(), at("worst-search/0"),
            noteTerm["worst-search/0"].c_str());
    if (at("worst-refill") > 0)
        std::printf("  worst term found, to the final paint: %.2f ms\n", at("worst-refill"));
    if (at("grams-made") > 0)
        std::printf("  grams made %.0f ms after the meanings came in, %.2fx the file\n",
                    at("grams-made"), gramsOverFile);
    double fts5Worst = 0;
    for (int t = -1; t < kTermCount; ++t) {
        const double f = at("fts5/" + std::to_string(t));
        const double ours =
            t < 0 ? at("worst-search/1") : at("search/" + std::to_string(t) + "/0/1");
        const double scan = t < 0 ? -1 : at("search/" + std::to_string(t) + "/0/0");
        if (f < 0) continue;
        fts5Worst = std::max(fts5Worst, f);
        std::printf("  '%s': FTS5 trigram %.3f ms, Tivor %.3f ms, the scan alone %.3f ms\n",
                    t < 0 ? worstMeaningsTerm.constData() : kTerms[t], f, ours, scan);
    }
    const double noMatch = at("search/" + std::to_string(kNoMatch) + "/0/1");
    const double readAll = at("read/0");
    if (noMatch > 0 && readAll > 0)
        std::printf(
            "  no match ('eqqqqqqe'), all cores: %.2f ms = %.2fx one read of the keys on "
            "all cores (%.2f ms)\n",
            noMatch, noMatch / readAll, readAll);
    const double noMatchOne = at("search/" + std::to_string(kNoMatch) + "/1/1");
    const double readOne = at("read/1");
    if (noMatchOne > 0 && readOne > 0)
        std::printf("  no match, one core: %.2f ms = %.2fx one read on one core (%.2f ms)\n",
                    noMatchOne, noMatchOne / readOne, readOne);
    if (at("on") > 0) std::printf("  turning it on, to the refilled list: %.0f ms\n", at("on"));
}
