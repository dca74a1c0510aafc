/*
 * Keeps byte-string settings as REG_SZ values under HKEY_CURRENT_USER. StoredForm turns a value
 * into UTF-16, converting each run of well-formed UTF-8 as text and mapping every other byte to a
 * lone low surrogate, and ValueOf turns that back into the bytes. saveSetting writes the stored
 * form and getSetting reads it back through ValueOf. A key or value that cannot be read gives the
 * fallback, while a failed write throws a RuntimeError naming the key.
 */
#include "platform/win32/RegistrySettingsStore.h"

#include "platform/RuntimeError.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"

#include <cerrno>
#include <windows.h>

namespace tally {
namespace {

// The length of the well-formed UTF-8 character at text[at] (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0.
std::size_t CharacterAt(const std::string& text, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    std::size_t need;
    // low and high bound only the second byte; they exclude overlong forms (E0, F0), encoded
    // surrogates (ED) and code points past U+10FFFF (F4), e.g. ED A0 80 would be U+D800 and A0 >
    // 0x9F rejects it.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // The length is checked before any byte past the lead is read.
    if (at + need > text.size() || b(1) < low || b(1) > high) return 0;
    for (std::size_t k = 2; k < need; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    return need;
}

// Escapes span only DC80 to DCFF because every byte below 0x80 passes CharacterAt, so no escaped
// byte is under 0x80.
bool IsEscape(wchar_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

RuntimeError Failure(LONG code, const std::string& key) {
    const int err = ErrorFromWin32(static_cast<unsigned long>(code));
    // Access denied becomes PermissionDenied and every other registry error becomes
    // PathFileAccess, with the errno's text and the key name.
    return RuntimeError(err == EACCES ? errnum::PermissionDenied : errnum::PathFileAccess, ErrorText(err), key);
}

}  // namespace

std::wstring RegistrySettingsStore::StoredForm(const std::string& value) {
    std::wstring stored;
    std::size_t textFrom = 0;
    const auto flushText = [&](std::size_t to) {
        stored += WideFromUtf8(std::string_view(value).substr(textFrom, to - textFrom));
    };
    for (std::size_t at = 0; at < value.size();) {
        if (const std::size_t length = CharacterAt(value, at)) {
            at += length;
            continue;
        }
        // A byte that starts no valid character ends the current text run: the run so far is
        // converted, then the byte becomes its escape, e.g. "a\xFFb" gives L"a", U+DCFF, L"b".
        flushText(at);
        stored += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(value[at]));
        textFrom = ++at;
    }
    flushText(value.size());
    return stored;
}

std::string RegistrySettingsStore::ValueOf(const std::wstring& stored) {
    std::string value;
    std::size_t textFrom = 0;
    for (std::size_t at = 0; at < stored.size(); ++at) {
        // An escape is a low surrogate alone: after a high one it is half of a character.
        if (!IsEscape(stored[at]) || (at > 0 && stored[at - 1] >= 0xD800 && stored[at - 1] <= 0xDBFF)) continue;
        value += Utf8FromWide(std::wstring_view(stored).substr(textFrom, at - textFrom));
        // Subtracting the escape base gives back the byte, e.g. U+DCFF gives 0xFF.
        value += static_cast<char>(stored[at] - 0xDC00);
        textFrom = at + 1;
    }
    // The text after the last escape, or all of it when there was none.
    value += Utf8FromWide(std::wstring_view(stored).substr(textFrom));
    return value;
}

std::string RegistrySettingsStore::keyName(const std::string& application, const std::string& section) const {
    return "HKEY_CURRENT_USER\\" + root_ + "\\" + application + "\\" + section;
}

std::string RegistrySettingsStore::getSetting(const std::string& application, const std::string& section,
                                              const std::string& key, const std::string& fallback) {
    const std::wstring path = WideFromUtf8(root_ + "\\" + application + "\\" + section);
    HKEY hkey = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
        return fallback;  // a key that cannot be read counts as missing
    const std::wstring name = WideFromUtf8(key);
    std::wstring data;
    DWORD type = 0;
    LONG done;
    for (;;) {
        // The first pass has empty data and passes a null buffer, which asks only for the size;
        // bytes counts bytes, not UTF-16 units.
        DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        done = ::RegQueryValueExW(hkey, name.c_str(), nullptr, &type,
                                  data.empty() ? nullptr : reinterpret_cast<BYTE*>(data.data()), &bytes);
        if (done == ERROR_SUCCESS && !data.empty()) {
            data.resize(bytes / sizeof(wchar_t));
            break;
        }
        if (done != ERROR_SUCCESS && done != ERROR_MORE_DATA) break;
        // A size of zero is an empty value, which needs no second query.
        if (bytes == 0) break;
        // Rounds the size up to whole units, e.g. 7 bytes gives 4; if the value grew before the
        // next query, ERROR_MORE_DATA brings the new size and the loop asks again.
        data.assign((bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
    }
    ::RegCloseKey(hkey);
    // Only string types count; a DWORD or binary value under the name reads as the fallback.
    if (done != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return fallback;
    // The terminating NUL the value was stored with is no part of it.
    if (!data.empty() && data.back() == L'\0') data.pop_back();
    return ValueOf(data);
}

void RegistrySettingsStore::saveSetting(const std::string& application, const std::string& section,
                                        const std::string& key, const std::string& value) {
    const std::wstring path = WideFromUtf8(root_ + "\\" + application + "\\" + section);
    HKEY hkey = nullptr;
    LONG done = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                  nullptr, &hkey, nullptr);
    if (done != ERROR_SUCCESS) throw Failure(done, keyName(application, section));
    const std::wstring stored = StoredForm(value);
    // The size counts the terminating NUL, which getSetting drops when reading.
    done = ::RegSetValueExW(hkey, WideFromUtf8(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                            static_cast<DWORD>((stored.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(hkey);
    if (done != ERROR_SUCCESS) throw Failure(done, keyName(application, section));
}

}  // namespace tally
