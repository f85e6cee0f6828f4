/*
 * Grabs key combinations on the X root window through the Qt application's xcb connection and
 * reports presses through a native event filter. registerHotKey maps the Qt key to a keysym and
 * then a keycode, grabs it under each combination of the lock modifiers, and undoes every grab if
 * any is refused. The event filter is installed once, on the first successful registration.
 * nativeEventFilter matches key presses by keycode and by modifiers with the lock bits masked out,
 * then calls the first matching callback. unregisterAll and the destructor release the grabs.
 */
#include "x11_hot_key_service.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <stdexcept>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace karvo {
namespace {

xcb_connection_t *connection()
{
    // Null without an application, or when Qt is not running on X11, as under Wayland.
    auto *x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    // Uses the first screen's root window.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : XCB_NONE;
}

xcb_keysym_t keysymFor(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Space:
        return XK_space;
    default:
        // Letters map to lowercase keysyms, which are contiguous: Qt::Key_C gives XK_a + 2, that
        // is XK_c.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return XK_a + (key - Qt::Key_A);
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_0 + (key - Qt::Key_0);
        return XCB_NO_SYMBOL;
    }
}

quint16 x11Modifiers(Qt::KeyboardModifiers m)
{
    quint16 mods = 0;
    if (m & Qt::ShiftModifier)
        mods |= XCB_MOD_MASK_SHIFT;
    if (m & Qt::ControlModifier)
        mods |= XCB_MOD_MASK_CONTROL;
    // Alt goes to Mod1 and Meta to Mod4, their usual X bindings.
    if (m & Qt::AltModifier)
        mods |= XCB_MOD_MASK_1;
    if (m & Qt::MetaModifier)
        mods |= XCB_MOD_MASK_4;
    return mods;
}

// CapsLock and NumLock (Mod2 on nearly every layout) do not change which key was meant.
constexpr quint16 kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                  XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 kIgnored = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

} // namespace

X11HotKeyService::X11HotKeyService() = default;

X11HotKeyService::~X11HotKeyService()
{
    for (const Grab &grab : std::as_const(m_grabs))
        _ungrab(grab);
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotKeyService::isAvailable()
{
    return connection() != nullptr;
}

void X11HotKeyService::_ungrab(const Grab &grab)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Each of the four lock variants was grabbed separately, so each one is released.
    for (quint16 lock : kLockMasks)
        xcb_ungrab_key(c, grab.keycode, rootWindow(c), grab.modifiers | lock);
    xcb_flush(c);
}

QCoro::Task<void> X11HotKeyService::unregisterAll()
{
    // Grabs of an earlier run ended with its connection; these are this run's.
    for (const Grab &grab : std::as_const(m_grabs))
        _ungrab(grab);
    m_grabs.clear();
    co_return;
}

QCoro::Task<void> X11HotKeyService::registerHotKey(HotKey hotKey, std::function<void()> onKeyDown)
{
    xcb_connection_t *c = connection();
    if (!c)
        throw std::runtime_error("global hot keys need an X11 display");
    const xcb_keysym_t keysym = keysymFor(hotKey.key);
    if (keysym == XCB_NO_SYMBOL)
        throw std::runtime_error("this key cannot be a global hot key");
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
    // Takes the first keycode that produces the keysym; 0 means the keymap has none.
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    if (keycode == 0)
        throw std::runtime_error("the keyboard has no such key");

    Grab grab{keycode, x11Modifiers(hotKey.modifiers), std::move(onKeyDown)};
    bool refused = false;
    // Checked requests report a refusal for each lock variant separately; all four are tried
    // before deciding.
    for (quint16 lock : kLockMasks) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, rootWindow(c), grab.modifiers | lock, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            refused = true;
            free(error);
        }
    }
    if (refused) {
        // Another program holds the combination (often the window manager's menu key).
        _ungrab(grab);
        throw std::runtime_error("another program holds this key combination");
    }
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    m_grabs.append(std::move(grab));
    co_return;
}

bool X11HotKeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; masking it treats those key presses the
    // same way.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    for (const Grab &grab : std::as_const(m_grabs)) {
        // Only the low eight bits of the state hold modifiers, and the rest are button bits. With
        // Lock and Mod2 removed, a state of 0x14 (Control with NumLock on) becomes 0x04 and
        // matches a Control-only grab.
        if (key->detail == grab.keycode && (key->state & 0xff & ~kIgnored) == grab.modifiers) {
            // A copy: the callback may change the registrations.
            const std::function<void()> fn = grab.onKeyDown;
            fn();
            // Returning true stops Qt from delivering the press any further.
            return true;
        }
    }
    return false;
}

} // namespace karvo
