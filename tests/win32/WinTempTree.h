// A temporary folder tree for a Windows test, made and removed through the wide calls, so
// that names no ANSI page holds and paths past 260 characters work as in the program.
#pragma once

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace tally::testing {

// Owns one uniquely named folder under the user's temporary folder for the object's lifetime.
// path, folder and file build UTF-8 paths below it with "/" turned into "\", and the calls that
// touch the disk go through LongPathForm so deep trees still open. Copying is deleted because two
// copies would both remove the same tree.
class WinTempTree {
public:
    WinTempTree() {
        wchar_t temp[MAX_PATH + 1];
        const DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
        if (size == 0) throw std::runtime_error("no temporary folder");
        // The counter is shared by every tree in the process and only rises. A name left by an
        // earlier tree or run shows up as ERROR_ALREADY_EXISTS and is skipped by trying the next
        // number; any other failure throws.
        static unsigned count = 0;
        for (;; ++count) {
            // GetTempPathW's answer ends in "\", so the name is appended directly, for example
            // "...\Temp\tally-4120-0".
            root_ = Utf8FromWide(std::wstring(temp, size)) + "tally-" + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(count);
            if (::CreateDirectoryW(WideFromUtf8(root_).c_str(), nullptr)) break;
            if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + root_);
        }
    }
    // Remove resets attributes before deleting, so read-only or hidden entries a test left behind
    // still go, and it ignores failures so the destructor never throws.
    ~WinTempTree() { Remove(LongPathForm(WideFromUtf8(root_))); }
    WinTempTree(const WinTempTree&) = delete;
    WinTempTree& operator=(const WinTempTree&) = delete;

    /// The root folder, without a trailing "\".
    const std::string& root() const { return root_; }
    /// root() + "\" + relative, whose "/"s become "\".
    std::string path(const std::string& relative) const {
        std::string path = root_ + "\\";
        // path("a/b.txt") gives root + "\a\b.txt"; a "\" already in relative is kept.
        for (const char c : relative) path += c == '/' ? '\\' : c;
        return path;
    }
    /// Makes the folder and those above it below the root.
    std::string folder(const std::string& relative) {
        const std::string full = path(relative);
        // Each stop at a "\" or at the end creates one prefix, so "x/y" makes root\x and then
        // root\x\y. A prefix that already exists is accepted, so calling this twice is harmless.
        for (std::size_t at = root_.size() + 1; at <= full.size(); ++at) {
            if (at < full.size() && full[at] != '\\') continue;
            const std::wstring part = LongPathForm(WideFromUtf8(full.substr(0, at)));
            if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make folder " + full.substr(0, at));
        }
        return full;
    }
    /// Makes the file (and its folder) holding exactly `content`.
    std::string file(const std::string& relative, const std::string& content = "") {
        const std::size_t slash = relative.find_last_of('/');
        // Only the part before the last "/" is made as folders; a name with no "/" lands straight
        // in the root.
        if (slash != std::string::npos) folder(relative.substr(0, slash));
        const std::string full = path(relative);
        // CREATE_ALWAYS truncates an existing file, so a second call leaves exactly the new
        // content.
        const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(full)).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make file " + full + ": error " + std::to_string(::GetLastError()));
        DWORD wrote = 0;
        // Empty content skips WriteFile and leaves a zero-length file.
        const bool ok = content.empty() || ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
        ::CloseHandle(file);
        if (!ok) throw std::runtime_error("cannot write " + full);
        return full;
    }
    /// Sets the Win32 attribute value of the path below the root.
    void attributes(const std::string& relative, DWORD value) {
        if (!::SetFileAttributesW(LongPathForm(WideFromUtf8(path(relative))).c_str(), value))
            throw std::runtime_error("cannot set the attributes of " + relative);
    }
    /// The whole content of a file, or throws.
    static std::string read(const std::string& full) {
        const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(full)).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + full);
        std::string content;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
        ::CloseHandle(file);
        return content;
    }

private:
    static void Remove(const std::wstring& path) {
        const DWORD value = ::GetFileAttributesW(path.c_str());
        // A path with no attributes is taken as already gone.
        if (value == INVALID_FILE_ATTRIBUTES) return;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (value & FILE_ATTRIBUTE_DIRECTORY));
        if (!(value & FILE_ATTRIBUTE_DIRECTORY)) {
            ::DeleteFileW(path.c_str());
            return;
        }
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Children go first because RemoveDirectoryW removes only empty folders.
                if (name != L"." && name != L"..") Remove(path + L"\\" + name);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(path.c_str());
    }

    std::string root_;
};

}  // namespace tally::testing
