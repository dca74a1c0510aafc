// The command line of tally-check.
#pragma once

#include "lists/ListFormat.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tally::batch {

/// One intake option; each is carried out as the window's command of the same job.
enum class IntakeKind {
    Files,      ///< --files LIST: "Load File List From Text File"
    Folders,    ///< --folders LIST: "Load Folder List From Text File"
    AddFolder,  ///< --add-folder DIR: "Add Folders/Subfolders To List"
    Drop,       ///< --drop PATH: PATH dropped on the Files list
    Path,       ///< an operand: PATH appended to the Files list as it stands
};

struct IntakeStep {
    IntakeKind kind;
    std::string argument;
    bool operator==(const IntakeStep&) const = default;
};

/// The name that stands for standard input (a list) or standard output (a result).
inline constexpr const char* kStandardStream = "-";

/// The most file-system questions --jobs may keep in flight.
inline constexpr int kMaxJobs = 1024;

struct BatchOptions {
    std::vector<IntakeStep> intake;  ///< in command-line order
    std::optional<std::string> existOut;
    std::optional<std::string> missingOut;
    /// The paths the file system could not tell about; without it they go to no output.
    std::optional<std::string> uncheckedOut;
    /// No output option was given, so the Missing list goes to standard output (missingOut
    /// is "-"), one path a line as ls and find print them: LF-terminated unless -0.
    bool defaultOutput = false;
    /// Of every list and result, standard input and output included (--lf, -0).
    ListFormat listFormat = ListFormat::WindowText;
    /// -C, --base: the folder relative paths of the lists, walks, drops and operands are
    /// resolved against; without it, the current folder. List and output files named on
    /// the command line are not concerned.
    std::optional<std::string> base;
    /// -P, --no-dereference: a symbolic link is checked as itself.
    bool noDereference = false;
    int jobs = 0;           ///< file-system questions kept in flight; 0: chosen per file system
    bool quiet = false;
    bool verbose = false;  ///< error lines carry where in the commands they arose
    bool help = false;     ///< the rest is not looked at
    bool version = false;  ///< the rest is not looked at
};

/// What is wrong with a command line, as one line without the program's name; empty when
/// it has been said on standard error already (getopt's own messages).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program's name with getopt_long: "--name value",
/// "--name=value", any unambiguous prefix of a long name, bundled short options, "--" ends
/// the options. Operands (PATH) are intake steps in their place among the options.
/// Carried out left to right, so --help or --version wins over anything wrong after it.
/// Throws UsageError.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args);

/// The first line of --help, also what a bare "tally-check" prints.
std::string BatchUsageLine();
/// The text of --help.
std::string BatchHelpText();
/// The text of --version.
std::string BatchVersionText();

}  // namespace tally::batch
