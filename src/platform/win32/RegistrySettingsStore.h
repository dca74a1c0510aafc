// Settings in the registry, where Windows programs keep them: string values under
// HKEY_CURRENT_USER\Software\<application>\<section>.
#pragma once

#include "platform/SettingsStore.h"

#include <string>

namespace tally {

/// Values are REG_SZ. The program's values are byte strings and come back exactly as saved:
/// a value that is UTF-8 is stored as its text (so LastFolderDot, a folder path, reads as
/// one in regedit, and a path put there by hand is read as it stands); each byte that is
/// no part of a UTF-8 character (the scrambled Snapshot holds such bytes) is stored as the
/// lone surrogate U+DC80 + (byte - 0x80), the escape that no text holds, and read back as
/// that byte.
class RegistrySettingsStore : public SettingsStore {
public:
    /// Keys go below HKEY_CURRENT_USER\<root>; tests give a root of their own.
    explicit RegistrySettingsStore(std::string root = "Software") : root_(std::move(root)) {}

    std::string getSetting(const std::string& application, const std::string& section, const std::string& key,
                           const std::string& fallback) override;
    void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                     const std::string& value) override;

    /// HKEY_CURRENT_USER\<root>\<application>\<section>, as messages name it.
    std::string keyName(const std::string& application, const std::string& section) const;

    /// The stored form of a value and back; for tests.
    static std::wstring StoredForm(const std::string& value);
    static std::string ValueOf(const std::wstring& stored);

private:
    std::string root_;
};

}  // namespace tally
