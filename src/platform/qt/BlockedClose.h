// The window manager's close request for a window that a modal box blocks.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

namespace tally {

/// Qt drops a close request for a window while a modal box blocks it, so the user could
/// not close the main window while a report is up. This watches the requests the window
/// manager sends (under X: WM_DELETE_WINDOW) and tells `closing` of one for `window`
/// that Qt would drop. Elsewhere (Wayland) it sees nothing, and Qt's rule stands.
class BlockedClose : public QAbstractNativeEventFilter {
public:
    BlockedClose(QWidget& window, std::function<void()> closing);
    ~BlockedClose() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> closing_;
    unsigned protocols_ = 0, deleteWindow_ = 0;  ///< the atoms, once known
};

}  // namespace tally
