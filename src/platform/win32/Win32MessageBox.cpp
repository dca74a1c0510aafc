/*
 * Shows a message box with UTF-8 text and caption and maps its answer to a MessageAnswer. BoxText
 * turns every line break into the CRLF pair the box draws, and show picks the modality by whether
 * there is an owner window.
 */
#include "platform/win32/Win32MessageBox.h"

#include "platform/win32/WideText.h"

namespace tally {

std::wstring Win32MessageBox::BoxText(const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    std::wstring shown;
    shown.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\r') {
            shown += L"\r\n";
            // A lone CR, a lone LF and a CRLF pair each become a single CRLF. For example,
            // "a\r\nb\nc" keeps two breaks.
            if (i + 1 < wide.size() && wide[i + 1] == L'\n') ++i;
        } else if (wide[i] == L'\n') {
            shown += L"\r\n";
        } else {
            shown += wide[i];
        }
    }
    return shown;
}

MessageAnswer Win32MessageBox::show(const std::string& text, const std::string& caption,
                                    MessageButtons buttons, MessageIcon icon) {
    UINT style = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    if (icon == MessageIcon::Exclamation) style |= MB_ICONEXCLAMATION;
    // Owned by the window when there is one; before it exists (start-up's reports) the box
    // stands alone and still comes to the front.
    style |= owner_ ? MB_APPLMODAL : MB_TASKMODAL | MB_SETFOREGROUND;
    const int answer = MessageBoxW(owner_, BoxText(text).c_str(), WideFromUtf8(caption).c_str(), style);
    switch (answer) {
    case IDYES: return MessageAnswer::Yes;
    case IDNO: return MessageAnswer::No;
    // IDOK becomes Ok. Any other return, including 0 when the box cannot be shown, counts as No
    // for a Yes/No question.
    default: return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

}  // namespace tally
