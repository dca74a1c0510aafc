// What a result output reaches, as each platform knows a file: the rules about which
// outputs may share a file are the same everywhere (OutputIdentity.cpp), only this differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tally::batch {

struct OutputIdentity {
    std::uint64_t volume = 0;  ///< the device (Linux) or the volume's serial number (Windows)
    std::uint64_t file = 0;    ///< the inode (Linux) or the file index (Windows)
    std::string name;          ///< the name in that folder, for a file not there yet
    bool characterDevice = false;
    bool operator==(const OutputIdentity& other) const {
        return volume == other.volume && file == other.file && name == other.name;
    }
};

/// What `out` (a path, or kStandardStream) reaches: the file, or for a file not there yet
/// its folder and its name. nullopt when neither the output nor its folder can be reached:
/// saving reports why.
std::optional<OutputIdentity> IdentityOf(const std::string& out);

}  // namespace tally::batch
