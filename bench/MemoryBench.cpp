// SPDX-License-Identifier: MIT
// Memory given back after long work: a window on a copy of the real dictionary, in a process
// of its own (tivor-bench-churn), imports two million words through File > Import…, undoes
// the import, turns Search Meanings Too on and off and saves a word; its resident memory
// after each step against a fresh start's on the same words.
#include "Data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kImported = 2000000;

// A CSV of kImported words none of which the dictionary holds.
bool WriteImport(const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    for (int i = 0; i < kImported; ++i) {
        chunk += "zzchurn" + QByteArray::number(i) + ",arti kata nomor " + QByteArray::number(i) +
                 "\r\n";
        if (chunk.size() > (1 << 20) || i + 1 == kImported) {
            if (out.write(chunk) != chunk.size()) return false;
            chunk.clear();
        }
    }
    return out.flush();
}

void MemoryAfterLongWork(benchmark::State& state) {
    const QString real = tivor::bench::RealDictionaryPath();
    if (real.isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tivor.mdb"));
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    if (!QFile::copy(real, path) || !WriteImport(csv)) {
        state.SkipWithError("cannot make the files in a temporary folder");
        return;
    }
    long kib[5] = {};
    for (auto _ : state) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QDir(QCoreApplication::applicationDirPath())
                        .filePath(QStringLiteral("tivor-bench-churn")),
                    {path, csv});
        child.waitForFinished(600000);
        if (std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld %ld %ld", &kib[0],
                        &kib[1], &kib[2], &kib[3], &kib[4]) != 5) {
            state.SkipWithError("tivor-bench-churn gave no figures");
            return;
        }
    }
    const double fresh = double(kib[0]);
    state.counters["fresh_MB"] = fresh * 1024 / 1e6;
    state.counters["after_import_MB"] = double(kib[1]) * 1024 / 1e6;
    state.counters["after_undo_over_fresh"] = double(kib[2]) / fresh;
    state.counters["after_meanings_over_fresh"] = double(kib[3]) / fresh;
    state.counters["after_save_over_fresh"] = double(kib[4]) / fresh;
}

}  // namespace

BENCHMARK(MemoryAfterLongWork)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
