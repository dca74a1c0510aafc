/*
 * Checks RegistrySettingsStore against the real registry, under a key of this process's own below
 * HKEY_CURRENT_USER that TestRoot deletes afterwards. Saved values must come back byte for byte,
 * even bytes that are no valid UTF-8 and an embedded NUL. A REG_SZ value written by another tool
 * must read as its text, and what the program saves must itself be REG_SZ. StoredForm and ValueOf
 * are also checked directly.
 */
#include "platform/win32/RegistrySettingsStore.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tally {
namespace {

using namespace std::string_literals;

constexpr char kProduct[] = "Lorvane Tally Desk for Marked Path Lists";

// A root of the test's own under HKEY_CURRENT_USER, removed with everything below it.
class TestRoot {
public:
    // The process id keeps test processes that run at the same time off each other's keys.
    TestRoot() : root_("Software\\LorvaneTallyDeskTest-" + std::to_string(::GetCurrentProcessId())) {}
    // RegDeleteTreeW drops the key with every subkey and value, whatever a failing test left.
    ~TestRoot() { ::RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(root_).c_str()); }
    const std::string& name() const { return root_; }

private:
    std::string root_;
};

// Gives all 255 byte values from 1 to 255; NUL is checked on its own by the "with\0nul"s value,
// whose s suffix keeps the bytes after the NUL.
std::string EveryByteButNul() {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

TEST(RegistrySettingsStore, ValuesComeBackExactlyAsSaved) {
    TestRoot root;
    RegistrySettingsStore store(root.name());
    const std::string values[] = {
        "",
        "C:\\Users\\\xC3\xA9l\xC3\xA8ve\\\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x98\x80",
        EveryByteButNul(),
        "\xFF\xFE\x80",
        "a\xED\xA0\x80" "b",  // a lone surrogate as the program keeps it (WTF-8)
        "\xC3",               // a sequence cut short
        "with\0nul"s,
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // Each value overwrites the same name, so every read sees only the latest save.
        store.saveSetting("Quorvanta", kProduct, "Snapshot", value);
        EXPECT_EQ(store.getSetting("Quorvanta", kProduct, "Snapshot", "fallback"), value);
    }
    // A name never saved and the same name under another product both answer the fallback.
    EXPECT_EQ(store.getSetting("Quorvanta", kProduct, "LastFolderDot", "fallback"), "fallback");
    EXPECT_EQ(store.getSetting("Quorvanta", "Another Product", "Snapshot", "fallback"), "fallback");
}

TEST(RegistrySettingsStore, AStringValueWrittenByAnotherToolIsReadAsItsText) {
    TestRoot root;
    RegistrySettingsStore store(root.name());
    const std::wstring key = WideFromUtf8(root.name() + "\\Quorvanta\\" + kProduct);
    const std::wstring folder = L"D:\\Proje\u0107t \u65E5\u672C";
    HKEY hkey = nullptr;
    // The size passed below is in bytes and includes the terminating NUL.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hkey, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(hkey, L"LastFolderDot", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(hkey);
    EXPECT_EQ(store.getSetting("Quorvanta", kProduct, "LastFolderDot", ""), Utf8FromWide(folder));
    // And what the program saves is a string value regedit shows as text.
    store.saveSetting("Quorvanta", kProduct, "Snapshot", "C:\\a|C:\\b");
    wchar_t text[64] = {};
    // size starts as the buffer's size in bytes (128); RRF_RT_ANY accepts any type, so the check
    // on type is what proves REG_SZ.
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Snapshot", RRF_RT_ANY, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(text), L"C:\\a|C:\\b");
}

TEST(RegistrySettingsStore, TheStoredFormEscapesOnlyBytesThatAreNoText) {
    // A byte that forms valid UTF-8 becomes its character; a lone byte that does not becomes the
    // unit 0xDC00 plus the byte (0xE9 gives 0xDCE9), which ValueOf turns back.
    EXPECT_EQ(RegistrySettingsStore::StoredForm("a\xC3\xA9"), L"a\u00E9");
    EXPECT_EQ(RegistrySettingsStore::StoredForm("a\xE9"), std::wstring(L"a") + wchar_t(0xDCE9));
    EXPECT_EQ(RegistrySettingsStore::ValueOf(std::wstring(L"a") + wchar_t(0xDCE9)), "a\xE9");
}

}  // namespace
}  // namespace tally
