// One of every platform fake, and the Platform they make together.
#pragma once

#include "app/Platform.h"
#include "support/FakeFileSystem.h"
#include "support/Fakes.h"

namespace tally::testing {

// Every fake the platform needs, each open to a test that sets answers and checks what was
// recorded.
struct FakePlatform {
    // Whatever is passed here is what FakeRandom's fraction() answers on every call.
    explicit FakePlatform(double randomFraction = 0.5) : random(randomFraction) {}

    // Each call builds a Platform from the fakes below and the given applicationPath.
    Platform platform(std::string applicationPath) {
        return Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random,
                        std::move(applicationPath)};
    }

    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    // The real file system under the test's chosen attribute values and failures; on Linux its
    // system calls can be faulted too.
    FakeFileSystem fs;
    CountingYield yield;
    FakeRandom random;
};

}  // namespace tally::testing
