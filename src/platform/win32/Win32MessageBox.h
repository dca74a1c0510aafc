// Message boxes as the system's own, owned by the window so that it waits behind them.
#pragma once

#include "platform/MessageBox.h"
#include "platform/win32/Win32Headers.h"

namespace tally {

class Win32MessageBox : public MessageBox {
public:
    void setOwner(HWND owner) { owner_ = owner; }
    MessageAnswer show(const std::string& text, const std::string& caption,
                       MessageButtons buttons, MessageIcon icon) override;

    /// The text as the system box takes it: every line break, a lone CR or LF too, as CR LF.
    static std::wstring BoxText(const std::string& text);

private:
    HWND owner_ = nullptr;
};

}  // namespace tally
