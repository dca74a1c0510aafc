/*
 * Supplies the cursor a list shows and loads custom cursor images for it. set stores a pointer
 * value and calls changed_ so the new value shows at once. loadCustomImage replaces custom_, the
 * one owned cursor, only when the file loads. cursor() turns the value into an HCURSOR, or null to
 * leave the window's own. LoadPointerFile accepts cursor files directly and converts icons.
 */
#include "platform/win32/Win32ListPointer.h"

#include "platform/win32/WideText.h"

namespace tally {

HCURSOR Win32ListPointer::LoadPointerFile(const std::string& file) {
    const std::wstring path = WideFromUtf8(file);
    // A cursor file directly; an icon file is taken as a cursor with its hot spot in the
    // middle, as an icon has none.
    if (HCURSOR cursor = LoadCursorFromFileW(path.c_str())) return cursor;
    auto* icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0,
                                               LR_LOADFROMFILE | LR_DEFAULTSIZE));
    if (!icon) return nullptr;
    ICONINFO info{};
    HCURSOR cursor = nullptr;
    if (GetIconInfo(icon, &info)) {
        BITMAP bitmap{};
        // The mask bitmap gives the size. For a monochrome icon it holds two images stacked, so
        // its height is twice the icon's.
        GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
        info.fIcon = FALSE;
        info.xHotspot = static_cast<DWORD>(bitmap.bmWidth / 2);
        // For example, a 32×32 colour icon has a 32×32 mask, and a monochrome one has a 32×64
        // mask. Both give a hot spot of (16, 16).
        info.yHotspot = static_cast<DWORD>((info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2) / 2);
        cursor = CreateIconIndirect(&info);
        // GetIconInfo creates copies of both bitmaps, which CreateIconIndirect does not take over.
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    DestroyIcon(icon);
    return cursor;
}

Win32ListPointer::~Win32ListPointer() {
    if (custom_) DestroyCursor(custom_);
}

void Win32ListPointer::set(int value) {
    value_ = value;
    if (changed_) changed_();
}

bool Win32ListPointer::loadCustomImage(const std::string& imageFile) {
    HCURSOR loaded = LoadPointerFile(imageFile);
    if (!loaded) return false;
    // The old custom cursor is destroyed only after a new one loaded, so a failed load keeps it.
    if (custom_) DestroyCursor(custom_);
    custom_ = loaded;
    return true;
}

HCURSOR Win32ListPointer::cursor() const {
    if (value_ == pointer::Arrow) return LoadCursorW(nullptr, IDC_ARROW);
    if (value_ == pointer::Custom) return custom_ ? custom_ : LoadCursorW(nullptr, IDC_ARROW);
    // Any other value means the window's own pointer.
    return nullptr;
}

}  // namespace tally
