#include "platform/win32/Win32Accessibility.h"

#include "platform/win32/WideText.h"

#include <initguid.h>
#include <oleacc.h>

namespace tally {
namespace {

// One annotation service for the program's life; null where the system has none.
IAccPropServices* Annotations() {
    static IAccPropServices* services = [] {
        IAccPropServices* created = nullptr;
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IAccPropServices, reinterpret_cast<void**>(&created))))
            return static_cast<IAccPropServices*>(nullptr);
        return created;
    }();
    return services;
}

void SetProperty(HWND control, const MSAAPROPID& property, const std::string& text) {
    IAccPropServices* services = Annotations();
    if (!services) return;
    const std::wstring wide = WideFromUtf8(text);
    services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, wide.c_str());
}

}  // namespace

void SetAccessibleName(HWND control, const std::string& name) { SetProperty(control, PROPID_ACC_NAME, name); }

void AnnounceChange(HWND control, const std::string& text) {
    SetProperty(control, PROPID_ACC_DESCRIPTION, text);
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace tally
