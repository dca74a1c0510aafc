// tally-check: the check of Lorvane Tally Desk for scripts, servers without a display and
// lists too long to click through.
#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/Console.h"
#include "batch/ExitCodes.h"
#include "batch/OutputIdentity.h"
#include "platform/DescriptorBudget.h"
#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"
#include "platform/SignalCleanup.h"

#include <string>
#include <unistd.h>
#ifdef _WIN32
#include "platform/win32/ConsoleText.h"
#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <io.h>
#endif
#include <vector>

namespace {

int PrintAndExit(tally::batch::Console& console, const std::string& text) {
    try {
#ifdef _WIN32
        // To a console in UTF-16; into a pipe or a file as Windows text.
        tally::StandardText(1, true).write(text.data(), text.size());
#else
        tally::WriteWholeOrRaise(STDOUT_FILENO, text.data(), text.size());
#endif
        return tally::batch::kAllExist;
    } catch (const tally::RuntimeError& e) {
        console.line("tally-check: write error: " + e.description());
        return tally::batch::kTrouble;
    }
}

}  // namespace

namespace {

int Main(const std::vector<std::string>& args) {
    // Both before the first thread starts.
    tally::DescriptorBudget::sizeTableAhead();
    tally::RemoveTemporaryFilesOnSignals();
    using namespace tally::batch;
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

}  // namespace

#ifdef _WIN32
// The arguments as Windows hands them over, in UTF-16, so that no name passes through an
// ANSI code page; "/?" asks for the help, as it does of every Windows command.
int wmain(int argc, wchar_t* argv[]) {
    // Bytes go out as they are written: no LF becomes CR LF behind the program's back.
    for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
    std::vector<std::string> args;
    bool operands = false;  // after "--", "/?" is a path like any other word
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg(argv[i]);
        args.push_back(arg == L"/?" && !operands ? std::string("--help") : tally::Utf8FromWide(arg));
        operands = operands || arg == L"--";
    }
    return Main(args);
}
#else
int main(int argc, char* argv[]) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
