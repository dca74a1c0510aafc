// A command context over plain lists and fakes, for testing commands without a window.
#pragma once

#include "app/CommandContext.h"
#include "app/ReportFold.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "support/FakePlatform.h"

namespace tally::testing {

struct TestDesk : FakePlatform {
    PlainPathList files, folders, exist, missing;
    PlainMousePointer pointer;
    MessageBoxErrorReporter boxes{messages};
    /// As the window's: folded and told per command, as they come outside one.
    FoldingErrorReporter reporter{boxes};
    CommandContext ctx{files, folders, exist, missing, messages, dialog, folderBrowser, shell,
                       settings, fs, yield, pointer, reporter, "/opt/tally", "Lorvane Tally Desk for Marked Path"};
};

}  // namespace tally::testing
