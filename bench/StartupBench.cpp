// SPDX-License-Identifier: MIT
// Start-up against the sqlite3 shell reading every word of the same file in the same run (a
// window of the bench's, and the program itself started as a process), and the memory a
// start-up takes at its highest, each size in a process of its own (tivor-bench-peak), against
// the file's size.
#include "Data.h"
#include "Dictionary.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace tivor;

namespace {

std::map<std::string, double> noted;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// From a new window to its first painted list on the real dictionary, and the sqlite3 shell
// reading every word of it (summing their lengths, so that it prints nothing), alternately.
void StartupAgainstShell(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (path.isEmpty() || shell.isEmpty()) {
        state.SkipWithError("needs real.mdb (bench/make-real-dictionary.sh) and sqlite3");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            mainwindow::frmMain window;
            window.Load(path);
            window.show();
            window.findChild<windowing::ReportList*>(QStringLiteral("lstView"))
                ->viewport()
                ->repaint();
            ours += Since(start);
            state.PauseTiming();
        }
        QProcess sqlite;
        start = std::chrono::steady_clock::now();
        sqlite.start(shell, {path, QStringLiteral("SELECT sum(length(Istilah)) FROM EngToMalay")});
        sqlite.waitForFinished(60000);
        theirs += Since(start);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["startup_ms"] = ours / n;
    state.counters["shell_ms"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    noted["startup"] = ours / n;
    noted["shell"] = theirs / n;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The program in a portable folder of its own beside a copy of the real dictionary, with
// settings and a runtime folder of its own, asked to say when its list was first painted.
struct PortableProgram {
    QTemporaryDir folder;
    QString program, dictionary;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    bool ready = false;

    explicit PortableProgram(const QString& real) {
        const QString built =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tivor"));
        program = folder.filePath(QStringLiteral("tivor"));
        dictionary = folder.filePath(QStringLiteral("Tivor.mdb"));
        const QString home = folder.filePath(QStringLiteral("home"));
        const QString run = folder.filePath(QStringLiteral("run"));
        ready = QFile::copy(built, program) && QFile::copy(real, dictionary) &&
                QDir().mkpath(home) && QDir().mkpath(run) &&
                QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("TIVOR_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    }

    // Milliseconds from the process's start to its word that the list is painted; -1 when it
    // never came. The program then ends by itself.
    double TimeToFirstPaint() const {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        child.start(program, {});
        QByteArray said;
        while (!said.contains("painted\n") && child.waitForReadyRead(30000))
            said += child.readAllStandardOutput();
        const double ms = said.contains("painted\n") ? Since(start) : -1;
        if (!child.waitForFinished(30000)) child.kill();
        child.waitForFinished();
        return ms;
    }
};

// The shell reading every word of the file, its output thrown away.
double TimeShell(const QString& shell, const QString& file) {
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    sqlite.start(shell, {file, QStringLiteral("SELECT Istilah FROM EngToMalay")});
    sqlite.waitForFinished(60000);
    return Since(start);
}

// The program started as a process, to its list's first paint, against the sqlite3 shell
// reading every word of the same copy of the real dictionary, in turn; medians. The platform
// is the bench's own (offscreen unless QT_QPA_PLATFORM says otherwise).
void ProgramStartupAgainstShell(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (path.isEmpty() || shell.isEmpty()) {
        state.SkipWithError("needs real.mdb (bench/make-real-dictionary.sh) and sqlite3");
        return;
    }
    const PortableProgram tivor(path);
    if (!tivor.ready) {
        state.SkipWithError("cannot make the portable folder");
        return;
    }
    // Once each first, so that both find the file and the programs in the page cache.
    if (tivor.TimeToFirstPaint() < 0) {
        state.SkipWithError("the program never said its list was painted");
        return;
    }
    TimeShell(shell, tivor.dictionary);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const double ms = tivor.TimeToFirstPaint();
        if (ms < 0) {
            state.SkipWithError("the program never said its list was painted");
            return;
        }
        ours.push_back(ms);
        theirs.push_back(TimeShell(shell, tivor.dictionary));
        state.SetIterationTime(ms / 1000);
    }
    const double mine = Median(ours), shells = Median(theirs);
    state.counters["startup_s"] = mine / 1000;
    state.counters["shell_s"] = shells / 1000;
    state.counters["ratio"] = mine / shells;
    noted["program"] = mine;
    noted["program shell"] = shells;
}

const int kPeakSizes[] = {10000, 100000, 1000000, 0};

// The growth of resident memory (KiB) of a start-up on the dictionary at path, in a process of
// its own, at its highest and at the end; false when the process gave no figures.
bool StartupGrowth(const QString& path, long* peak, long* resident) {
    QTemporaryDir settings;  // so that the user's own settings play no part
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tivor-bench-peak")),
        {path});
    child.waitForFinished(120000);
    long before = 0, highest = 0, after = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld", &before, &highest,
                    &after) != 3)
        return false;
    *peak = highest - before;
    *resident = after - before;
    return true;
}

// The peak growth of a start-up on a dictionary without words: what opening any dictionary
// costs (the database engine's code, first touched then, is most of it). Measured once.
long EmptyStartupGrowth() {
    static const long growth = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.mdb"));
        long peak = -1, resident = 0;
        if (store::CreateDictionary(path) || !StartupGrowth(path, &peak, &resident)) return -1L;
        return peak;
    }();
    return growth;
}

// A start-up in a process of its own: the growth of resident memory at its highest, and at the
// end, against the file; and the peak growth beyond a start-up on a dictionary without words.
void StartupMemory(benchmark::State& state) {
    const int rows = kPeakSizes[state.range(0)];
    const QString path =
        rows ? bench::MakeDictionary(bench::DataFolder(), rows) : bench::RealDictionaryPath();
    if (path.isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    const long empty = EmptyStartupGrowth();
    if (empty < 0) {
        state.SkipWithError("no figures for a dictionary without words");
        return;
    }
    const double file = double(QFile(path).size()) * 1.0;
    double peak = 0, resident = 0, beyondEmpty = 0;
    for (auto _ : state) {
        long highest = 0, after = 0;
        if (!StartupGrowth(path, &highest, &after)) {
            state.SkipWithError("tivor-bench-peak gave no figures");
            return;
        }
        peak = double(highest) * 1024.0 / file;
        resident = double(after) * 1024.0 / file;
        beyondEmpty = double(highest - empty) * 1024.0 / file;
    }
    state.counters["peak_growth_over_file"] = peak;
    state.counters["rss_growth_over_file"] = resident;
    state.counters["peak_beyond_empty_over_file"] = beyondEmpty;
    state.counters["empty_growth_MB"] = double(empty) * 1024.0 / 1e6;
    state.counters["file_MB"] = file / 1e6;
    noted["peak/" + std::to_string(state.range(0))] = peak;
    noted["beyond/" + std::to_string(state.range(0))] = beyondEmpty;
}

}  // namespace

BENCHMARK(StartupAgainstShell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ProgramStartupAgainstShell)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);
BENCHMARK(StartupMemory)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void FinishStartupBench() {
    if (noted.count("startup") && noted["shell"] > 0)
        std::printf(
            "\nStart-up, real dictionary: %.0f ms = %.2fx the sqlite3 shell reading every "
            "word (%.0f ms)\n",
            noted["startup"], noted["startup"] / noted["shell"], noted["shell"]);
    if (noted.count("program") && noted["program shell"] > 0)
        std::printf(
            "The program started, to its first painted list, real dictionary: %.0f ms = %.2fx "
            "the sqlite3 shell reading every word (%.0f ms), medians\n",
            noted["program"], noted["program"] / noted["program shell"], noted["program shell"]);
    for (const char* kind : {"peak/", "beyond/"}) {
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            const auto found = noted.find(kind + std::to_string(i));
            if (found == noted.end()) continue;
            if (!any)
                std::printf(kind == std::string("peak/")
                                ? "Start-up's peak memory growth, against the file:"
                                : "The same beyond a start-up on a dictionary without words:");
            any = true;
            std::printf(" %s %.2fx", kPeakSizes[i] ? std::to_string(kPeakSizes[i]).c_str() : "real",
                        found->second);
        }
        if (any) std::printf("\n");
    }
}
