// A temporary folder for a Windows test, with the few file helpers the tests need; removed
// with everything in it when the test ends. Paths are UTF-8, as the program keeps them.
#pragma once

#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace tally::testing {

// Creates a uniquely named folder under the temporary folder on construction and removes it, with
// all its contents, on destruction. file, names and ReadBytes work on names directly inside that
// one folder.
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
    // Set only after CreateDirectoryW succeeds, as the UTF-8 form of the wide name that was
    // created.
    std::string root_;
};

/// The whole content of a file; throws when it cannot be read.
std::string ReadBytes(const std::string& path);

namespace detail {

// Empties the folder depth first, using the attributes the search reports to tell folders from
// files. Each entry is first set to normal, so read-only files can be deleted. Failures are
// ignored, so the destructor cannot throw.
inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
            else ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace detail

inline WinTestFolder::WinTestFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
    if (size == 0) throw std::runtime_error("no temporary folder");
    // The counter is atomic, so tests on several threads never build the same name. The
    // pre-increment means the first folder ends in "-1".
    static std::atomic<unsigned> counter{0};
    for (;;) {
        const std::wstring folder = std::wstring(temp, size) + L"tally-win32-" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            root_ = Utf8FromWide(folder);
            return;
        }
        // Only a name clash moves on to the next number; any other error leaves the loop by
        // throwing.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a test folder");
    }
}

inline WinTestFolder::~WinTestFolder() { detail::RemoveTree(WideFromUtf8(root_)); }

inline std::string WinTestFolder::file(const std::string& name, const std::string& bytes) {
    const std::string full = path(name);
    const HANDLE h = ::CreateFileW(WideFromUtf8(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + full);
    DWORD put = 0;
    const bool done = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    ::CloseHandle(h);
    // A short write also counts as a failure, so the file holds exactly bytes or the call throws.
    if (!done || put != bytes.size()) throw std::runtime_error("cannot write " + full);
    return full;
}

inline std::vector<std::string> WinTestFolder::names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW((WideFromUtf8(root_) + L"\\*").c_str(), &found);
    // If the search fails, for example because the folder is gone, the answer is an empty list
    // rather than an error.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    // The sort compares UTF-8 bytes, so "B.txt" comes before "a.txt", and a non-ASCII name comes
    // after every ASCII one.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadBytes(const std::string& path) {
    // Sharing read and write lets a file that is still open elsewhere be read.
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

}  // namespace tally::testing
