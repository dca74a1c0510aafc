// The main window's mouse pointer, which doubles as the program's busy flag.
#pragma once

namespace tally {

namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Busy = 11;  ///< the hourglass; commands that test for it hold back
inline constexpr int Custom = 99;
}  // namespace pointer

class MousePointer {
public:
    virtual ~MousePointer() = default;
    virtual int value() const = 0;
    virtual void set(int value) = 0;
    bool busy() const { return value() == pointer::Busy; }
};

/// A pointer with no window behind it.
class PlainMousePointer : public MousePointer {
public:
    int value() const override { return value_; }
    void set(int value) override { value_ = value; }

private:
    int value_ = pointer::Default;
};

}  // namespace tally
