// The file system of a Windows machine: every question asked through the wide Win32 calls,
// paths converted from UTF-8 only at the call, and a path the system would refuse for its
// length asked in its "\\?\" form.
#pragma once

#include "platform/FileSystem.h"

#include <string>

namespace tally {

class WindowsFileSystem : public FileSystem {
public:
    /// How the last name of a path is taken where it is a symbolic link or a junction.
    /// GetFileAttributesW reads the link itself either way: a link is there, dangling or
    /// not, as Windows' own tools see it. AsItself also takes a link to a folder as no
    /// folder, as tally-check's -P does on Linux.
    enum class Links { Follow, AsItself };
    void setLinks(Links links) { links_ = links; }
    Links links() const { return links_; }
    /// Relative paths of every question but openForReading() and replaceFile() are asked
    /// below `folder` (a full path) instead of the current folder; "" restores that.
    void setBase(std::string folder) { base_ = std::move(folder); }
    const std::string& base() const { return base_; }

    /// GetFileAttributesW: "no" where Windows says the name is not there (file or path
    /// not found, an invalid name, a file where a folder is asked for), "could not tell"
    /// where it did not answer (a share that cannot be reached, a sharing violation).
    Presence presence(const std::string& path, bool folder) override;
    /// The attribute bits the program compares (those the scripting file-system object
    /// shows: read-only, hidden, system, volume, directory, archive, reparse point,
    /// compressed); raises RuntimeError when they cannot be read.
    int attributes(const std::string& path) override;
    /// FindFirstFileExW (basic information, large fetch); files probed by opening them.
    FolderListing listFolder(const ListingRequest& request) override;
    /// presence() of each path: Windows has no lookup relative to an open folder that is
    /// cheaper than asking the whole path.
    void testInFolder(bool folders, const std::string& folder, const std::string* paths, std::size_t count,
                      Presence* answers, OpenFolders& kept) override;
    int confirmAnswers(OpenFolders&) override { return 0; }
    bool maySetSystemAttribute() const override { return true; }
    bool allowsConcurrentTests() const override { return true; }
    /// The count set by setQuestionsInFlight(), or one per core on a local drive and
    /// kRemoteQuestionsInFlight on a network drive or UNC path.
    unsigned questionsInFlight(const std::string& path) override;
    /// False: Windows asks each path whole, also on a share, and has no lookup relative to
    /// an open folder that would make asking folder by folder any cheaper.
    bool answersOverTheWire(const std::string&) override { return false; }
    /// A UNC path ("\\server\share\..."), or a path on a drive GetDriveTypeW calls remote.
    bool isRemote(const std::string& path) const;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override;

    /// n questions in flight on every file system; 0 restores the automatic choice.
    static void setQuestionsInFlight(int n);
    static constexpr unsigned kRemoteQuestionsInFlight = 64;

    /// The probe of a file intake: the path names a file the system lets the program open
    /// (no access asked, read and write shared, an existing file only), and so no folder.
    /// 0, or the error number of the failed open.
    int probe(const std::string& path);

    /// The wide path a Win32 call is given for `path`: below the base folder when it is
    /// relative, and in the "\\?\" form when it is too long for the plain form.
    std::wstring systemPath(const std::string& path) const;

private:
    std::string base_;
    Links links_ = Links::Follow;
};

/// The attribute bits of a Win32 attribute value that the program compares.
int ProgramAttributes(unsigned long win32Attributes);

/// `path` in the form a Win32 call takes it whatever its length: the "\\?\" form (or
/// "\\?\UNC\" for a network path) of its full path when it has MAX_PATH characters or more,
/// else as it is. A path already in a "\\?\" or "\\.\" form is left alone.
std::wstring LongPathForm(std::wstring path);

}  // namespace tally
