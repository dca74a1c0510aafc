// The main window's mouse pointer: 0 default, 11 hourglass, 99 the custom image.
#pragma once

#include "platform/MousePointer.h"
#include "platform/qt/DisplayFlush.h"

#include <QCursor>
#include <functional>
#include <optional>

class QWidget;

namespace tally {

class WindowPointer : public MousePointer {
public:
    /// `pushToDisplay` sends a changed pointer to the screen at once (FlushToDisplay()).
    explicit WindowPointer(QWidget& window, std::function<void()> pushToDisplay = FlushToDisplay)
        : window_(window), pushToDisplay_(std::move(pushToDisplay)) {}
    int value() const override { return value_; }
    void set(int value) override;
    /// The image shown for the custom pointer; without one, 99 shows the default arrow.
    void setCustomCursor(const QCursor& cursor) { custom_ = cursor; }
    bool hasCustomCursor() const { return custom_.has_value(); }

private:
    QWidget& window_;
    std::function<void()> pushToDisplay_;
    int value_ = pointer::Default;
    std::optional<QCursor> custom_;
};

}  // namespace tally
