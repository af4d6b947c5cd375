// SPDX-License-Identifier: MIT
#include "FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace tivor::app {

namespace {

// Sees the list's first paint; what it posts then runs once that paint, and the flush of the
// window's backing store that follows it in the same event, are done.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

void QuitAfterFirstPaintIfAsked(QWidget* list) {
    if (!list || qEnvironmentVariableIsEmpty("TIVOR_QUIT_AFTER_FIRST_PAINT")) return;
    list->installEventFilter(new FirstPaint(list));
}

}  // namespace tivor::app
