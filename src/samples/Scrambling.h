// The reversible character-code scrambling that keeps the sample record unreadable at a glance.
#pragma once

#include <string>

namespace tally {

class Yield;

/// The key of the Snapshot setting, both when it is stored and when it is read back.
inline constexpr const char* kScramblingKey = "tamarind";

/// The longest text either routine takes, in bytes; a longer one raises
/// RuntimeError(errnum::Overflow) before anything is produced.
inline constexpr std::size_t kScrambleLimit = 32767;

/// Adds the key's byte codes to the text's, the key cycling, and folds a sum above 255
/// back by 255. The result has as many bytes as `text`. Yields once per byte, so neither
/// argument may be something another command can change.
std::string ScrambleText(const std::string& text, const std::string& key, Yield& yield);

/// Subtracts the key's byte codes, folding a difference below 1 up by 255: undoes
/// ScrambleText for every byte but 0, which comes back as 255.
std::string UnscrambleText(const std::string& text, const std::string& key, Yield& yield);

}  // namespace tally
