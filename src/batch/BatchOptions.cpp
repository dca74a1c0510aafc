#include "batch/BatchOptions.h"

#include "app/Product.h"

#include <algorithm>
#include <iterator>

#ifndef TALLY_VERSION
#error "TALLY_VERSION must be defined by the build"
#endif

namespace tally::batch {
namespace {

enum class Option { Files, Folders, AddFolder, Drop, Exist, Missing, Quiet, Help, Version };

struct OptionName {
    const char* name;
    Option option;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"files", Option::Files, true},         {"folders", Option::Folders, true},
    {"add-folder", Option::AddFolder, true}, {"drop", Option::Drop, true},
    {"exist", Option::Exist, true},          {"missing", Option::Missing, true},
    {"quiet", Option::Quiet, false},         {"help", Option::Help, false},
    {"version", Option::Version, false},
};

// An exact name, or else the one name that starts with `given`.
const OptionName& findOption(const std::string& given, const std::string& shown) {
    std::vector<const OptionName*> matches;
    for (const auto& o : kOptions) {
        if (given == o.name) return o;
        if (std::string_view(o.name).starts_with(given)) matches.push_back(&o);
    }
    if (matches.size() == 1) return *matches.front();
    if (matches.empty()) throw UsageError("unrecognized option '" + shown + "'");
    std::string text = "option '" + shown + "' is ambiguous; possibilities:";
    for (const auto* m : matches) text += std::string(" '--") + m->name + "'";
    throw UsageError(text);
}

void setOutput(std::optional<std::string>& out, const char* name, const std::string& value) {
    if (out) throw UsageError(std::string("option '--") + name + "' given more than once");
    out = value;
}

void checkWhole(const BatchOptions& options) {
    const auto readsStdin = [](const IntakeStep& s) {
        return (s.kind == IntakeKind::Files || s.kind == IntakeKind::Folders) &&
               s.argument == kStandardStream;
    };
    if (std::count_if(options.intake.begin(), options.intake.end(), readsStdin) > 1)
        throw UsageError("standard input ('-') can be read by one list option only");
    if (options.existOut && options.missingOut && *options.existOut == *options.missingOut) {
        if (*options.existOut == kStandardStream)
            throw UsageError("only one of '--exist' and '--missing' can write to standard output");
        throw UsageError("'--exist' and '--missing' name the same file '" + *options.existOut + "'");
    }
}

}  // namespace

BatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
    BatchOptions options;
    for (auto it = args.begin(); it != args.end(); ++it) {
        const std::string& arg = *it;
        if (arg == "--") {
            if (std::next(it) != args.end())
                throw UsageError("unexpected argument '" + *std::next(it) + "'");
            break;
        }
        if (arg.size() < 3 || !arg.starts_with("--")) {
            if (arg.size() > 1 && arg[0] == '-') throw UsageError("unrecognized option '" + arg + "'");
            throw UsageError("unexpected argument '" + arg + "'");
        }
        const std::size_t equals = arg.find('=');
        const std::string shown = arg.substr(0, equals);
        const OptionName& option = findOption(shown.substr(2), shown);
        const std::string full = std::string("--") + option.name;

        std::string value;
        if (!option.takesValue) {
            if (equals != std::string::npos)
                throw UsageError("option '" + full + "' doesn't allow an argument");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (std::next(it) != args.end()) {
            value = *++it;
        } else {
            throw UsageError("option '" + full + "' requires an argument");
        }
        if (option.takesValue && value.empty())
            throw UsageError("option '" + full + "' requires a non-empty argument");

        switch (option.option) {
        case Option::Files: options.intake.push_back({IntakeKind::Files, value}); break;
        case Option::Folders: options.intake.push_back({IntakeKind::Folders, value}); break;
        case Option::AddFolder: options.intake.push_back({IntakeKind::AddFolder, value}); break;
        case Option::Drop: options.intake.push_back({IntakeKind::Drop, value}); break;
        case Option::Exist: setOutput(options.existOut, option.name, value); break;
        case Option::Missing: setOutput(options.missingOut, option.name, value); break;
        case Option::Quiet: options.quiet = true; break;
        case Option::Help: options.help = true; return options;
        case Option::Version: options.version = true; return options;
        }
    }
    checkWhole(options);
    return options;
}

std::string BatchHelpText() {
    return std::string(
               "Usage: tally-check [OPTION]...\n"
               "Tell which paths of a Files list and a Folders list exist, as \"Start Checking\"\n"
               "does in ") +
           kProductName +
           ",\nand write the two result lists.\n"
           "\n"
           "Building the lists; these options are carried out in the order given:\n"
           "      --files=LIST      append the lines of the text file LIST to the Files\n"
           "                          list, one path per line ('-': standard input)\n"
           "      --folders=LIST    append the lines of the text file LIST to the Folders\n"
           "                          list ('-': standard input)\n"
           "      --add-folder=DIR  append DIR and every folder below it to the Folders\n"
           "                          list\n"
           "      --drop=PATH       take PATH in as though dropped on the Files list: a\n"
           "                          file is appended, a folder appends every file in\n"
           "                          its tree\n"
           "\n"
           "Then every Files-list path is tested as a file and every Folders-list path\n"
           "as a folder, in list order; each lands in the Exist or the Missing list.\n"
           "\n"
           "Writing the results:\n"
           "      --exist=OUT       write the Exist list to OUT ('-': standard output)\n"
           "      --missing=OUT     write the Missing list to OUT ('-': standard output)\n"
           "      --quiet           print neither the summary nor the progress line\n"
           "      --help            display this help and exit\n"
           "      --version         output version information and exit\n"
           "\n"
           "A list file is read as the window reads it: a line ends at CR LF or CR, and\n"
           "every LF splits it too, so a list whose lines end in LF alone gives an empty\n"
           "last path. A result file holds one path per line, every line ended by CR LF;\n"
           "an empty list gives an empty file. OUT is replaced only once the new file is\n"
           "complete. When both lists are empty, nothing is tested and no result file is\n"
           "written.\n"
           "\n"
           "Standard error gets the summary \"N exist, M do not exist\" at the end and, on\n"
           "a terminal, a progress line while a long run works.\n"
           "\n"
           "Exit status:\n"
           " 0  if every path exists,\n"
           " 1  if at least one path does not exist,\n"
           " 2  if the command line is wrong, or a list, folder, path or output failed.\n";
}

std::string BatchVersionText() {
    return std::string("tally-check (") + kProductName + ") " TALLY_VERSION "\n";
}

}  // namespace tally::batch
