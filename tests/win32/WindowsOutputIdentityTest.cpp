// tally-check's outputs told apart by what they reach on Windows: volume serial number and
// file index, and names compared as Windows compares them.
#include "batch/BatchOptions.h"
#include "batch/OutputIdentity.h"
#include "platform/win32/WideText.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tally::batch {
namespace {

using tally::testing::TempTree;

bool Apart(const std::string& exist, const std::string& missing) {
    BatchOptions options;
    options.existOut = exist;
    options.missingOut = missing;
    try {
        CheckOutputsApart(options);
        return true;
    } catch (const UsageError&) {
        return false;
    }
}

TEST(WindowsOutputIdentity, TwoNamesOfOneFileAreOneOutput) {
    TempTree folder;
    const std::string a = folder.file("a.lst", "x");
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.lst")).c_str(), WideFromUtf8(a).c_str(), nullptr));
    EXPECT_FALSE(Apart(a, a));
    EXPECT_FALSE(Apart(a, folder.path("A.LST")));                   // another case
    EXPECT_FALSE(Apart(a, folder.path("b.lst")));                   // a hard link
    EXPECT_FALSE(Apart(a, folder.root() + "\\.\\a.lst"));          // another spelling
    EXPECT_FALSE(Apart(folder.path("new.lst"), folder.path("NEW.lst")));  // not there yet
    EXPECT_TRUE(Apart(a, folder.path("c.lst")));
    EXPECT_TRUE(Apart("NUL", "nul"));  // a device takes both, one after the other
}

}  // namespace
}  // namespace tally::batch
