// The product's fixed names, the maker's addresses, and the application title.
#pragma once

#include <string>

namespace tally {

inline constexpr const char* kProductName = "Lorvane Tally Desk for Marked Path Lists";
/// Settings live under this application name, in the section named after the product.
inline constexpr const char* kSettingsApplication = "Quorvanta";

inline constexpr const char* kHomePage = "https://www.quorvanta.example/";
inline constexpr const char* kContactPage = "https://www.quorvanta.example/contact";
inline constexpr const char* kSupportAddress = "support@quorvanta.example";

/// The product name cut at its last blank, again while it is longer than 40 bytes; the
/// cut comes before the test, so at least one word always goes.
std::string SetAppTitle(std::string name = kProductName);

}  // namespace tally

namespace tally {

/// Settings keys, in the section named after the product.
inline constexpr const char* kSnapshotKey = "Snapshot";
inline constexpr const char* kLastFolderDotKey = "LastFolderDot";

}  // namespace tally
