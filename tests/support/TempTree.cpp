/*
 * Builds throwaway file trees for tests in a fresh folder under the system's temporary directory,
 * removed with all it holds when the TempTree is destroyed. folder(), file() and symlink() create
 * missing parent folders before making their entry, and read() gives a file back whole. Free
 * helpers make a socket file, list a folder's names sorted, and read any file.
 */
#include "support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>

namespace tally::testing {

TempTree::TempTree() {
    // mkdtemp replaces the trailing XXXXXX in place, so it must edit the string's own characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "tally-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

TempTree::~TempTree() {
    // Every error here goes to ignored, so the destructor never throws.
    std::error_code ignored;
    // Give back permissions a test took away so that everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped so that a folder a link points at outside the tree keeps its
        // permissions.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The root needs its own call because the iterator only visits what lies below it.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::string TempTree::path(const std::string& relative) const { return root_ + "/" + relative; }

std::string TempTree::folder(const std::string& relative) {
    const std::string full = path(relative);
    std::filesystem::create_directories(full);
    return full;
}

std::string TempTree::file(const std::string& relative, const std::string& content) {
    const std::string full = path(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    // Truncating means writing the same relative path twice leaves only the second content.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempTree::symlink(const std::string& relative, const std::string& target) {
    const std::string full = path(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::filesystem::create_symlink(target, full);
    return full;
}

std::string TempTree::read(const std::string& relative) const { return ReadWholeFile(path(relative)); }

bool MakeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of sizeof sun_path characters or more gives false, since the zeroed address needs
    // room for its ending zero.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    // Binding creates the socket file at path, and the file stays after the socket is closed.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tally::testing
