// A temporary folder for a Windows test, with the few file helpers the tests need; removed
// with everything in it when the test ends. Paths are UTF-8, as the program keeps them.
#pragma once

#include <string>
#include <vector>

namespace tally::testing {

class WinTestFolder {
public:
    WinTestFolder();
    ~WinTestFolder();
    WinTestFolder(const WinTestFolder&) = delete;
    WinTestFolder& operator=(const WinTestFolder&) = delete;

    /// The folder, without a trailing backslash.
    const std::string& root() const { return root_; }
    /// root() + "\" + name.
    std::string path(const std::string& name) const { return root_ + "\\" + name; }
    /// Writes a file holding exactly `bytes`; answers its path.
    std::string file(const std::string& name, const std::string& bytes);
    /// The folder's names, sorted.
    std::vector<std::string> names() const;

private:
    std::string root_;
};

/// The whole content of a file; throws when it cannot be read.
std::string ReadBytes(const std::string& path);

}  // namespace tally::testing
