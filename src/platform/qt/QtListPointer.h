// A list view's own mouse pointer.
#pragma once

#include "platform/ListPointer.h"

#include <QCursor>

#include <optional>

class QWidget;

namespace tally {

/// Sets the cursor of the whole list (header, entries, scroll bars). The default value
/// hands the pointer back to the window, so the window's own pointer shows through.
class QtListPointer : public ListPointer {
public:
    explicit QtListPointer(QWidget& list) : list_(list) {}
    int value() const override { return value_; }
    void set(int value) override;
    bool loadCustomImage(const std::string& imageFile) override;

private:
    void show();

    QWidget& list_;
    int value_ = pointer::Default;
    std::optional<QCursor> custom_;
};

}  // namespace tally
