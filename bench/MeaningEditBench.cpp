// SPDX-License-Identifier: MIT
// A click out of a meaning too large to lay out at once (a blob without a space, as pasted),
// and into it, to the final paint, beside the same clicks with a short meaning in the box.
#include "Data.h"
#include "Dictionary.h"
#include "Harness.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace tivor;

namespace {

// The first row's meaning, by index: short, 200K characters (shown whole), 10 MB (its
// beginning shown).
const int kMeaningChars[] = {40, 200000, 10 << 20};

std::map<int, std::unique_ptr<mainwindow::frmMain>> windows;
std::map<std::pair<bool, int>, double> clickMs;  // (into the meaning?, size) -> ms

QByteArray Blob(int chars) {
    QByteArray blob(chars, 'x');
    for (int i = 0; i < chars; i += 7) blob[i] = char('a' + i % 26);
    return blob;
}

mainwindow::frmMain& Window(int size) {
    auto& w = windows[size];
    if (w) return *w;
    const QDir folder(bench::DataFolder());
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(QStringLiteral("meaning-%1.mdb").arg(size));
    QFile::remove(path);
    if (store::CreateDictionary(path, {{"besar", Blob(kMeaningChars[size])}, {"kecil", "small"}}))
        qFatal("cannot make %s", qPrintable(path));
    w = std::make_unique<mainwindow::frmMain>();
    if (!w->Load(path)) qFatal("cannot load %s", qPrintable(path));
    w->show();
    bench::Settle();
    return *w;
}

void ClickRow(mainwindow::frmMain& window, int row) {
    auto* list = window.findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// The first row loaded untimed; then a click on the second row (out), or into the meaning
// box (into), timed to the final paint.
void ClickMeaning(benchmark::State& state) {
    const bool into = state.range(0) == 1;
    const int size = int(state.range(1));
    mainwindow::frmMain& w = Window(size);
    auto* meaning = w.findChild<QPlainTextEdit*>(QStringLiteral("txtMeaning"));
    double total = 0;
    for (auto _ : state) {
        ClickRow(w, 0);
        bench::Settle();
        const double seconds = bench::SecondsToFinalPaint([&] {
            if (into)
                QTest::mouseClick(meaning->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            else
                ClickRow(w, 1);
        });
        state.SetIterationTime(seconds);
        total += seconds * 1000;
    }
    clickMs[{into, size}] = total / double(state.iterations());
}

}  // namespace

BENCHMARK(ClickMeaning)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"into", "size"})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each large meaning's clicks against the short one's; then the windows go.
void FinishMeaningEditBench() {
    const double outShort = clickMs[{false, 0}], intoShort = clickMs[{true, 0}];
    if (outShort > 0 && intoShort > 0) {
        std::printf("\nA click out of / into a large meaning, against a short one's:\n");
        for (int size = 1; size < int(std::size(kMeaningChars)); ++size)
            std::printf("  %8d characters: out %.2f ms (%.1fx), into %.2f ms (%.1fx)\n",
                        kMeaningChars[size], clickMs[{false, size}],
                        clickMs[{false, size}] / outShort, clickMs[{true, size}],
                        clickMs[{true, size}] / intoShort);
    }
    windows.clear();
}
