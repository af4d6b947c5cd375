// SPDX-License-Identifier: MIT
// From a term's change to the word list repainted, on 10k, 100k and 1M-row dictionaries,
// against the plain fresh-query refill; start-up to the first painted list; memory.
#include "Data.h"
#include "PlainRefill.h"
#include "frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include "ReportList.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace tivor;

void ReleaseRealDictionary();
void FinishMeaningsBench();

namespace {

const int kSizes[] = {10000, 100000, 1000000};
const char* const kTerms[] = {"", "a", "an", "ang", "xq"};

QString Dictionary(int rows) { return bench::MakeDictionary(bench::DataFolder(), rows); }

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// One loaded main window per size, kept for all terms; gone before the application is.
std::map<int, std::unique_ptr<mainwindow::frmMain>> windows;

mainwindow::frmMain& Window(int rows) {
    auto& w = windows[rows];
    if (!w) {
        w = std::make_unique<mainwindow::frmMain>();
        if (!w->Load(Dictionary(rows))) qFatal("cannot load the bench dictionary");
        w->show();
        QCoreApplication::processEvents();
    }
    return *w;
}

// What a user waits for: from the new term to the final paint, after the view's delayed
// layout has set the scroll bar and header for the new row count. Each time the list comes
// from another term first, so the row count really changes.
void TimeRefills(benchmark::State& state, mainwindow::frmMain& window, const QString& term) {
    auto* list = window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"));
    const QString other = term.isEmpty() ? QStringLiteral("xq") : QString();
    for (auto _ : state) {
        state.PauseTiming();
        window.ShowWords(other);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        state.ResumeTiming();
        window.ShowWords(term);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
    }
    state.counters["rows"] = list->model()->rowCount();
}

// From a new window to its first painted list.
void TimeStartups(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        mainwindow::frmMain window;
        window.Load(path);
        window.show();
        window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"))
            ->viewport()
            ->repaint();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}

// Every key a list not shown before, as when typing: nothing drawn for an earlier list is
// shown again, apart from the row numbers. The terms are the 676 pairs of letters in turn.
void TimeUnseenRefills(benchmark::State& state, mainwindow::frmMain& window) {
    auto* list = window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"));
    int next = 0;
    for (auto _ : state) {
        const QChar letters[] = {QChar(u'a' + next % 26), QChar(u'a' + next / 26 % 26)};
        const QString term(letters, 2);
        ++next;
        window.ShowWords(term);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
    }
}

void RefillUnseen(benchmark::State& state) {
    TimeUnseenRefills(state, Window(static_cast<int>(state.range(0))));
}

void Refill(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    TimeRefills(state, Window(rows), QString::fromLatin1(kTerms[state.range(1)]));
}

void PlainRefillBench(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString term = QString::fromLatin1(kTerms[state.range(1)]);
    bench::PlainRefill plain(Dictionary(rows));
    int matched = 0;
    for (auto _ : state) matched = plain.Refill(term);
    state.counters["rows"] = matched;
}

QString RealDictionary() { return bench::RealDictionaryPath(); }

std::unique_ptr<mainwindow::frmMain> realWindow;

void RealRefill(benchmark::State& state) {
    if (RealDictionary().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    if (!realWindow) {
        realWindow = std::make_unique<mainwindow::frmMain>();
        if (!realWindow->Load(RealDictionary())) qFatal("cannot load real.mdb");
        realWindow->show();
        QCoreApplication::processEvents();
    }
    TimeRefills(state, *realWindow, QString::fromUtf8(bench::kRealTerms[state.range(0)]));
}

void RealRefillUnseen(benchmark::State& state) {
    if (RealDictionary().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    if (!realWindow) {
        state.SkipWithError("runs after RealRefill, in its window");
        return;
    }
    TimeUnseenRefills(state, *realWindow);
}

// Another program's connection to the real dictionary, for the benchmarks of its writes.
class OutsideWriter {
public:
    OutsideWriter() {
        sqlite3_open_v2(RealDictionary().toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~OutsideWriter() { sqlite3_close(db_); }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;
    void Run(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// A window of its own on the real dictionary; false, with the benchmark skipped, when there
// is none.
bool LoadRealWindow(benchmark::State& state, mainwindow::frmMain* window) {
    if (RealDictionary().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return false;
    }
    if (!window->Load(RealDictionary())) qFatal("cannot load real.mdb");
    window->show();
    QCoreApplication::processEvents();
    return true;
}

// The first key after another program has added a word to the file (argument 0), which the
// window must then show, or removed one (1): from the key to the final paint. Neither key
// waits for the read of every word that a removal needs.
void RealKeyAfterOutsideWrite(benchmark::State& state) {
    mainwindow::frmMain window;
    if (!LoadRealWindow(state, &window)) return;
    auto* list = window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"));
    OutsideWriter other;
    const char* const add =
        "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('zz outside', 'm')";
    const char* const remove = "DELETE FROM EngToMalay WHERE Istilah = 'zz outside'";
    const bool adding = state.range(0) == 0;
    const QString term = QStringLiteral("a");
    for (auto _ : state) {
        state.PauseTiming();
        if (!adding) other.Run(add);
        window.ShowWords(QStringLiteral("xq"));
        QCoreApplication::processEvents();
        other.Run(adding ? add : remove);
        state.ResumeTiming();
        window.ShowWords(term);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        state.PauseTiming();
        if (adding) other.Run(remove);
        window.ShowWords(term);
        state.ResumeTiming();
    }
}

// Another program changes a word in place and no key is pressed: from its commit until the
// list shows the change, found by the window's own look at the file and the read of every
// word that follows in the background.
void RealChangeShownWithoutAKey(benchmark::State& state) {
    mainwindow::frmMain window;
    if (!LoadRealWindow(state, &window)) return;
    auto* list = window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"));
    window.findChild<QLineEdit*>(QStringLiteral("txtSearch"))
        ->setText(QStringLiteral("zz changed"));
    OutsideWriter other;
    // What an earlier run that stopped halfway may have left.
    other.Run(
        "UPDATE EngToMalay SET Istilah = replace(Istilah, ' zz changed', '') WHERE Id = 4242");
    window.ShowWords(QStringLiteral("zz changed"));
    // Until the list holds `rows` rows, or five seconds have gone.
    auto waitForRows = [&](int rows) {
        QElapsedTimer waited;
        waited.start();
        while (list->model()->rowCount() != rows && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);  // idle between looks, as the window is
        }
        return list->model()->rowCount() == rows;
    };
    for (auto _ : state) {
        other.Run("UPDATE EngToMalay SET Istilah = Istilah || ' zz changed' WHERE Id = 4242");
        if (!waitForRows(1)) state.SkipWithError("the change never showed");
        list->viewport()->repaint();
        state.PauseTiming();
        other.Run(
            "UPDATE EngToMalay SET Istilah = substr(Istilah, 1, length(Istilah) - 11) "
            "WHERE Id = 4242");
        if (!waitForRows(0)) state.SkipWithError("the change back never showed");
        state.ResumeTiming();
    }
}

void RealStartup(benchmark::State& state) {
    if (RealDictionary().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    TimeStartups(state, RealDictionary());
}

// Save and Delete, each with the refill that follows, as the buttons do them.
void SaveAndDelete(benchmark::State& state) {
    mainwindow::frmMain& window = Window(static_cast<int>(state.range(0)));
    auto* list = window.findChild<tivor::windowing::ReportList*>(QStringLiteral("lstView"));
    auto* word = window.findChild<QLineEdit*>(QStringLiteral("txtWord"));
    auto* meaning = window.findChild<QPlainTextEdit*>(QStringLiteral("txtMeaning"));
    auto* save = window.findChild<QToolButton*>(QStringLiteral("cmdSave"));
    auto* remove = window.findChild<QToolButton*>(QStringLiteral("cmdDelete"));
    for (auto _ : state) {
        word->setText(QStringLiteral("zz bench word"));
        meaning->setPlainText(QStringLiteral("saved by the benchmark"));
        save->click();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        // The new word is the last row; choosing it loads its Id for Delete.
        list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 1));
        remove->click();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
    }
}

void Startup(benchmark::State& state) {
    TimeStartups(state, Dictionary(static_cast<int>(state.range(0))));
}

// Runs first, so the process holds nothing but Qt and this one window: the resident size
// is the program's whole footprint on a dictionary of this size.
void Memory(benchmark::State& state) {
    const QString path = Dictionary(static_cast<int>(state.range(0)));
    const double fileBytes = static_cast<double>(QFile(path).size());
    for (auto _ : state) {
        auto window = std::make_unique<mainwindow::frmMain>();
        window->Load(path);
        window->show();
        QCoreApplication::processEvents();
        state.counters["rss_over_file"] = ResidentKiB() * 1024.0 / fileBytes;
        state.counters["file_MB"] = fileBytes / 1e6;
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int rows : kSizes)
        for (int term = 0; term < int(std::size(kTerms)); ++term) b->Args({rows, term});
}

// Prints, after the usual table, how many times faster each refill is than the plain one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            // "PlainRefill/1000/2/iterations:3/real_time" -> "PlainRefill/1000/2"
            std::string name = run.benchmark_name();
            for (const char* tail : {"/real_time", "/iterations:"}) {
                const auto at = name.find(tail);
                if (at != std::string::npos) name.erase(at);
            }
            times_[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintExchange();
        std::printf("\n%-9s %-6s %12s %12s %9s\n", "rows", "term", "ours ms", "plain ms", "ratio");
        for (int rows : kSizes) {
            for (int t = 0; t < int(std::size(kTerms)); ++t) {
                const std::string args = "/" + std::to_string(rows) + "/" + std::to_string(t);
                const auto ours = times_.find("Refill" + args);
                const auto plain = times_.find("PlainRefill" + args);
                if (ours == times_.end() || plain == times_.end()) continue;
                std::printf("%-9d %-6s %12.3f %12.1f %8.0fx\n", rows,
                            *kTerms[t] ? kTerms[t] : "\"\"", ours->second, plain->second,
                            plain->second / ours->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;

public:
    // Export and import, as multiples of one read of every row.
    void PrintExchange() const {
        const auto floor = times_.find("ReadEveryRow/1000000");
        if (floor == times_.end()) return;
        std::printf("\n1M words: read every row %.0f ms", floor->second);
        for (const char* name : {"Export", "Import"}) {
            const auto t = times_.find(std::string(name) + "/1000000");
            if (t != times_.end())
                std::printf("; %s %.0f ms (%.1fx the read)", name, t->second,
                            t->second / floor->second);
        }
        std::printf("\n");
    }
};

}  // namespace

BENCHMARK(Memory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Refill)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RefillUnseen)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PlainRefillBench)
    ->Name("PlainRefill")
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(RealRefill)
    ->DenseRange(0, bench::kRealTermCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RealRefillUnseen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RealStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(RealKeyAfterOutsideWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(RealChangeShownWithoutAKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SaveAndDelete)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(Startup)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FinishMeaningsBench();
    windows.clear();
    realWindow.reset();
    ReleaseRealDictionary();
    return 0;
}
