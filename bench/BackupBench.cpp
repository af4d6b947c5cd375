// SPDX-License-Identifier: MIT
// Backups: one of the real dictionary off the window's thread against one `cp` of the file in
// the same run, keys typed while backups are being made against keys without, and start-up
// with 50 backups in the folder against start-up with none.
#include "BackupCopy.h"
#include "BackupFiles.h"
#include "Backups.h"
#include "Data.h"
#include "Harness.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tivor;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The folder for the copies: beside the benchmark's dictionaries, on the same disk.
QString CopiesFolder(QTemporaryDir& dir) { return dir.isValid() ? dir.path() : QString(); }

// A backup by the backups' own thread, as a Save asks for one (the caller waits here only
// to time it), then `cp` of the same file, alternately.
void RealBackup(benchmark::State& state) {
    const QString path = bench::RealDictionaryPath();
    if (path.isEmpty()) {
        state.SkipWithError("needs real.mdb (bench/make-real-dictionary.sh)");
        return;
    }
    QTemporaryDir dir(bench::DataFolder() + QStringLiteral("/backups-XXXXXX"));
    const QString folder = CopiesFolder(dir);
    double ours = 0, cp = 0;
    qint64 bytes = 0;
    backup::Backups backups(path, folder, true);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        backup::Made made;
        if (!backups.BackUpNow(&made).Ok()) {
            state.SkipWithError("the backup failed");
            return;
        }
        ours += Since(start);
        state.PauseTiming();
        bytes = QFileInfo(made.path).size();
        QFile::remove(made.path);
        QProcess copy;
        start = std::chrono::steady_clock::now();
        copy.start(QStringLiteral("cp"), {path, folder + QStringLiteral("/cp.mdb")});
        copy.waitForFinished(120000);
        cp += Since(start);
        QFile::remove(folder + QStringLiteral("/cp.mdb"));
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["backup_ms"] = ours / n;
    state.counters["cp_ms"] = cp / n;
    state.counters["ratio"] = ours / cp;
    state.counters["file_mb"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["backup_mb"] = double(bytes) / 1e6;
}

// Backups one after another on a thread of their own while it lives.
class BackupsMeanwhile {
public:
    BackupsMeanwhile(const QString& dictionary, const QString& folder)
        : thread_([this, dictionary, folder] {
              for (int n = 0; !stop_; ++n) {
                  backup::Made made;
                  const QDateTime at = QDateTime::currentDateTime().addSecs(n);
                  if (backup::MakeBackup(dictionary, folder, at, at, &made).Ok())
                      QFile::remove(made.path);
                  ++made_;
              }
          }) {}
    ~BackupsMeanwhile() {
        stop_ = true;
        thread_.join();
    }
    int Made() const { return made_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::thread thread_;
};

// A key whose list was never shown (two letters, in turn), without backups and then while
// they are being made one after another.
void RealKeyDuringBackup(benchmark::State& state) {
    mainwindow::frmMain* window = bench::RealWindow(state);
    if (!window) return;
    QTemporaryDir dir(bench::DataFolder() + QStringLiteral("/backups-XXXXXX"));
    const QString folder = CopiesFolder(dir);
    int next = 0;
    auto key = [&] {
        const QChar letters[] = {QChar(u'a' + next % 26), QChar(u'a' + next / 26 % 26)};
        ++next;
        return bench::TypeLastKey(*window, QString(letters, 2));
    };
    constexpr int kKeys = 100;
    double without = 0, during = 0;
    int backups = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) without += key();
        BackupsMeanwhile meanwhile(bench::RealDictionaryPath(), folder);
        // Timed once the copy is under way, and every key while one is.
        while (QDir(folder).entryList({QStringLiteral("*.unfinished")}, QDir::Files).isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < kKeys; ++i) during += key();
        backups += meanwhile.Made();
    }
    const double n = double(state.iterations()) * kKeys;
    state.counters["without_ms"] = without * 1e3 / n;
    state.counters["during_ms"] = during * 1e3 / n;
    state.counters["ratio"] = during / without;
    state.counters["backups"] = backups;
}

// Start-up to the first painted list on a generated dictionary, with 50 backups in its
// folder (copies of it) and with none, alternately.
void StartupWith50Backups(benchmark::State& state) {
    const QString source = bench::MakeDictionary(bench::DataFolder(), 100000);
    QTemporaryDir with(bench::DataFolder() + QStringLiteral("/startup-XXXXXX"));
    QTemporaryDir without(bench::DataFolder() + QStringLiteral("/startup-XXXXXX"));
    const QString withPath = with.filePath(QStringLiteral("Tivor.mdb"));
    const QString withoutPath = without.filePath(QStringLiteral("Tivor.mdb"));
    QFile::copy(source, withPath);
    QFile::copy(source, withoutPath);
    const QString folder = backup::DefaultFolder(withPath);
    QDir().mkpath(folder);
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0));
    for (int i = 0; i < 50; ++i)
        QFile::copy(source, QDir(folder).filePath(backup::BackupName(first.addDays(i * 7))));
    auto startup = [](const QString& path) {
        const auto start = std::chrono::steady_clock::now();
        mainwindow::frmMain window;
        window.Load(path);
        window.show();
        window.findChild<windowing::ReportList*>(QStringLiteral("lstView"))->viewport()->repaint();
        return Since(start);
    };
    double withMs = 0, withoutMs = 0;
    for (auto _ : state) {
        withMs += startup(withPath);
        withoutMs += startup(withoutPath);
    }
    const double n = double(state.iterations());
    state.counters["with_ms"] = withMs / n;
    state.counters["without_ms"] = withoutMs / n;
    state.counters["ratio"] = withMs / withoutMs;
}

}  // namespace

BENCHMARK(RealBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RealKeyDuringBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(StartupWith50Backups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
