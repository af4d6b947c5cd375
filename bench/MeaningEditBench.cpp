// SPDX-License-Identifier: MIT
// A click out of a meaning too large to lay out at once (a blob without a space, as pasted),
// and into it, to the final paint, beside the same clicks with a short meaning in the box.
// And keys typed into the largest meaning shown whole, with Check Spelling on and off.
#include "Data.h"
#include "Dictionary.h"
#include "Harness.h"
#include "MeaningEdit.h"
#include "ReportList.h"
#include "SpellingHighlighter.h"
#include "frmMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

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
std::map<std::pair<bool, bool>, double> keyMs;   // (check on?, in lines?) -> ms

QByteArray Blob(int chars) {
    QByteArray blob(chars, 'x');
    for (int i = 0; i < chars; i += 7) blob[i] = char('a' + i % 26);
    return blob;
}

// A window on a new dictionary `name` of two words, "besar" meaning `meaning` and "kecil".
std::unique_ptr<mainwindow::frmMain> WindowOn(const QString& name, const QByteArray& meaning) {
    const QDir folder(bench::DataFolder());
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(name);
    QFile::remove(path);
    if (store::CreateDictionary(path, {{"besar", meaning}, {"kecil", "small"}}))
        qFatal("cannot make %s", qPrintable(path));
    auto w = std::make_unique<mainwindow::frmMain>();
    if (!w->Load(path)) qFatal("cannot load %s", qPrintable(path));
    w->show();
    bench::Settle();
    return w;
}

mainwindow::frmMain& Window(int size) {
    auto& w = windows[size];
    if (!w) w = WindowOn(QStringLiteral("meaning-%1.mdb").arg(size), Blob(kMeaningChars[size]));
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

// Indonesian text of MeaningEdit::kShownChars characters, every tenth word misspelled; one
// paragraph, or lines of about 80 characters.
QByteArray Prose(bool lines) {
    const char* const words[] = {"rumah", "besar", "kecil", "anak",  "kuda",  "makan",
                                 "minum", "pergi", "buku",  "meja",  "jalan", "kota",
                                 "desa",  "tanah", "rumha", "bsear", "air",   "api"};
    QByteArray text;
    int line = 0;
    for (int i = 0; text.size() < windowing::MeaningEdit::kShownChars; ++i) {
        const QByteArray word = words[i % 10 == 9 ? 14 + i % 4 : i * 7 % 14];
        const bool breakLine = lines && line + word.size() > 80;
        text += breakLine ? "\n" : i ? " " : "";
        line = breakLine ? 0 : line + word.size() + 1;
        text += word;
    }
    return text.left(windowing::MeaningEdit::kShownChars);
}

std::map<bool, std::unique_ptr<mainwindow::frmMain>> proseWindows;

mainwindow::frmMain& ProseWindow(bool lines) {
    auto& w = proseWindows[lines];
    if (!w) w = WindowOn(QStringLiteral("prose-%1.mdb").arg(lines), Prose(lines));
    return *w;
}

// Events processed, untimed, for a while: the pause before a check, and the check itself.
void RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool AnyMark(const QPlainTextEdit* box) {
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        if (!b.layout()->formats().isEmpty()) return true;
    return false;
}

// The largest meaning shown whole loaded and checked, the cursor in its middle; then one
// letter typed after each pause (in which the paragraph is checked again, untimed), timed
// to the final paint.
void TypeInMeaning(benchmark::State& state) {
    const bool check = state.range(0) == 1;
    const bool lines = state.range(1) == 1;
    mainwindow::frmMain& w = ProseWindow(lines);
    w.findChild<QAction*>(QStringLiteral("mnuCheckSpelling"))->setChecked(check);
    auto* meaning = w.findChild<QPlainTextEdit*>(QStringLiteral("txtMeaning"));
    ClickRow(w, 1);
    bench::Settle();
    ClickRow(w, 0);
    RunFor(2000);
    if (check && !AnyMark(meaning)) {
        state.SkipWithError("no id_ID dictionary found: nothing is checked");
        return;
    }
    meaning->setFocus();
    QTextCursor middle(meaning->document());
    middle.setPosition(meaning->document()->characterCount() / 2);
    meaning->setTextCursor(middle);
    bench::Settle();
    double total = 0;
    for (auto _ : state) {
        RunFor(3 * windowing::SpellingHighlighter::kPauseMs);
        const double seconds = bench::SecondsToFinalPaint([&] {
            QTest::sendKeyEvent(QTest::Press, w.windowHandle(), Qt::Key_A, "a", Qt::NoModifier);
        });
        QTest::sendKeyEvent(QTest::Release, w.windowHandle(), Qt::Key_A, "a", Qt::NoModifier);
        state.SetIterationTime(seconds);
        total += seconds * 1000;
    }
    keyMs[{check, lines}] = total / double(state.iterations());
    w.findChild<QAction*>(QStringLiteral("mnuCheckSpelling"))->setChecked(true);
}

}  // namespace

BENCHMARK(TypeInMeaning)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"check", "lines"})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
    for (bool lines : {false, true}) {
        const double off = keyMs[{false, lines}], on = keyMs[{true, lines}];
        if (off > 0 && on > 0)
            std::printf(
                "A key into a %lld-character meaning (%s), Check Spelling on against off: "
                "%.2f ms against %.2f ms (%.2fx)\n",
                static_cast<long long>(windowing::MeaningEdit::kShownChars),
                lines ? "lines of 80 characters" : "one paragraph", on, off, on / off);
    }
    windows.clear();
    proseWindows.clear();
}
