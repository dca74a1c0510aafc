// The main window's mouse pointer on Windows: 0 default, 11 hourglass, 99 the hand image.
#pragma once

#include "platform/MousePointer.h"
#include "platform/win32/Win32Headers.h"

#include <functional>

namespace tally {

class Win32WindowPointer : public MousePointer {
public:
    /// `changed` shows a new value at once: the long commands that set the hourglass do
    /// not handle messages until they are done.
    explicit Win32WindowPointer(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~Win32WindowPointer() override;
    int value() const override { return value_; }
    void set(int value) override;
    /// The image shown for the custom pointer (owned from here on); without one, 99 shows
    /// the arrow.
    void setCustomCursor(HCURSOR cursor);
    bool hasCustomCursor() const { return custom_ != nullptr; }
    /// The cursor the value shows, or null where the control under the pointer decides.
    HCURSOR cursor() const;

private:
    std::function<void()> changed_;
    int value_ = pointer::Default;
    HCURSOR custom_ = nullptr;
};

}  // namespace tally
