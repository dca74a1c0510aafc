#include "batch/OutputIdentity.h"

#include "batch/OutputIdentityOf.h"

#include <utility>

namespace tally::batch {
namespace {

// The identity both outputs reach, or nullopt when they reach different ones.
std::optional<OutputIdentity> SharedIdentity(const BatchOptions& options) {
    if (!options.existOut || !options.missingOut) return std::nullopt;
    const auto exist = IdentityOf(*options.existOut);
    const auto missing = IdentityOf(*options.missingOut);
    if (!exist || !missing || !(*exist == *missing)) return std::nullopt;
    return exist;
}

}  // namespace

bool OutputsShareADevice(const BatchOptions& options) {
    const auto shared = SharedIdentity(options);
    return shared && shared->characterDevice;
}

void CheckOutputsApart(const BatchOptions& options) {
    const auto shared = SharedIdentity(options);
    if (shared && !shared->characterDevice)
        throw UsageError("'--exist=" + *options.existOut + "' and '--missing=" + *options.missingOut +
                         "' name the same file");
    // The paths that could not be checked go to a file of their own too.
    if (!options.uncheckedOut) return;
    const auto unchecked = IdentityOf(*options.uncheckedOut);
    for (const auto& [name, out] : {std::pair{"exist", &options.existOut}, std::pair{"missing", &options.missingOut}}) {
        if (!*out || !unchecked) continue;
        const auto other = IdentityOf(**out);
        if (other && *other == *unchecked && !unchecked->characterDevice)
            throw UsageError("'--" + std::string(name) + "=" + **out + "' and '--unchecked=" +
                             *options.uncheckedOut + "' name the same file");
    }
}

}  // namespace tally::batch
