#include "batch/BatchOptions.h"

#include <gtest/gtest.h>

namespace tally::batch {
namespace {

using Args = std::vector<std::string>;
using Steps = std::vector<IntakeStep>;

TEST(BatchOptions, ReadsIntakeInOrderAndTheOutputs) {
    const struct {
        Args args;
        Steps intake;
        std::optional<std::string> exist, missing;
        bool quiet;
    } cases[] = {
        {{}, {}, {}, {}, false},
        {{"--files", "a.txt", "--folders=b.txt", "--add-folder", "dir", "--drop=x", "--files", "-"},
         {{IntakeKind::Files, "a.txt"}, {IntakeKind::Folders, "b.txt"},
          {IntakeKind::AddFolder, "dir"}, {IntakeKind::Drop, "x"}, {IntakeKind::Files, "-"}},
         {}, {}, false},
        {{"--drop", "b", "--drop", "a", "--exist", "-", "--missing=m.txt", "--quiet"},
         {{IntakeKind::Drop, "b"}, {IntakeKind::Drop, "a"}}, "-", "m.txt", true},
        // Unambiguous prefixes, values that look like options, "=" inside a value.
        {{"--fi", "--quiet", "--fo=a=b", "--add", "x", "--ex", "e", "--mi", "m", "--q"},
         {{IntakeKind::Files, "--quiet"}, {IntakeKind::Folders, "a=b"},
          {IntakeKind::AddFolder, "x"}},
         "e", "m", true},
        {{"--files", "a", "--"}, {{IntakeKind::Files, "a"}}, {}, {}, false},
        {{"--files", " spaced name "}, {{IntakeKind::Files, " spaced name "}}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const BatchOptions options = ParseBatchOptions(c.args);
        EXPECT_EQ(options.intake, c.intake);
        EXPECT_EQ(options.existOut, c.exist);
        EXPECT_EQ(options.missingOut, c.missing);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_FALSE(options.help || options.version);
    }
}

TEST(BatchOptions, HelpAndVersionWinOverWhatFollows) {
    EXPECT_TRUE(ParseBatchOptions({"--help"}).help);
    EXPECT_TRUE(ParseBatchOptions({"--files", "a", "--help", "--bogus"}).help);
    EXPECT_TRUE(ParseBatchOptions({"--vers", "stray"}).version);
    EXPECT_THROW(ParseBatchOptions({"--bogus", "--help"}), UsageError);
}

TEST(BatchOptions, RefusesWhatItCannotCarryOut) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-q"}, "unrecognized option '-q'"},
        {{"list.txt"}, "unexpected argument 'list.txt'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "list.txt"}, "unexpected argument 'list.txt'"},
        {{"--f", "x"}, "option '--f' is ambiguous; possibilities: '--files' '--folders'"},
        {{"--files"}, "option '--files' requires an argument"},
        {{"--drop="}, "option '--drop' requires a non-empty argument"},
        {{"--add-folder", ""}, "option '--add-folder' requires a non-empty argument"},
        {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
        {{"--exist", "a", "--exist", "b"}, "option '--exist' given more than once"},
        {{"--exist", "-", "--missing", "-"},
         "only one of '--exist' and '--missing' can write to standard output"},
        {{"--exist", "r.txt", "--missing=r.txt"},
         "'--exist' and '--missing' name the same file 'r.txt'"},
        {{"--files", "-", "--folders", "-"},
         "standard input ('-') can be read by one list option only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseBatchOptions(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(BatchOptions, HelpNamesEveryOption) {
    const std::string help = BatchHelpText();
    for (const char* name : {"--files=LIST", "--folders=LIST", "--add-folder=DIR", "--drop=PATH",
                             "--exist=OUT", "--missing=OUT", "--quiet", "--help", "--version"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.find(name), std::string::npos);
    }
    EXPECT_EQ(help.rfind("Usage: tally-check [OPTION]...\n", 0), 0u);
    EXPECT_EQ(BatchVersionText().rfind("tally-check (Lorvane Tally Desk for Marked Path Lists) ", 0), 0u);
}

}  // namespace
}  // namespace tally::batch
