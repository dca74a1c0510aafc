// The exit status of tally-check.
#pragma once

namespace tally::batch {

/// Every path tested exists (also when there was nothing to test).
inline constexpr int kAllExist = 0;
/// At least one path does not exist.
inline constexpr int kSomeMissing = 1;
/// A usage error, or a list, folder, dropped path or output that failed; this outranks
/// the other two, since the results are then incomplete.
inline constexpr int kTrouble = 2;

}  // namespace tally::batch
