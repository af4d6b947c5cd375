// SPDX-License-Identifier: MIT
#include "FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tivor::app {

namespace {

// Ends the program once its main loop runs: the first paint may come while the window waits
// for it before that loop (at level 0), where a quit would be lost.
void QuitFromMainLoop() {
    if (QThread::currentThread()->loopLevel() == 0)
        QTimer::singleShot(10, qApp, &QuitFromMainLoop);
    else
        QCoreApplication::quit();
}

// Sees the list's first paint through, then says so: the backing store's flush to the screen
// follows in the same event.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);  // the list paints itself now
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QuitFromMainLoop();
        return true;
    }
};

}  // namespace

void QuitAfterFirstPaintIfAsked(QWidget* list) {
    if (!list || qEnvironmentVariableIsEmpty("TIVOR_QUIT_AFTER_FIRST_PAINT")) return;
    list->installEventFilter(new FirstPaint(list));
}

}  // namespace tivor::app
