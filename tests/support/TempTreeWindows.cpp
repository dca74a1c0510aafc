// TempTree on Windows: the tree under the user's temporary folder, made through the wide
// calls; "/" in a relative path is written as "\", so that a path of the tree reads as the
// program's own paths do.
#include "support/TempTree.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace tally::testing {
namespace {

std::wstring Wide(const std::string& path) { return LongPathForm(WideFromUtf8(path)); }

void Remove(const std::wstring& path) {
    // Attributes are read before they are cleared, so value still holds the original ones for the
    // tests below; clearing them to normal lets a read-only file be deleted.
    const DWORD value = ::GetFileAttributesW(path.c_str());
    if (value == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(value & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    // A folder that is a reparse point, such as a directory link made by symlink(), is not
    // entered: only the link itself is removed, never what it points to.
    if (!(value & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Skipping "." and ".." keeps the recursion from entering the same folder or its
                // parent again.
                if (name != L"." && name != L"..") Remove(path + L"\\" + name);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

// Creates each folder along full, one prefix at a time, from the index from onward; passing the
// root's size plus one skips the root and its separator. Example: root C:\T\r and full C:\T\r\a\b
// make C:\T\r\a, then C:\T\r\a\b when at reaches the size. A folder that already exists is fine;
// any other failure throws, naming the prefix.
void MakeFolders(const std::string& full, std::size_t from) {
    for (std::size_t at = from; at <= full.size(); ++at) {
        if (at < full.size() && full[at] != '\\') continue;
        if (!::CreateDirectoryW(Wide(full.substr(0, at)).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make folder " + full.substr(0, at));
    }
}

}  // namespace

TempTree::TempTree() {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW answers the length without the terminating NUL and 0 on failure; the folder it
    // gives ends in a backslash, so the name is appended directly.
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
    if (size == 0) throw std::runtime_error("no temporary folder");
    // The counter is shared by every tree of the process: process 4120 gets tally-test-4120-0,
    // then tally-test-4120-1 for the next tree. A name left by an earlier process with the same id
    // is passed over by counting on.
    static unsigned count = 0;
    for (;; ++count) {
        root_ = Utf8FromWide(std::wstring(temp, size)) + "tally-test-" + std::to_string(::GetCurrentProcessId()) +
                "-" + std::to_string(count);
        if (::CreateDirectoryW(WideFromUtf8(root_).c_str(), nullptr)) break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + root_);
    }
}

// Nothing Remove calls is checked, so a failed removal never throws from the destructor.
TempTree::~TempTree() { Remove(Wide(root_)); }

// "a/b.txt" gives root + "\a\b.txt"; an empty relative gives the root with a trailing backslash.
std::string TempTree::path(const std::string& relative) const {
    std::string path = root_ + "\\";
    for (const char c : relative) path += c == '/' ? '\\' : c;
    return path;
}

std::string TempTree::folder(const std::string& relative) {
    const std::string full = path(relative);
    MakeFolders(full, root_.size() + 1);
    return full;
}

std::string TempTree::file(const std::string& relative, const std::string& content) {
    const std::string full = path(relative);
    // For "a.txt" the last backslash is the one right after the root (slash == root_.size()), so
    // no folder is made; for "d/a.txt" root\d is made first.
    const std::size_t slash = full.find_last_of('\\');
    if (slash > root_.size()) MakeFolders(full.substr(0, slash), root_.size() + 1);
    // CREATE_ALWAYS empties a file that already exists, so it ends up holding only content.
    const HANDLE file = ::CreateFileW(Wide(full).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + full);
    DWORD wrote = 0;
    // Empty content skips WriteFile, and a short write counts as failure; ok is known before the
    // handle is closed, so the handle is closed on both paths.
    const bool ok = content.empty() ||
                    (::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr) &&
                     wrote == content.size());
    ::CloseHandle(file);
    if (!ok) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempTree::symlink(const std::string& relative, const std::string& target) {
    const std::string full = path(relative);
    const DWORD value = ::GetFileAttributesW(Wide(target).c_str());
    // A target that is an existing folder gets a directory link; a file or a missing target gets a
    // file link. The target text goes in through WideFromUtf8 alone, so a relative target stays
    // relative.
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                        (value != INVALID_FILE_ATTRIBUTES && (value & FILE_ATTRIBUTE_DIRECTORY)
                             ? SYMBOLIC_LINK_FLAG_DIRECTORY
                             : 0);
    if (!::CreateSymbolicLinkW(Wide(full).c_str(), WideFromUtf8(target).c_str(), flags))
        throw std::runtime_error("cannot make the link " + full);
    return full;
}

std::string TempTree::read(const std::string& relative) const { return ReadWholeFile(path(relative)); }

// No socket file is made here: the answer is always false, the same one a failed bind gives.
bool MakeSocketFile(const std::string&) { return false; }

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
    // A folder that cannot be listed, a missing one included, gives an empty list.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Sorted by the bytes of the UTF-8 names, so a result compares with a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::string& path) {
    // Sharing write and delete lets a file still open through another handle be read.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                      FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string content;
    // Reads 64 KiB at a time until ReadFile answers zero bytes at the end or fails; either way,
    // what was read so far is returned.
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    ::CloseHandle(file);
    return content;
}

}  // namespace tally::testing
