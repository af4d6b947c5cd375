// SPDX-License-Identifier: MIT
#include "GlobalShortcut.h"

#include "DictionaryLocation.h"

#include <QGuiApplication>
#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#if defined(TIVOR_HAVE_XCB) && QT_CONFIG(xcb)
// Holds one key combination system-wide and emits Pressed when it is struck. Register gives back
// the key held before, translates Qt's key into the platform's codes, asks for it, and only once
// it is granted installs the object as the application's native event filter, where presses arrive
// among the raw events. Release undoes both, with held_ telling whether there is anything to undo.
// LookUpShortcut reads the wanted key from the settings, and ShortcutTakenNote words a refusal.
#define TIVOR_X11_KEYS 1
#include <xcb/xcb.h>

#include <memory>
#endif

namespace tivor::windowing {

namespace {

const QString kShortcutKey = QStringLiteral("lookup/shortcut");

#ifdef Q_OS_WIN
constexpr int kHotKeyId = 0x7100;  // any number of ours below 0xC000

// 0 means there is no code for the key, which Register answers with Unsupported.
UINT VirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return UINT(key);  // Windows' codes for these are their ASCII capitals and digits
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + UINT(key - Qt::Key_F1);
    if (key == Qt::Key_Space) return VK_SPACE;
    return 0;
}
#endif

#ifdef TIVOR_X11_KEYS
// NumLock (Mod2) and CapsLock (Lock) are part of a key's state on X11: the key is grabbed
// with each of them on and off so that it works whatever they are.
const uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// X numbers printable ASCII symbols by their characters, letters here in lower case, and the
// function keys in a row from F1: F5 gives 0xffbe + 4 = 0xffc2. 0 means no symbol.
uint32_t KeySym(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint32_t(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return uint32_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0xffbe + uint32_t(key - Qt::Key_F1);
    return 0;
}

// Alt counts as Mod1 and Meta as Mod4. These four bits are the same ones nativeEventFilter keeps,
// so a mask made here can be compared with an event's state.
uint16_t XModifiers(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    return mask;
}

// The first key code that gives the symbol, from the server's keyboard map; 0 for none.
xcb_keycode_t KeyCode(xcb_connection_t* connection, uint32_t symbol) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // The call waits for the server's answer, which is malloc'ed and ours to free.
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> map(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
        &free);
    if (!map) return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    // The map is one flat table with perCode symbols to a key code, starting at min_keycode: with
    // 7 to a code and a minimum of 8, entry 14 opens row 2, which is key code 10.
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < perCode; ++i)
            if (symbols[code * perCode + i] == symbol)
                return xcb_keycode_t(setup->min_keycode + code);
    return 0;
}

struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

X11 X11Display() {
    // Null when Qt runs on another platform plugin, such as Wayland's; the empty result then makes
    // Register answer Unsupported.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return {};
    X11 display;
    display.connection = x11->connection();
    display.root = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data->root;
    return display;
}
#endif

}  // namespace

GlobalShortcut::GlobalShortcut(QObject* parent) : QObject(parent) {}

GlobalShortcut::~GlobalShortcut() { Release(); }

GlobalShortcut::Outcome GlobalShortcut::Register(const QKeySequence& key) {
    // Must come before the fields below change: Release ungrabs by the old xKeyCode_ and
    // xModifiers_. An empty key therefore still ends the previous hold.
    Release();
    if (key.isEmpty()) return Outcome::Unsupported;
    // Only the first combination of a sequence counts.
    key_ = key[0];
    const int code = key_.key();
    const Qt::KeyboardModifiers modifiers = key_.keyboardModifiers();
#ifdef Q_OS_WIN
    const UINT vk = VirtualKey(code);
    if (vk == 0) return Outcome::Unsupported;
    // Holding the key down sends one message, not a stream of them.
    UINT mods = MOD_NOREPEAT;
    if (modifiers & Qt::ShiftModifier) mods |= MOD_SHIFT;
    if (modifiers & Qt::ControlModifier) mods |= MOD_CONTROL;
    if (modifiers & Qt::AltModifier) mods |= MOD_ALT;
    if (modifiers & Qt::MetaModifier) mods |= MOD_WIN;
    // Windows posts WM_HOTKEY to this thread's queue, where the filter sees it.
    if (!RegisterHotKey(nullptr, kHotKeyId, mods, vk)) return Outcome::Taken;
#elif defined(TIVOR_X11_KEYS)
    const X11 x = X11Display();
    const uint32_t symbol = KeySym(code);
    if (!x.connection || symbol == 0) return Outcome::Unsupported;
    xKeyCode_ = KeyCode(x.connection, symbol);
    xModifiers_ = XModifiers(modifiers);
    if (xKeyCode_ == 0) return Outcome::Unsupported;
    // Each grab is checked: another program's grab of the same key is refused (BadAccess).
    bool refused = false;
    // One refused variant makes the whole key Taken, since it would otherwise work or fail
    // depending on the lock keys.
    for (uint16_t lock : kLockMasks) {
        xcb_generic_error_t* error = xcb_request_check(
            x.connection, xcb_grab_key_checked(x.connection, 1, x.root, xModifiers_ | lock,
                                               xcb_keycode_t(xKeyCode_), XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        if (error) refused = true;
        free(error);
    }
    if (refused) {
        // Release returns at once while held_ is false, so it is set for this call.
        held_ = true;  // what was granted goes back
        Release();
        return Outcome::Taken;
    }
#else
    Q_UNUSED(code);
    Q_UNUSED(modifiers);
    return Outcome::Unsupported;
#endif
    held_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return Outcome::Held;
}

void GlobalShortcut::Release() {
    if (!held_) return;
    held_ = false;
    // The application object may already be gone when the destructor runs.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
#ifdef Q_OS_WIN
    UnregisterHotKey(nullptr, kHotKeyId);
#elif defined(TIVOR_X11_KEYS)
    const X11 x = X11Display();
    if (!x.connection) return;
    for (uint16_t lock : kLockMasks)
        xcb_ungrab_key(x.connection, xcb_keycode_t(xKeyCode_), x.root, xModifiers_ | lock);
    // xcb buffers requests; without the flush the ungrabs could sit unsent and the key stay ours.
    xcb_flush(x.connection);
#endif
}

bool GlobalShortcut::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef Q_OS_WIN
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_HOTKEY &&
        msg->wParam == kHotKeyId) {
        emit Pressed();
        return true;
    }
#elif defined(TIVOR_X11_KEYS)
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off to leave the
    // type.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Drops the lock and mouse button bits: Ctrl+Alt with NumLock on arrives as 4 + 8 + 16 = 28
    // and is compared as 12.
    const unsigned state = press->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                           XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    if (press->detail == xKeyCode_ && state == xModifiers_) {
        emit Pressed();
        return true;
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

QKeySequence LookUpShortcut() {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    const QString text =
        settings.value(kShortcutKey, QStringLiteral("Ctrl+Alt+K")).toString().trimmed();
    // The default stands in only for a missing entry; one present but blank turns the shortcut
    // off.
    if (text.isEmpty() || text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) return {};
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QString ShortcutTakenNote(const QKeySequence& key) {
    return QStringLiteral("%1 is taken by another program, so it does not look up the selection")
        .arg(key.toString(QKeySequence::NativeText));
}

}  // namespace tivor::windowing
