// The real file system over system calls a test can fault (FaultySystemCalls), with what
// this machine can't produce on demand: chosen attribute values (the system bit) and
// attribute reads that fail with a chosen error; writes that fail midway; reads that come
// in small pieces or fail midway; and a count of list files left open.
#pragma once

#ifdef _WIN32
#include "support/FakeWindowsFileSystem.h"
#else

#include "platform/PosixFileSystem.h"
#include "support/FakeFileLayer.h"
#include "support/FaultySystemCalls.h"

#include <string>

namespace tally::testing {

/// The system calls a file system of the tests asks, constructed before it.
struct WithFaultySystemCalls {
    FaultySystemCalls calls;
};

class FakeFileSystem : public WithFaultySystemCalls, public FakeFileLayer<PosixFileSystem> {
public:
    FakeFileSystem() : FakeFileLayer<PosixFileSystem>(calls) {
        calls.before = [this](SystemCall call, const std::string& path) {
            if (call == SystemCall::Open) {
                ++listings;
                if (auto it = failingListings.find(path); it != failingListings.end()) return ErrnoFor(it->second);
                if (auto it = failingListings.find(path + "/"); it != failingListings.end()) return ErrnoFor(it->second);
            }
            return 0;
        };
    }

    /// Any value can be set above, the system bit included.
    bool maySetSystemAttribute() const override { return true; }
};

}  // namespace tally::testing

#endif  // _WIN32
