#include "platform/qt/DisplayFlush.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tally {

void FlushToDisplay() {
#if QT_CONFIG(xcb)
    // Under X the requests wait in the connection's buffer until the event loop runs
    // again, which a non-yielding command does only when it is done.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
#endif
}

}  // namespace tally
