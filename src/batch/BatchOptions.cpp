/*
 * Turns the batch command line into BatchOptions with getopt_long. The list-building words (each
 * operand, --files, --folders, --add-folder, --drop) go into one intake sequence in command-line
 * order; outputs, base and format are single values that throw UsageError when repeated or empty.
 * After the scan, the Missing list goes to standard output when no output was named, and
 * CheckWhole then refuses more than one use of standard input or of standard output. On Windows
 * getopt is kept silent and OptionError rebuilds the message; elsewhere getopt prints it. The
 * help, usage and version texts are built here too.
 */
#include "batch/BatchOptions.h"

#include "app/Product.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string_view>

#ifndef TALLY_VERSION
#error "TALLY_VERSION must be defined by the build"
#endif

namespace tally::batch {
namespace {

// getopt_long's answers for the long options without a short form.
enum LongOnly : int { kFiles = 256, kFolders, kAddFolder, kDrop, kExist, kMissing, kUnchecked, kLf, kVersion };

// The leading "-" hands each operand over in its place among the options (as 1), so
// that operands and list options fill the Files list in command-line order.
constexpr char kShortOptions[] = "-0C:hj:Pqv";
// The all-null last entry ends the table, for getopt_long and for OptionError's loop alike. Long
// names such as "null", "base" and "jobs" answer with their short letter, so both spellings reach
// the same case.
const option kLongOptions[] = {
    {"files", required_argument, nullptr, kFiles},
    {"folders", required_argument, nullptr, kFolders},
    {"add-folder", required_argument, nullptr, kAddFolder},
    {"drop", required_argument, nullptr, kDrop},
    {"exist", required_argument, nullptr, kExist},
    {"missing", required_argument, nullptr, kMissing},
    {"unchecked", required_argument, nullptr, kUnchecked},
    {"lf", no_argument, nullptr, kLf},
    {"null", no_argument, nullptr, '0'},
    {"base", required_argument, nullptr, 'C'},
    {"no-dereference", no_argument, nullptr, 'P'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// An option's value may not be empty: "" names no file.
std::string NonEmpty(const char* name, const char* value) {
    // Only the first byte is checked; any other value is taken as it stands.
    if (*value == '\0')
        throw UsageError(std::string("option '--") + name + "' requires a non-empty argument");
    return value;
}

// The repeat is checked before emptiness, so "--exist=a --exist=" is reported as given more than
// once.
void SetOnce(std::optional<std::string>& out, const char* name, const char* value) {
    if (out) throw UsageError(std::string("option '--") + name + "' given more than once");
    out = NonEmpty(name, value);
}

#ifdef _WIN32
// What is wrong with the command line, in glibc's words: mingw-w64's getopt names the
// program by its full path and words its messages its own way, so it is kept quiet and
// the first word it refused is found again here.
std::string OptionError(const std::vector<std::string>& words) {
    // Index 0 is the program name. Words are scanned in order and the first one getopt would
    // refuse gives the message; at "--" the scan stops, since all later words are operands.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") break;
        // A long option: its name runs up to any '=', so "--fil=x" gives the name "fil".
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const option* match = nullptr;
            int matches = 0;
            // An exact name wins even where it is the prefix of another; otherwise every option
            // the name begins is counted. "--fi" matches only "files", while "--n" matches "null"
            // and "no-dereference" and is ambiguous.
            for (const option* o = kLongOptions; o->name; ++o) {
                if (name == o->name) {
                    match = o;
                    matches = 1;
                    break;
                }
                if (std::string_view(o->name).substr(0, name.size()) == name) match = o, ++matches;
            }
            const std::string spelled = "--" + name;
            if (matches == 0) return "unrecognized option '" + spelled + "'";
            if (matches > 1) return "option '" + spelled + "' is ambiguous";
            if (match->has_arg == no_argument && equals != std::string::npos)
                return "option '--" + std::string(match->name) + "' doesn't allow an argument";
            // When the value must come as the next word, ++i steps over it so it is not scanned as
            // an option; with no word left, the argument is missing.
            if (match->has_arg == required_argument && equals == std::string::npos && ++i >= words.size())
                return "option '--" + std::string(match->name) + "' requires an argument";
            continue;
        }
        // A lone "-" and words not beginning with '-' are operands.
        if (word.size() < 2 || word[0] != '-') continue;
        for (std::size_t k = 1; k < word.size(); ++k) {
            // A word may cluster several letters, as in "-qv". ':' is ruled out because strchr
            // would find it as the argument marker in kShortOptions.
            const char* known = word[k] == '-' || word[k] == ':' ? nullptr : std::strchr(kShortOptions + 1, word[k]);
            if (!known) return std::string("invalid option -- '") + word[k] + "'";
            // A letter followed by ':' takes a value: the rest of the word ("-j4") or, when it
            // ends the word, the next word. Either way no further letters of this word are
            // options.
            if (known[1] != ':') continue;
            if (k + 1 == word.size() && ++i >= words.size())
                return std::string("option requires an argument -- '") + word[k] + "'";
            break;
        }
    }
    // Empty when no word could be found at fault.
    return "";
}
#endif

// The first character must be a digit, which refuses strtol's leading blanks and signs; the whole
// value must be consumed, errno catches overflow, and the result must lie in 1 to kMaxJobs. "08"
// gives 8, while " 3", "+3" and "3x" are refused.
int Jobs(const char* value) {
    char* end = nullptr;
    errno = 0;
    const long jobs = std::strtol(value, &end, 10);
    if (*value < '0' || *value > '9' || *end != '\0' || errno != 0 || jobs < 1 || jobs > kMaxJobs)
        throw UsageError(std::string("invalid argument '") + value + "' for '--jobs' (1 to " +
                         std::to_string(kMaxJobs) + ")");
    return static_cast<int>(jobs);
}

// Each format option may be given again, but not both.
void SetFormat(BatchOptions& options, ListFormat format) {
    // WindowText is the unset state here, so "--lf --lf" passes and "--lf -0" throws.
    if (options.listFormat != ListFormat::WindowText && options.listFormat != format)
        throw UsageError("options '--lf' and '--null' cannot be given together");
    options.listFormat = format;
}

void CheckWhole(const BatchOptions& options) {
    // Only the Files and Folders steps read list files; a path, --add-folder or --drop step naming
    // kStandardStream is not counted.
    const auto readsStdin = [](const IntakeStep& s) {
        return (s.kind == IntakeKind::Files || s.kind == IntakeKind::Folders) &&
               s.argument == kStandardStream;
    };
    if (std::count_if(options.intake.begin(), options.intake.end(), readsStdin) > 1)
        throw UsageError("standard input ('-') can be read by one list option only");
    const auto toStdout = [](const std::optional<std::string>& out) { return out && *out == kStandardStream; };
    // The three flags add up as 0 or 1 each.
    if (toStdout(options.existOut) + toStdout(options.missingOut) + toStdout(options.uncheckedOut) > 1)
        throw UsageError("only one of '--exist', '--missing' and '--unchecked' can write to standard output");
}

}  // namespace

BatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
    // getopt reorders its argv and names the program by argv[0] in its messages.
    std::vector<std::string> words{"tally-check"};
    // argv points into the buffers of these strings, so words must not be resized or destroyed
    // while getopt_long runs.
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    BatchOptions options;
    optind = 0;  // a fresh scan, also when called again
#ifdef _WIN32
    // Silent on Windows, where OptionError words the message; elsewhere getopt itself prints it to
    // standard error.
    opterr = 0;
#else
    opterr = 1;
#endif
    // optarg is read when takeIn is called, so it is the value of the option just returned.
    const auto takeIn = [&](IntakeKind kind, const char* name) {
        options.intake.push_back({kind, NonEmpty(name, optarg)});
    };
    for (;;) {
        // The index of a matched long option is not asked for; the returned value alone picks the
        // case.
        const int option = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (option == -1) break;
        switch (option) {
        // An operand is taken as it stands, without the non-empty check the list options get.
        case 1: options.intake.push_back({IntakeKind::Path, optarg}); break;
        case kFiles: takeIn(IntakeKind::Files, "files"); break;
        case kFolders: takeIn(IntakeKind::Folders, "folders"); break;
        case kAddFolder: takeIn(IntakeKind::AddFolder, "add-folder"); break;
        case kDrop: takeIn(IntakeKind::Drop, "drop"); break;
        case kExist: SetOnce(options.existOut, "exist", optarg); break;
        case kMissing: SetOnce(options.missingOut, "missing", optarg); break;
        case kUnchecked: SetOnce(options.uncheckedOut, "unchecked", optarg); break;
        case kLf: SetFormat(options, ListFormat::LfTerminated); break;
        case '0': SetFormat(options, ListFormat::NulTerminated); break;
        case 'C': SetOnce(options.base, "base", optarg); break;
        case 'P': options.noDereference = true; break;
        case 'j': options.jobs = Jobs(optarg); break;
        case 'q': options.quiet = true; break;
        case 'v': options.verbose = true; break;
        // Help and version return at once: later words are not examined, and neither the default
        // output nor CheckWhole applies.
        case 'h': options.help = true; return options;
        case kVersion: options.version = true; return options;
#ifdef _WIN32
        // '?' and any other unexpected answer land here; the UsageError carries no text because
        // the message is already printed.
        default:
            // Said where getopt says it elsewhere, and as it says it.
            std::fprintf(stderr, "tally-check: %s\n", OptionError(words).c_str());
            throw UsageError("");
#else
        default: throw UsageError("");  // getopt has said what is wrong
#endif
        }
    }
    // After "--" every word is an operand.
    for (int i = optind; i < argc; ++i) options.intake.push_back({IntakeKind::Path, argv[i]});
    // defaultOutput marks that standard output was chosen here rather than asked for.
    if (!options.existOut && !options.missingOut && !options.uncheckedOut) {
        options.missingOut = kStandardStream;
        options.defaultOutput = true;
    }
    // Run after the default is set, so the default standard output is counted like one that was
    // asked for.
    CheckWhole(options);
    return options;
}

// Also the first line of the help text.
std::string BatchUsageLine() { return "Usage: tally-check [OPTION]... [PATH]...\n"; }

// The product name and kMaxJobs are joined in at run time; only the Windows build lists "/?" among
// the help spellings.
std::string BatchHelpText() {
    return BatchUsageLine() +
           "Tell which paths of a Files list and a Folders list exist, as \"Start Checking\"\n"
           "does in " +
           kProductName +
           ",\nand write the result lists. Each PATH is a Files-list path, taken as it\n"
           "stands in its place among the options.\n"
           "\n"
           "Building the lists; these options are carried out in the order given:\n"
           "      --files=LIST      append the paths of the list file LIST to the Files\n"
           "                          list ('-': standard input)\n"
           "      --folders=LIST    append the paths of the list file LIST to the Folders\n"
           "                          list ('-': standard input)\n"
           "      --add-folder=DIR  append DIR and every folder below it to the Folders\n"
           "                          list\n"
           "      --drop=PATH       take PATH in as though dropped on the Files list: a\n"
           "                          file is appended, a folder appends every file in\n"
           "                          its tree\n"
           "Both leave out, with all below it, a folder whose path is too long for the\n"
           "system or whose name holds a control character (newline included), a byte\n"
           "that is not UTF-8, or '?'; with -0 no name is left out for its bytes or its\n"
           "'?'. --drop also leaves out writable hidden files and names that begin with\n"
           "'~'. Each path left out is told (\"tally-check: PATH: left out:\n"
           "REASON\", a few per reason, then counted; every one with -v) but is no\n"
           "failure.\n"
           "A LIST may be any file but a folder: a pipe, <(...), /dev/stdin, a FIFO or a\n"
           "device is read as it comes, as standard input is.\n"
           "\n"
           "Then every Files-list path is tested as a file and every Folders-list path\n"
           "as a folder, in list order; each lands in the Exist or the Missing list.\n"
           "\n"
           "Writing the results:\n"
           "      --exist=OUT       write the Exist list to OUT ('-': standard output)\n"
           "      --missing=OUT     write the Missing list to OUT ('-': standard output)\n"
           "      --unchecked=OUT   write to OUT the paths the file system could not\n"
           "                          tell about (it did not answer: EIO, ENOTCONN, ...,\n"
           "                          or refused the lookup: EACCES, EPERM);\n"
           "                          without it they go to no output\n"
           "Without any of these, the Missing list goes to standard output, one path a\n"
           "line (each ended by LF; by NUL with -0).\n"
           "\n"
           "The format of every list and result, standard input and output included:\n"
           "      --lf              each path ends with LF, as find and ls print them\n"
           "  -0, --null            each path ends with NUL, as find -print0 and xargs -0\n"
           "                          use: the one format every path survives\n"
           "Without either, a list is read as the window reads it: a line ends at CR LF,\n"
           "CR or LF; a list whose first line ends in a bare LF is read as LF-terminated\n"
           "lines (a later CR is part of a path), and in any other a final bare LF gives\n"
           "an empty last path (a hint on standard error says so). A result file holds one\n"
           "path per line, every line ended by CR LF. With --lf every result line ends\n"
           "with LF, with -0 every path with NUL. In every format an empty list gives an\n"
           "empty file. A line longer than 1 MiB is reported and skipped.\n"
           "\n"
           "Where paths are looked up:\n"
           "  -C, --base=DIR        resolve every relative path of the lists, of\n"
           "                          --add-folder, --drop and of each PATH against DIR,\n"
           "                          opened once; results keep the paths as written.\n"
           "                          Without it they resolve against the current folder.\n"
           "                          LIST and OUT files always resolve against the\n"
           "                          current folder\n"
           "  -P, --no-dereference  check a symbolic link as itself, as find -P and\n"
           "                          test -L see it: a link exists, dangling or not, and\n"
           "                          is no folder, even where it points to one (a path\n"
           "                          ending in '/' still goes through it)\n"
           "Without -P a link is followed: it exists when its target does.\n"
           "A path the system refuses to look up (Permission denied) could not be\n"
           "checked, as find reports it.\n"
           "\n"
           "Other options:\n"
           "  -j, --jobs=N          keep up to N file-system questions in flight at once\n"
           "                          (1 to " + std::to_string(kMaxJobs) +
           "; default: chosen per file system)\n"
           "  -q, --quiet           print neither the summary, the hints nor the progress\n"
           "                          line\n"
           "  -v, --verbose         add to each error where in the run it arose, such as\n"
           "                          \"while walking the folders of --add-folder\"\n"
#ifdef _WIN32
           "  -h, --help, /?        display this help and exit\n"
#else
           "  -h, --help            display this help and exit\n"
#endif
           "      --version         output version information and exit\n"
           "\n"
           "OUT is replaced only once the new file is complete. No two outputs may reach\n"
           "the same file by any name, unless it is a character device such as\n"
           "/dev/null, which gets both lists. When both lists are empty, nothing is\n"
           "tested and no result file is written. An output that cannot be written to\n"
           "(a closed pipe, a full disk) stops the run at once.\n"
           "\n"
           "Standard error gets one line per failure (\"tally-check: PATH: REASON\"; a\n"
           "file system that stopped answering is told of a few times per reason, then\n"
           "counted), the summary \"N exist, M do not exist\" (\", K could not be\n"
           "checked\", \", L left out\") at the end and, on a terminal, a progress line\n"
           "while a long run works.\n"
           "\n"
           "Exit status:\n"
           " 0  if every path exists,\n"
           " 1  if at least one path does not exist,\n"
           " 2  if the command line is wrong, or a list, folder, path or output failed,\n"
           "    or a path could not be checked.\n";
}

// TALLY_VERSION is joined to the neighbouring literals at compile time, which is why the build
// must define it as a string literal.
std::string BatchVersionText() {
    return std::string("tally-check (") + kProductName + ") " TALLY_VERSION "\n" +
           "Copyright (C) 2026 Quorvanta.\n"
           "License: proprietary; all rights reserved. For the terms of use, copying and\n"
           "distribution, contact Quorvanta <support@quorvanta.example>.\n";
}

}  // namespace tally::batch
