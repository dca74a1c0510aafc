// Settings in an INI file per application under the user's configuration folder.
#pragma once

#include "platform/SettingsStore.h"

#include <QString>

namespace tally {

/// `<folder>/<application>/Lorvane Tally Desk.ini`, one group per section. Values are
/// stored as byte arrays so that any bytes round-trip unchanged.
class QtSettingsStore : public SettingsStore {
public:
    /// An empty folder means the user's configuration folder.
    explicit QtSettingsStore(QString folder = {});

    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& fallback) override;
    void saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override;

    QString fileFor(const std::string& application) const;

private:
    QString folder_;
};

}  // namespace tally
