#include "platform/win32/AnsiCodePage.h"

#include "platform/RuntimeError.h"

#include <climits>
#include <windows.h>

namespace tally {

unsigned SystemAnsiCodePage() {
    static const unsigned page = [] {
        DWORD fromLocale = 0;
        // The locale's own page, not GetACP(): that is the process's, and UTF-8 under the
        // manifest (or with the system-wide UTF-8 option) where a list is in a legacy page.
        if (::GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT,
                              LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                              reinterpret_cast<LPWSTR>(&fromLocale),
                              sizeof fromLocale / sizeof(WCHAR)) != 0 &&
            fromLocale != 0 && fromLocale != CP_UTF8)
            return static_cast<unsigned>(fromLocale);
        // A Unicode-only locale has no legacy page: Windows-1252 is what its older tools
        // wrote in the end.
        const UINT acp = ::GetACP();
        return acp == CP_UTF8 ? 1252u : static_cast<unsigned>(acp);
    }();
    return page;
}

void AppendAnsiAsUtf8(std::string_view bytes, std::string& out) {
    if (bytes.empty()) return;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 4))
        throw RuntimeError(errnum::Overflow, "A line of the list file is too long");
    const UINT page = SystemAnsiCodePage();
    const int size = static_cast<int>(bytes.size());
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    const int units = ::MultiByteToWideChar(page, 0, bytes.data(), size, wide.data(), size);
    if (units <= 0)
        throw RuntimeError(errnum::PathFileAccess,
                           "The list file's text cannot be read in the system's code page");
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(needed));
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data() + at, needed, nullptr, nullptr);
}

}  // namespace tally
