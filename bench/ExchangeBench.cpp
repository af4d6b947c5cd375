// SPDX-License-Identifier: MIT
// Export and import of a whole dictionary, against reading every row once with SQLite.
#include "Data.h"
#include "Dictionary.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tivor;

namespace {

QString Source(int rows) {
    const QByteArray env = qgetenv("TIVOR_BENCH_DATA");
    const QString folder =
        env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data")
                      : QString::fromLocal8Bit(env);
    return bench::MakeDictionary(folder, rows);
}

// The floor: every word and meaning read once, in no particular order.
void ReadEveryRow(benchmark::State& state) {
    const QString path = Source(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT Istilah, IstilahDesc FROM EngToMalay", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(stmt, 0) + sqlite3_column_bytes(stmt, 1);
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_close(db);
}

void Export(benchmark::State& state) {
    const QString path = Source(static_cast<int>(state.range(0)));
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(path, &e);
    QTemporaryDir dir;
    for (auto _ : state) {
        const exchange::Outcome out = exchange::ExportTo(*dict, dir.filePath("all.csv"), {});
        if (!out.ok()) state.SkipWithError(qPrintable(out.error));
    }
}

// Reading the exported file and adding every word to an empty dictionary.
void Import(benchmark::State& state) {
    const QString path = Source(static_cast<int>(state.range(0)));
    store::DbError e;
    QTemporaryDir dir;
    const QString csv = dir.filePath("all.csv");
    {
        auto dict = store::Dictionary::OpenDictionary(path, &e);
        (void)exchange::ExportTo(*dict, csv, {});
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = dir.filePath(QStringLiteral("new%1.mdb").arg(round++));
        (void)store::CreateDictionary(target);
        auto dict = store::Dictionary::OpenDictionary(target, &e);
        state.ResumeTiming();
        const exchange::ImportPlan plan = exchange::ReadImport(csv);
        const exchange::Outcome out = exchange::Import(*dict, plan, false, {});
        if (!out.ok()) state.SkipWithError(qPrintable(out.error));
    }
}

}  // namespace

BENCHMARK(ReadEveryRow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Export)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Import)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
