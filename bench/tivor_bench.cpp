// SPDX-License-Identifier: MIT
// From a key on the search box to the window's final paint, on 10k, 100k and 1M-row
// dictionaries and a million real words, against the plain fresh-query refill; start-up to
// the first painted window; Save and Delete; other programs' writes; memory. The search
// alone and export and import have files of their own; every file registers its cases.
#include "Data.h"
#include "Harness.h"
#include "PlainRefill.h"
#include "ProcessMemory.h"
#include "RatioReporter.h"
#include "ReportList.h"
#include "ReturnMemory.h"
#include "frmMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

using namespace tivor;
using bench::SecondsToFinalPaint;

void ReleaseRealDictionary();
void FinishMeaningsBench();
void FinishMeaningEditBench();
void ReleaseSuggestBench();
void FinishLookUpBench();

namespace {

const int kSizes[] = {10000, 100000, 1000000};
const char* const kTerms[] = {"", "a", "an", "ang", "xq"};

QString Dictionary(int rows) { return bench::MakeDictionary(bench::DataFolder(), rows); }

windowing::ReportList* List(mainwindow::frmMain& window) {
    return window.findChild<windowing::ReportList*>(QStringLiteral("lstView"));
}

// The term's last key, its list never shown before the one key back (see TypeLastKey).
void Refill(benchmark::State& state) {
    bench::TimeLastKeys(state, bench::GeneratedWindow(static_cast<int>(state.range(0))),
                        QString::fromLatin1(kTerms[state.range(1)]));
}

// Every key a list not shown before, as when typing: nothing drawn for an earlier list is
// shown again, apart from the row numbers. The terms are the 676 pairs of letters in turn,
// each the second key after the first.
void TimeUnseenKeys(benchmark::State& state, mainwindow::frmMain& window) {
    int next = 0;
    for (auto _ : state) {
        const QChar letters[] = {QChar(u'a' + next % 26), QChar(u'a' + next / 26 % 26)};
        ++next;
        state.SetIterationTime(bench::TypeLastKey(window, QString(letters, 2)));
    }
}

void RefillUnseen(benchmark::State& state) {
    TimeUnseenKeys(state, bench::GeneratedWindow(static_cast<int>(state.range(0))));
}

void PlainRefillBench(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString term = QString::fromLatin1(kTerms[state.range(1)]);
    bench::PlainRefill plain(Dictionary(rows));
    int matched = 0;
    for (auto _ : state) matched = plain.Refill(term);
    state.counters["rows"] = matched;
}

void RealRefill(benchmark::State& state) {
    if (mainwindow::frmMain* window = bench::RealWindow(state))
        bench::TimeLastKeys(state, *window, QString::fromUtf8(bench::kRealTerms[state.range(0)]));
}

void RealRefillUnseen(benchmark::State& state) {
    if (mainwindow::frmMain* window = bench::RealWindow(state)) TimeUnseenKeys(state, *window);
}

// Another program's connection to the real dictionary, for the benchmarks of its writes.
class OutsideWriter {
public:
    OutsideWriter() {
        sqlite3_open_v2(bench::RealDictionaryPath().toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~OutsideWriter() { sqlite3_close(db_); }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;
    void Run(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// The first key after another program has added a word to the file (argument 0), which the
// window must then show, or removed one (1): from the key "a" to the final paint. Neither key
// waits for the read of every word that a removal needs.
void RealKeyAfterOutsideWrite(benchmark::State& state) {
    mainwindow::frmMain window;
    if (!bench::LoadRealWindow(state, &window)) return;
    OutsideWriter other;
    const char* const add =
        "INSERT INTO EngToMalay(Istilah, IstilahDesc) VALUES ('zz outside', 'm')";
    const char* const remove = "DELETE FROM EngToMalay WHERE Istilah = 'zz outside'";
    const bool adding = state.range(0) == 0;
    for (auto _ : state) {
        if (!adding) other.Run(add);
        auto* search = window.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        search->setText(QString());
        bench::Settle();
        other.Run(adding ? add : remove);
        // The key, with nothing before it that could notice the write.
        const double seconds = SecondsToFinalPaint([&] {
            QTest::sendKeyEvent(QTest::Press, window.windowHandle(), Qt::Key_A, QStringLiteral("a"),
                                Qt::NoModifier);
        });
        QTest::sendKeyEvent(QTest::Release, window.windowHandle(), Qt::Key_A, QStringLiteral("a"),
                            Qt::NoModifier);
        state.SetIterationTime(seconds);
        if (adding) other.Run(remove);
        window.ShowWords(QStringLiteral("a"));
    }
}

// Another program changes a word in place and no key is pressed: from its commit until the
// window has painted the list that shows the change, found by the window's own look at the
// file and the read of every word that follows in the background.
void RealChangeShownWithoutAKey(benchmark::State& state) {
    mainwindow::frmMain window;
    if (!bench::LoadRealWindow(state, &window)) return;
    auto* list = List(window);
    window.findChild<QLineEdit*>(QStringLiteral("txtSearch"))
        ->setText(QStringLiteral("zz changed"));
    OutsideWriter other;
    // What an earlier run that stopped halfway may have left.
    other.Run(
        "UPDATE EngToMalay SET Istilah = replace(Istilah, ' zz changed', '') WHERE Id = 4242");
    window.ShowWords(QStringLiteral("zz changed"));
    // Until the list holds `rows` rows, or five seconds have gone; idle between looks, as the
    // window is.
    auto waitForRows = [&](int rows) {
        QElapsedTimer waited;
        waited.start();
        while (list->model()->rowCount() != rows && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return list->model()->rowCount() == rows;
    };
    for (auto _ : state) {
        bool shown = false;
        const double seconds = SecondsToFinalPaint([&] {
            other.Run("UPDATE EngToMalay SET Istilah = Istilah || ' zz changed' WHERE Id = 4242");
            shown = waitForRows(1);
        });
        if (!shown) state.SkipWithError("the change never showed");
        state.SetIterationTime(seconds);
        other.Run(
            "UPDATE EngToMalay SET Istilah = substr(Istilah, 1, length(Istilah) - 11) "
            "WHERE Id = 4242");
        if (!waitForRows(0)) state.SkipWithError("the change back never showed");
    }
}

// From a new window to its first painted list.
void TimeStartups(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        mainwindow::frmMain window;
        state.SetIterationTime(SecondsToFinalPaint([&] {
            window.Load(path);
            window.show();
        }));
        window.close();
    }
}

void RealStartup(benchmark::State& state) {
    if (bench::RealDictionaryPath().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    TimeStartups(state, bench::RealDictionaryPath());
}

void Startup(benchmark::State& state) {
    TimeStartups(state, Dictionary(static_cast<int>(state.range(0))));
}

// Save and Delete, each from the press of its button to the final paint of the list it fills
// again.
void SaveAndDelete(benchmark::State& state) {
    mainwindow::frmMain& window = bench::GeneratedWindow(static_cast<int>(state.range(0)));
    auto* list = List(window);
    auto* word = window.findChild<QLineEdit*>(QStringLiteral("txtWord"));
    auto* meaning = window.findChild<QPlainTextEdit*>(QStringLiteral("txtMeaning"));
    auto* save = window.findChild<QToolButton*>(QStringLiteral("cmdSave"));
    auto* remove = window.findChild<QToolButton*>(QStringLiteral("cmdDelete"));
    for (auto _ : state) {
        word->setText(QStringLiteral("zz bench word"));
        meaning->setPlainText(QStringLiteral("saved by the benchmark"));
        bench::Settle();
        double seconds = SecondsToFinalPaint([&] { save->click(); });
        // The new word is the last row; choosing it loads its Id for Delete.
        list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 1));
        bench::Settle();
        seconds += SecondsToFinalPaint([&] { remove->click(); });
        state.SetIterationTime(seconds);
    }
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
        bench::Settle();
        state.counters["rss_over_file"] = bench::StatusKiB("VmRSS:") * 1024.0 / fileBytes;
        state.counters["file_MB"] = fileBytes / 1e6;
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int rows : kSizes)
        for (int term = 0; term < int(std::size(kTerms)); ++term) b->Args({rows, term});
}

// Timed from a user's action to the final paint: the harness gives each iteration's time.
void ToFinalPaint(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(Memory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Refill)->Apply(Sizes)->Apply(ToFinalPaint);
BENCHMARK(RefillUnseen)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(ToFinalPaint);
BENCHMARK(PlainRefillBench)
    ->Name("PlainRefill")
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(RealRefill)->DenseRange(0, bench::kRealTermCount - 1)->Apply(ToFinalPaint);
BENCHMARK(RealRefillUnseen)->Apply(ToFinalPaint);
BENCHMARK(RealStartup)->Iterations(5)->Apply(ToFinalPaint);
BENCHMARK(RealKeyAfterOutsideWrite)->Arg(0)->Arg(1)->Iterations(5)->Apply(ToFinalPaint);
BENCHMARK(RealChangeShownWithoutAKey)->Iterations(5)->Apply(ToFinalPaint);
BENCHMARK(SaveAndDelete)->Arg(1000000)->Iterations(10)->Apply(ToFinalPaint);
BENCHMARK(Startup)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5)->Apply(ToFinalPaint);

int main(int argc, char** argv) {
    tivor::store::GiveLargeBlocksBack();  // as the program does, first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::AddComparison({"Refill", "PlainRefill", {std::begin(kTerms), std::end(kTerms)}});
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FinishMeaningsBench();
    FinishMeaningEditBench();
    FinishLookUpBench();
    bench::ReleaseWindows();
    ReleaseRealDictionary();
    ReleaseSuggestBench();
    return 0;
}
