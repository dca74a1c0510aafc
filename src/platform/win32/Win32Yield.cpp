/*
 * Pumps waiting window messages during long work, at most once per interval; a quit message is
 * reposted for the window's own loop.
 */
#include "platform/win32/Win32Yield.h"

namespace tally {

void Win32Yield::Dispatch(HWND window, MSG& message) {
    if (window && IsDialogMessageW(window, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32Yield::yield() {
    const ULONGLONG now = GetTickCount64();
    if (now - lastMs_ < kMinIntervalMs) return;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the window's own loop, once the command is over.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Stopping here matters: the reposted quit would be peeked again at once.
            break;
        }
        Dispatch(window_, message);
    }
    lastMs_ = GetTickCount64();
}

}  // namespace tally
