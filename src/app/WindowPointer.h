// The main window's mouse pointer: 0 default, 11 hourglass, 99 the custom image.
#pragma once

#include "platform/MousePointer.h"

#include <QCursor>
#include <optional>

class QWidget;

namespace tally {

class WindowPointer : public MousePointer {
public:
    explicit WindowPointer(QWidget& window) : window_(window) {}
    int value() const override { return value_; }
    void set(int value) override;
    /// The image shown for the custom pointer; without one, 99 shows the default arrow.
    void setCustomCursor(const QCursor& cursor) { custom_ = cursor; }
    bool hasCustomCursor() const { return custom_.has_value(); }

private:
    QWidget& window_;
    int value_ = pointer::Default;
    std::optional<QCursor> custom_;
};

}  // namespace tally
