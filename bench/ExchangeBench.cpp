// SPDX-License-Identifier: MIT
// Export and import of a whole dictionary, against reading every row once with SQLite.
#include "Data.h"
#include "Dictionary.h"
#include "StarDict.h"
#include "Tbx.h"
#include "Transfer.h"
#include "Writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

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
        if (!out.Ok()) state.SkipWithError(qPrintable(out.error));
    }
}

// Reading the exported file and adding every word to an empty dictionary, as File > Import… does.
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
        // As the window adds them: on a connection of the work's own, then taken in as its own.
        const exchange::ImportPlan plan = exchange::ReadImport(csv);
        store::Dictionary::Work work;
        if ((e = dict->BeginWork(true, QStringLiteral("nothing was added"), &work))) {
            state.SkipWithError(qPrintable(e.Text()));
            return;
        }
        const exchange::Outcome out = exchange::ImportInto(work.file, plan, false, {});
        dict->EndWork(&work, !out.changedElsewhere, out.changedElsewhere);
        if (!out.Ok()) state.SkipWithError(qPrintable(out.error));
        dict->TakeInAdded(out.added, out.addedIds);
    }
}

// The exported file with its lines in a random order (a fixed one, run after run): what a
// spreadsheet sorted by another column gives, and what once took three times as long.
QString ShuffledCsv(const QString& dictionary, const QString& csv) {
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(dictionary, &e);
    std::vector<std::pair<QByteArray, QByteArray>> rows;
    (void)dict->ForEachEntry([&](QByteArrayView word, QByteArrayView meaning) {
        rows.emplace_back(word.toByteArray(), meaning.toByteArray());
        return true;
    });
    std::mt19937 random(42);
    std::shuffle(rows.begin(), rows.end(), random);
    exchange::Writer writer(exchange::Format::Csv);
    for (const auto& [word, meaning] : rows) writer.Add(word, meaning);
    QFile out(csv);
    if (!out.open(QIODevice::WriteOnly) || out.write(writer.Buffer()) != writer.Buffer().size())
        return QString();
    return csv;
}

// As the window adds a shuffled file's words: read, then added on a connection of its own,
// into a copy of the dictionary (full) or a new, empty one, whose word index is then made
// again after the rows.
void ImportShuffled(benchmark::State& state, bool full) {
    const QString path = Source(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString csv = ShuffledCsv(path, dir.filePath("shuffled.csv"));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = dir.filePath(QStringLiteral("target%1.mdb").arg(round++));
        if (full)
            QFile::copy(path, target);
        else
            (void)store::CreateDictionary(target);
        state.ResumeTiming();
        const exchange::ImportPlan plan = exchange::ReadImport(csv);
        const exchange::Outcome out = exchange::ImportInto(target, plan, false, {});
        if (!out.Ok()) state.SkipWithError(qPrintable(out.error));
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

void ImportShuffledIntoAFullDictionary(benchmark::State& state) { ImportShuffled(state, true); }
void ImportShuffledIntoANewDictionary(benchmark::State& state) { ImportShuffled(state, false); }

// As tivor-makedb --from-csv makes a new dictionary of a shuffled file.
void MakeFromShuffled(benchmark::State& state) {
    const QString path = Source(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString csv = ShuffledCsv(path, dir.filePath("shuffled.csv"));
    int round = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("made%1.mdb").arg(round++));
        exchange::ImportPlan plan = exchange::ReadImport(csv);
        const store::DbError e = store::CreateDictionary(target, plan.entries);
        if (e) state.SkipWithError(qPrintable(e.Text()));
    }
}

// Every entry of the dictionary, as stored.
std::vector<exchange::Record> Entries(const QString& dictionary) {
    store::DbError e;
    auto dict = store::Dictionary::OpenDictionary(dictionary, &e);
    std::vector<exchange::Record> entries;
    (void)dict->ForEachEntry([&](QByteArrayView word, QByteArrayView meaning) {
        entries.push_back({word.toByteArray(), meaning.toByteArray()});
        return true;
    });
    return entries;
}

// The dictionary written as TBX (0) or StarDict (1), untimed; then that file read and its
// entries made into a new dictionary, as tivor-makedb --import does.
void ImportGlossary(benchmark::State& state) {
    const bool tbx = state.range(1) == 0;
    // rows 0: the real dictionary, when it has been made (bench/make-real-dictionary.sh).
    const QString path =
        state.range(0) ? Source(static_cast<int>(state.range(0))) : bench::RealDictionaryPath();
    if (path.isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(tbx ? "all.tbx" : "all.ifo");
    // A real dictionary may hold what neither format takes (control characters): such an
    // entry is left out here, where an export would refuse it.
    std::vector<exchange::Record> entries = Entries(path);
    const std::size_t stored = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const exchange::Record& r) {
                                     auto control = [](char c) { return uchar(c) < 0x09; };
                                     return r.word.trimmed().isEmpty() ||
                                            std::any_of(r.word.begin(), r.word.end(), control) ||
                                            std::any_of(r.meaning.begin(), r.meaning.end(),
                                                        control);
                                 }),
                  entries.end());
    const std::size_t written = entries.size();
    if (tbx) {
        exchange::TbxWriter writer({});
        for (const exchange::Record& r : entries) (void)writer.Add(r.word, r.meaning);
        writer.Finish();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(writer.Buffer()) != writer.Buffer().size())
            state.SkipWithError("cannot write the TBX file");
    } else if (!exchange::WriteStarDict(file, entries, "bench").isEmpty()) {
        state.SkipWithError("cannot write the StarDict files");
    }
    state.counters["left out"] = double(stored - written);
    int round = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("made%1.mdb").arg(round++));
        std::vector<exchange::Record> read;
        if (tbx) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) state.SkipWithError("cannot read the TBX file");
            read = exchange::ReadTbx(in.readAll()).result.records;
        } else {
            read = exchange::ReadStarDict(file).result.records;
        }
        if (read.size() != written) {
            state.SkipWithError("not every entry came back");
            break;
        }
        std::vector<store::NewEntry> added;
        added.reserve(read.size());
        for (exchange::Record& r : read) added.push_back({std::move(r.word), std::move(r.meaning)});
        if (const store::DbError e = store::CreateDictionary(target, added)) {
            state.SkipWithError(qPrintable(e.Text()));
            break;
        }
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(ImportGlossary)
    ->ArgsProduct({{1000000, 0}, {0, 1}})
    ->ArgNames({"rows", "stardict"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(ReadEveryRow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Export)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Import)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ImportShuffledIntoAFullDictionary)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(ImportShuffledIntoANewDictionary)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(MakeFromShuffled)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
