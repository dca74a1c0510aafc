/*
 * Checks ParseBatchOptions, which turns the argument words into one BatchOptions value: the intake
 * steps in their given order, the output targets, the list format, the job count, the base folder
 * and the flags. Each test runs a table of argument lists through the parser and compares the
 * resulting fields. A refused list throws UsageError, whose message is empty when getopt_long has
 * already reported the problem itself and is set when the tool's own checks fail. The help and
 * version texts are checked for the options they name, their first line and their width.
 */
#include "batch/BatchOptions.h"

#include <gtest/gtest.h>

namespace tally::batch {
namespace {

using Args = std::vector<std::string>;
using Steps = std::vector<IntakeStep>;

// Every list, file and folder option adds one step to intake, kept in command-line order and
// repeatable, while the output options and --quiet only set fields.
TEST(BatchOptions, ReadsIntakeInOrderAndTheOutputs) {
    const struct {
        Args args;
        Steps intake;
        // An empty optional means the option was not given, so "-" here is a real standard-output
        // target.
        std::optional<std::string> exist, missing;
        bool quiet;
    } cases[] = {
        // Without an output option the Missing list goes to standard output.
        {{}, {}, {}, "-", false},
        {{"--files", "a.txt", "--folders=b.txt", "--add-folder", "dir", "--drop=x", "--files", "-"},
         {{IntakeKind::Files, "a.txt"}, {IntakeKind::Folders, "b.txt"},
          {IntakeKind::AddFolder, "dir"}, {IntakeKind::Drop, "x"}, {IntakeKind::Files, "-"}},
         {}, "-", false},
        // Operands are paths in their place among the options; after "--" every word is.
        {{"a", "--files", "l.txt", "-", "--", "--help", "", "-q"},
         {{IntakeKind::Path, "a"}, {IntakeKind::Files, "l.txt"}, {IntakeKind::Path, "-"},
          {IntakeKind::Path, "--help"}, {IntakeKind::Path, ""}, {IntakeKind::Path, "-q"}},
         {}, "-", false},
        {{"--exist=e", "x"}, {{IntakeKind::Path, "x"}}, "e", {}, false},
        {{"--drop", "b", "--drop", "a", "--exist", "-", "--missing=m.txt", "--quiet"},
         {{IntakeKind::Drop, "b"}, {IntakeKind::Drop, "a"}}, "-", "m.txt", true},
        // Unambiguous prefixes, values that look like options, "=" inside a value.
        {{"--fi", "--quiet", "--fo=a=b", "--add", "x", "--ex", "e", "--mi", "m", "--q"},
         {{IntakeKind::Files, "--quiet"}, {IntakeKind::Folders, "a=b"},
          {IntakeKind::AddFolder, "x"}},
         "e", "m", true},
        {{"--files", "a", "--"}, {{IntakeKind::Files, "a"}}, {}, "-", false},
        {{"-q", "--files", " spaced name "}, {{IntakeKind::Files, " spaced name "}}, {}, "-", true},
    };
    // Besides the listed fields, defaultOutput must be true exactly when --exist is absent and
    // Missing goes to "-": the empty list gives true, "--exist=e x" gives false because missing is
    // then unset.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const BatchOptions options = ParseBatchOptions(c.args);
        EXPECT_EQ(options.intake, c.intake);
        EXPECT_EQ(options.existOut, c.exist);
        EXPECT_EQ(options.missingOut, c.missing);
        EXPECT_EQ(options.quiet, c.quiet);
        // No case here names --missing=- itself.
        EXPECT_EQ(options.defaultOutput, !c.exist && c.missing == "-");
        // None of these lists asks for help or version, so both flags must stay false.
        EXPECT_FALSE(options.help || options.version);
    }
}

// Format defaults to WindowText and jobs to 0 when not given; "-0qvj16" shows short options
// bundled, with -j taking the rest of the word, 16, as its value; a repeated --lf is accepted.
TEST(BatchOptions, ReadsFormatJobsAndVerbosity) {
    const struct {
        Args args;
        ListFormat format;
        bool verbose;
        int jobs;
    } cases[] = {
        {{"--files", "a"}, ListFormat::WindowText, false, 0},
        {{"--lf", "-v"}, ListFormat::LfTerminated, true, 0},
        {{"-0", "--jobs=8"}, ListFormat::NulTerminated, false, 8},
        {{"--null", "-j", "1", "--verbose", "-0"}, ListFormat::NulTerminated, true, 1},
        {{"-0qvj16"}, ListFormat::NulTerminated, true, 16},
        {{"--lf", "--lf", "--j", "1024"}, ListFormat::LfTerminated, false, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const BatchOptions options = ParseBatchOptions(c.args);
        EXPECT_EQ(options.listFormat, c.format);
        EXPECT_EQ(options.verbose, c.verbose);
        EXPECT_EQ(options.jobs, c.jobs);
    }
}

// "-PCdir" bundles -P with -C, which takes "dir" from the same word; a base of "-" is kept as the
// literal word, and "-P" after "--" becomes a path.
TEST(BatchOptions, ReadsWherePathsAreLookedUp) {
    const struct {
        Args args;
        std::optional<std::string> base;
        bool noDereference;
        Steps intake;
    } cases[] = {
        {{"a"}, {}, false, {{IntakeKind::Path, "a"}}},
        {{"-C", "dir", "a"}, "dir", false, {{IntakeKind::Path, "a"}}},
        {{"--base=../m u", "-P"}, "../m u", true, {}},
        {{"-PCdir", "--no-deref", "-P"}, "dir", true, {}},
        {{"--ba", "-", "--", "-P"}, "-", false, {{IntakeKind::Path, "-P"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const BatchOptions options = ParseBatchOptions(c.args);
        EXPECT_EQ(options.base, c.base);
        EXPECT_EQ(options.noDereference, c.noDereference);
        EXPECT_EQ(options.intake, c.intake);
    }
}

// Help and version are honoured even when a bad option follows them, but an unknown option before
// --help still throws, so only later words are outranked.
TEST(BatchOptions, HelpAndVersionWinOverWhatFollows) {
    EXPECT_TRUE(ParseBatchOptions({"--help"}).help);
    EXPECT_TRUE(ParseBatchOptions({"-h"}).help);
    EXPECT_TRUE(ParseBatchOptions({"--files", "a", "--help", "--bogus"}).help);
    EXPECT_TRUE(ParseBatchOptions({"--vers", "--bogus"}).version);
    EXPECT_THROW(ParseBatchOptions({"--bogus", "--help"}), UsageError);
}

// getopt_long says what is wrong itself (the process's tests check its words); the
// checks of the tool's own carry their message.
TEST(BatchOptions, RefusesWhatItCannotCarryOut) {
    // An empty message marks getopt_long's own errors: unknown options, a missing argument, an
    // argument given to --quiet, and prefixes such as "--f" or "--ver" that match more than one
    // option.
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, ""},
        {{"-x"}, ""},
        {{"--f", "x"}, ""},
        {{"--ver"}, ""},
        {{"--files"}, ""},
        {{"--quiet=yes"}, ""},
        {{"--drop="}, "option '--drop' requires a non-empty argument"},
        {{"--add-folder", ""}, "option '--add-folder' requires a non-empty argument"},
        {{"--exist", "a", "--exist", "b"}, "option '--exist' given more than once"},
        {{"-C", "a", "--base=a"}, "option '--base' given more than once"},
        {{"--base="}, "option '--base' requires a non-empty argument"},
        {{"-C"}, ""},
        {{"--exist", "-", "--missing", "-"},
         "only one of '--exist', '--missing' and '--unchecked' can write to standard output"},
        {{"--files", "-", "--folders", "-"},
         "standard input ('-') can be read by one list option only"},
        {{"--lf", "-0"}, "options '--lf' and '--null' cannot be given together"},
        {{"--null", "--files", "a", "--lf"},
         "options '--lf' and '--null' cannot be given together"},
        {{"-j", "0"}, "invalid argument '0' for '--jobs' (1 to 1024)"},
        {{"--jobs=-3"}, "invalid argument '-3' for '--jobs' (1 to 1024)"},
        {{"--jobs= 4"}, "invalid argument ' 4' for '--jobs' (1 to 1024)"},
        {{"-j", "4x"}, "invalid argument '4x' for '--jobs' (1 to 1024)"},
        {{"-j", "1025"}, "invalid argument '1025' for '--jobs' (1 to 1024)"},
        {{"-j", "99999999999999999999"},
         "invalid argument '99999999999999999999' for '--jobs' (1 to 1024)"},
    };
    // --jobs must be a plain decimal from 1 to 1024; a leading blank, trailing letters and a value
    // too large for any integer are all refused with the same message.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseBatchOptions(c.args);
            // Reached only when the parser returned normally, which every case here counts as a
            // failure.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Each option must appear in the help exactly as spelled here, short and long form together where
// both exist.
TEST(BatchOptions, HelpNamesEveryOption) {
    const std::string help = BatchHelpText();
    for (const char* name :
         {"--files=LIST", "--folders=LIST", "--add-folder=DIR", "--drop=PATH", "--exist=OUT",
          "--missing=OUT", "--unchecked=OUT", "--lf", "-0, --null", "-C, --base=DIR",
          "-P, --no-dereference", "-j, --jobs=N", "-q, --quiet", "-v, --verbose",
          "-h, --help", "--version"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.find(name), std::string::npos);
    }
    // rfind with position 0 returning 0 means the help text begins with the usage line.
    EXPECT_EQ(help.rfind(BatchUsageLine(), 0), 0u);
    // Every line fits a terminal of 80 columns.
    for (std::size_t from = 0, end; (end = help.find('\n', from)) != std::string::npos;
         from = end + 1)
        EXPECT_LE(end - from, 79u) << help.substr(from, end - from);
    // The version text must begin with the program's name line, followed by a blank before the
    // rest.
    EXPECT_EQ(BatchVersionText().rfind("tally-check (Lorvane Tally Desk for Marked Path Lists) ", 0), 0u);
}

}  // namespace
}  // namespace tally::batch
