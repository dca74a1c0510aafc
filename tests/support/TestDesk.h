// A command context over plain lists and fakes, for testing commands without a window.
#pragma once

#include "app/CommandContext.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "support/FakeFileSystem.h"
#include "support/Fakes.h"

namespace tally::testing {

struct TestDesk {
    PlainPathList files, folders, exist, missing;
    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    FakeFileSystem fs;
    CountingYield yield;
    PlainMousePointer pointer;
    MessageBoxErrorReporter reporter{messages};
    CommandContext ctx{files, folders, exist, missing, messages, dialog, folderBrowser, shell,
                       settings, fs, yield, pointer, reporter, "/opt/tally", "Lorvane Tally Desk for Marked Path"};
};

}  // namespace tally::testing
