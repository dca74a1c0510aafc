// A list view's own mouse pointer on Windows.
#pragma once

#include "platform/ListPointer.h"
#include "platform/win32/Win32Headers.h"

#include <functional>

namespace tally {

/// 1 shows the arrow over the list, 99 the image last loaded; the default hands the list
/// back to the window's own pointer. `changed` shows a new value at once.
class Win32ListPointer : public ListPointer {
public:
    explicit Win32ListPointer(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~Win32ListPointer() override;
    int value() const override { return value_; }
    void set(int value) override;
    bool loadCustomImage(const std::string& imageFile) override;
    /// The cursor the list shows now, or null for the window's own.
    HCURSOR cursor() const;

    /// An .ico or .cur file as a cursor; null when the file is no such image.
    static HCURSOR LoadPointerFile(const std::string& file);

private:
    std::function<void()> changed_;
    int value_ = pointer::Default;
    HCURSOR custom_ = nullptr;
};

}  // namespace tally
