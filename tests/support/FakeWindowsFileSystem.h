// FakeFileSystem on Windows: the Windows file system with what a test chooses on top of it,
// with the members the Linux one has.
#pragma once

#include "platform/win32/WindowsFileSystem.h"
#include "support/FakeFileLayer.h"

#include <string>

namespace tally::testing {

class FakeFileSystem : public FakeFileLayer<WindowsFileSystem> {
public:
    // No system calls here to fault: the failing listings are told at the listing itself.
    FolderListing listFolder(const ListingRequest& request) override {
        ++listings;
        for (const std::string& path : {request.path, request.path + "\\"})
            if (auto it = failingListings.find(path); it != failingListings.end())
                throw systemError(ErrnoFor(it->second));
        return WindowsFileSystem::listFolder(request);
    }
};

}  // namespace tally::testing
