// A temporary folder tree for a test, removed when the test ends.
#pragma once

#include <string>
#include <vector>

namespace tally::testing {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    /// The tree's root folder, without a trailing "/".
    const std::string& root() const { return root_; }
    /// root() + "/" + relative.
    std::string path(const std::string& relative) const;

    /// Creates the folder and its parents.
    std::string folder(const std::string& relative);
    /// Creates the file (and its folder) holding exactly `content`.
    std::string file(const std::string& relative, const std::string& content = "");
    std::string symlink(const std::string& relative, const std::string& target);
    std::string read(const std::string& relative) const;

private:
    std::string root_;
};

/// Makes a socket file at the path (the descriptor is closed again at once, the file
/// stays); false when the path is too long for a socket address or binding fails.
bool MakeSocketFile(const std::string& path);

/// The names in a folder, sorted: to see that nothing was left behind.
std::vector<std::string> FolderNames(const std::string& folder);

/// Reads a whole file as bytes; throws when it cannot.
std::string ReadWholeFile(const std::string& path);

}  // namespace tally::testing
