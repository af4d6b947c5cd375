// SPDX-License-Identifier: MIT
#include "Harness.h"

#include "Data.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <memory>

namespace tivor::bench {

namespace {

// A pass that paints nothing can still post work that paints (a zero timer); two in a row
// end the wait.
constexpr int kQuietPasses = 2;
// However busy the window stays, a wait ends after this many passes.
constexpr int kMostPasses = 1000;

BenchApplication* App() { return static_cast<BenchApplication*>(QCoreApplication::instance()); }

std::map<int, std::unique_ptr<mainwindow::frmMain>> generated;
std::unique_ptr<mainwindow::frmMain> real;

QLineEdit* SearchBox(mainwindow::frmMain& window) {
    return window.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
}

void ShowAndFocus(mainwindow::frmMain& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) qWarning("the window never became active");
    SearchBox(window)->setFocus();
    Settle();
}

}  // namespace

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {
    clock_.start();
    // A blinking cursor would paint the search box now and then, whatever was typed.
    setCursorFlashTime(0);
}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    const bool update = event->type() == QEvent::UpdateRequest;
    const bool result = QApplication::notify(receiver, event);
    if (update) lastPaint_ = clock_.nsecsElapsed();
    return result;
}

double SecondsToFinalPaint(const std::function<void()>& act) {
    BenchApplication* app = App();
    const qint64 start = app->NowNs();
    qint64 painted = app->LastPaintNs();
    act();
    for (int quiet = 0, pass = 0; quiet < kQuietPasses && pass < kMostPasses; ++pass) {
        QCoreApplication::processEvents();
        if (app->LastPaintNs() != painted) {
            painted = app->LastPaintNs();
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return painted > start ? (painted - start) / 1e9 : (app->NowNs() - start) / 1e9;
}

void Settle() {
    SecondsToFinalPaint([] {});
}

double TypeLastKey(mainwindow::frmMain& window, const QString& term) {
    QLineEdit* box = SearchBox(window);
    if (!box->hasFocus()) box->setFocus();
    QWindow* handle = window.windowHandle();
    QString text;
    Qt::Key key = Qt::Key_Backspace;
    if (term.isEmpty()) {
        box->setText(QStringLiteral("x"));
    } else {
        text = term.right(term.back().isLowSurrogate() ? 2 : 1);
        box->setText(term.left(term.size() - text.size()));
        const QChar c = text.front().toUpper();
        // Letters and digits of Latin-1 have their own key codes; others come as text alone.
        key = c.unicode() < 0x100 && c.isLetterOrNumber() ? Qt::Key(c.unicode()) : Qt::Key_unknown;
    }
    Settle();
    const double seconds = SecondsToFinalPaint(
        [&] { QTest::sendKeyEvent(QTest::Press, handle, key, text, Qt::NoModifier); });
    QTest::sendKeyEvent(QTest::Release, handle, key, text, Qt::NoModifier);
    if (box->text() != term) qFatal("the search box holds the wrong term");
    return seconds;
}

void TimeLastKeys(benchmark::State& state, mainwindow::frmMain& window, const QString& term) {
    for (auto _ : state) state.SetIterationTime(TypeLastKey(window, term));
    auto* list = window.findChild<windowing::ReportList*>(QStringLiteral("lstView"));
    state.counters["rows"] = list->model()->rowCount();
}

mainwindow::frmMain& GeneratedWindow(int rows) {
    auto& window = generated[rows];
    if (!window) {
        window = std::make_unique<mainwindow::frmMain>();
        if (!window->Load(MakeDictionary(DataFolder(), rows)))
            qFatal("cannot load the bench dictionary");
        ShowAndFocus(*window);
    }
    return *window;
}

mainwindow::frmMain* RealWindow(benchmark::State& state) {
    if (!real) {
        auto window = std::make_unique<mainwindow::frmMain>();
        if (!LoadRealWindow(state, window.get())) return nullptr;
        real = std::move(window);
    }
    return real.get();
}

bool LoadRealWindow(benchmark::State& state, mainwindow::frmMain* window) {
    // One window on the file, as a user has: a kept one would take in the other program's
    // writes as well, at the same time.
    real.reset();
    if (RealDictionaryPath().isEmpty()) {
        state.SkipWithError("no real.mdb: run bench/make-real-dictionary.sh");
        return false;
    }
    if (!window->Load(RealDictionaryPath())) qFatal("cannot load real.mdb");
    ShowAndFocus(*window);
    return true;
}

void ReleaseWindows() {
    generated.clear();
    real.reset();
}

}  // namespace tivor::bench
