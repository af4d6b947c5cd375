// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>

namespace tivor::windowing {

// A key that reaches the program wherever the focus is, while it runs: on Windows a hot
// key (RegisterHotKey), on X11 a grab of the key on the root window. Other platforms
// (Wayland, the offscreen one of the tests) have none: their desktops bind a key to a
// command instead.
//
// key_ is the key and its modifiers; held_ is set while the platform gives it to us;
// the X11 fields are the key's code and modifier mask there (unused elsewhere).
class GlobalShortcut : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Outcome {
        Held,         // the key is ours until the program ends
        Taken,        // another program holds it
        Unsupported,  // this platform has no global keys, or not this one
    };

    explicit GlobalShortcut(QObject* parent = nullptr);
    ~GlobalShortcut() override;

    // Asks the platform for the key (one key with its modifiers).
    Outcome Register(const QKeySequence& key);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void Pressed();

private:
    void Release();

    QKeyCombination key_;
    bool held_ = false;
    unsigned xKeyCode_ = 0;
    unsigned xModifiers_ = 0;
};

// The shortcut set in the settings file (lookup/shortcut, in Qt's portable text such as
// "Ctrl+Alt+K"): Ctrl+Alt+K when not set, none when set empty or "off".
QKeySequence LookUpShortcut();

// What the status bar says once when the key could not be had.
QString ShortcutTakenNote(const QKeySequence& key);

}  // namespace tivor::windowing
