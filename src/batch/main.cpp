// tally-check: the check of Lorvane Tally Desk for scripts, servers without a display and
// lists too long to click through.
#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/Console.h"
#include "batch/ExitCodes.h"
#include "batch/OutputIdentity.h"
#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"
#include "platform/SignalCleanup.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

int PrintAndExit(tally::batch::Console& console, const std::string& text) {
    try {
        tally::WriteWholeOrRaise(STDOUT_FILENO, text.data(), text.size());
        return tally::batch::kAllExist;
    } catch (const tally::RuntimeError& e) {
        console.line("tally-check: write error: " + e.description());
        return tally::batch::kTrouble;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    tally::RemoveTemporaryFilesOnSignals();
    using namespace tally::batch;
    const std::vector<std::string> args(argv + 1, argv + argc);
    BatchOptions options;
    try {
        if (args.empty()) throw UsageError("");
        options = ParseBatchOptions(args);
        if (!options.help && !options.version) CheckOutputsApart(options);
    } catch (const UsageError& e) {
        Console console(STDERR_FILENO, false);
        if (args.empty()) console.line(BatchUsageLine().substr(0, BatchUsageLine().size() - 1));
        if (*e.what() != '\0') console.line(std::string("tally-check: ") + e.what());
        console.line("Try 'tally-check --help' for more information.");
        return kTrouble;
    }
    Console console(STDERR_FILENO, !options.quiet && Console::isTerminal(STDERR_FILENO));
    if (options.help) return PrintAndExit(console, BatchHelpText());
    if (options.version) return PrintAndExit(console, BatchVersionText());
    return RunBatch(options, console);
}
