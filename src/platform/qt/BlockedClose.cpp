/*
 * Watches X11 client messages for the window manager's delete request aimed at one window. It
 * calls `closing` only while some other window is modal. The constructor looks up both atoms once
 * and installs the filter only when the delete atom is known, so nothing is watched without X; the
 * destructor removes the filter again.
 */
#include "platform/qt/BlockedClose.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tally {
namespace {

#if QT_CONFIG(xcb)
unsigned Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed lookup gives 0, which the constructor takes as unknown.
    const unsigned atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}
#endif

}  // namespace

BlockedClose::BlockedClose(QWidget& window, std::function<void()> closing)
    : window_(window), closing_(std::move(closing)) {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection()) {
            protocols_ = Atom(connection, "WM_PROTOCOLS");
            deleteWindow_ = Atom(connection, "WM_DELETE_WINDOW");
        }
#endif
    if (deleteWindow_ != 0) QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedClose::~BlockedClose() {
    // The application may already be gone by now, and then there is nothing to remove the filter
    // from.
    if (deleteWindow_ != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client, as the window manager's
    // requests are. Masking it lets those match.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
    const QWindow* handle = window_.windowHandle();
    if (!handle || client->window != handle->winId()) return false;
    // Only where Qt would drop it: with no modal window up, Qt closes the window itself.
    if (QGuiApplication::modalWindow() == nullptr || QGuiApplication::modalWindow() == handle) return false;
    closing_();
#else
    (void)eventType;
    (void)message;
#endif
    // It returns false even after closing_ has run, so Qt still receives the event as before.
    return false;
}

}  // namespace tally
