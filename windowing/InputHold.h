// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

namespace tivor::windowing {

// While it lives, the user's keys, clicks and wheel turns meant for a window are dropped:
// long work runs off the window's thread, and nothing else may start meanwhile. Unlike a
// disabled window it looks the same, so work that ends at once shows no flicker; other
// windows (the work's progress dialog) take their input as before.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* window);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;  // the window whose input is dropped
};

}  // namespace tivor::windowing
