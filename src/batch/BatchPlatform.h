// What tally-check asks of the system itself, beside the questions the commands ask through
// the file system: the program's folder, the folder of -C, and what an argument names.
#pragma once

#include "platform/FileSystem.h"

#include <memory>
#include <string>

#ifdef _WIN32
#include "platform/win32/WindowsFileSystem.h"
#else
#include "platform/FdFiles.h"
#include "platform/PosixFileSystem.h"
#endif

namespace tally::batch {

#ifdef _WIN32
using PlatformFileSystem = WindowsFileSystem;
#else
using PlatformFileSystem = PosixFileSystem;
#endif

/// The folder holding this program, as the window's application path is formed.
std::string ProgramFolder();

/// The folder of -C, held for the run: what it names cannot change under the run.
class BaseFolder {
public:
    /// "" when `path` is a folder now held, else the system's reason why not.
    std::string open(const std::string& path);
    /// The questions of `fs` about relative paths are asked from this folder.
    void applyTo(PlatformFileSystem& fs) const;

private:
#ifdef _WIN32
    std::shared_ptr<void> handle_;
    std::string path_;  ///< its full path
#else
    Descriptor fd_;
#endif
};

/// The system's reason why `path` is no folder (or nothing at all), or "" when it is one.
/// A folder must also give its listing: the walk would leave out one that cannot be listed
/// without a word. A relative path is looked up as `fs` looks it up.
std::string WhyNotThere(const PlatformFileSystem& fs, const std::string& path, bool needFolder);

/// What a list argument is: "" and `stream` set when it is something to read as it comes
/// (a pipe, a FIFO, a device) rather than a list file; else the system's reason it is
/// nothing at all.
std::string ListArgumentKind(const std::string& path, bool& stream);

/// A list that is no regular file, opened to be read as it comes.
std::unique_ptr<InputFile> OpenStream(const std::string& path);

}  // namespace tally::batch
