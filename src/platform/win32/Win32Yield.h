// Yielding to the window's messages in the middle of a long loop.
#pragma once

#include "platform/Yield.h"
#include "platform/win32/Win32Headers.h"

namespace tally {

/// Handles every message waiting for the program's windows, at most every few
/// milliseconds (a skipped yield costs one read of the tick count), as the window's own
/// loop would: keys go through the window's dialog manager, so Tab and Enter work during
/// a long command too.
class Win32Yield : public Yield {
public:
    static constexpr ULONGLONG kMinIntervalMs = 4;
    void setWindow(HWND window) { window_ = window; }
    void yield() override;

    /// One message as the program's loops handle it.
    static void Dispatch(HWND window, MSG& message);

private:
    HWND window_ = nullptr;
    ULONGLONG lastMs_ = 0;
};

}  // namespace tally
