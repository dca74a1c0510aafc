// Per-user string settings addressed by application, section and key.
#pragma once

#include <string>

namespace tally {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    /// Values are byte strings and come back exactly as saved, whatever bytes they hold.
    virtual std::string getSetting(const std::string& application, const std::string& section,
                                   const std::string& key, const std::string& fallback) = 0;
    virtual void saveSetting(const std::string& application, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
};

}  // namespace tally
