#include "platform/win32/WindowsFileSystem.h"

#include "platform/RuntimeError.h"
#include "platform/win32/HandleInputFile.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <cerrno>
#include <thread>
#include <windows.h>

namespace tally {
namespace {

std::atomic<int> questionsInFlightSetting{0};

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\", "\\server\", "\\?\" and the like: a path that names nothing relative.
bool IsAbsolute(std::wstring_view path) {
    if (path.size() >= 1 && IsSeparator(path[0])) return true;
    return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]);
}

constexpr int kProgramAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      0x8 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_COMPRESSED;

// A reparse point that leads elsewhere (a symbolic link or a junction), which a walk lists
// but never enters; other reparse points (cloud files, deduplicated files) are what they hold.
bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

unsigned UsableCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace

bool IsRootPath(const std::string& path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // A share's root, "\\server\share\": two names after the leading pair, then nothing
    // but separators.
    if (path.size() > 2 && separator(path[0]) && separator(path[1])) {
        if (path[2] == '?' || path[2] == '.') return false;
        const std::size_t serverEnd = path.find_first_of("\\/", 2);
        if (serverEnd == std::string::npos || serverEnd == 2) return false;
        const std::size_t share = path.find_first_not_of("\\/", serverEnd);
        if (share == std::string::npos) return false;
        const std::size_t shareEnd = path.find_first_of("\\/", share);
        return shareEnd == std::string::npos || path.find_first_not_of("\\/", shareEnd) == std::string::npos;
    }
    // "C:\" (or "C:/"), with any run of separators after it, and "\" alone.
    std::size_t at = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        at = 2;
    return path.size() > at && path.find_first_not_of("\\/", at) == std::string::npos;
}

int ProgramAttributes(unsigned long win32Attributes) {
    return static_cast<int>(win32Attributes) & kProgramAttributeBits;
}

std::wstring LongPathForm(std::wstring path) {
    if (path.size() < MAX_PATH) return path;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        IsSeparator(path[3]))
        return path;
    // The "\\?\" form is taken as it is written: the full path, with "\" only, "." and ".."
    // resolved, is what GetFullPathNameW gives.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) return path;
    full.resize(got);
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring WindowsFileSystem::systemPath(const std::string& path) const {
    std::wstring wide = WideFromUtf8(path);
    if (!base_.empty() && !wide.empty() && !IsAbsolute(wide) && !(wide.size() >= 2 && wide[1] == L':')) {
        std::wstring base = WideFromUtf8(base_);
        if (!IsSeparator(base.back())) base.push_back(L'\\');
        wide = base + wide;
    }
    return LongPathForm(std::move(wide));
}

Presence WindowsFileSystem::presence(const std::string& path, bool folder) {
    if (HasNul(path) || path.empty()) return Presence::absent();
    // The check asks this once per path: the wide text goes into a buffer of the thread's
    // own, converted in place, unless the path needs more than converting.
    thread_local std::wstring wide;
    const bool plain = base_.empty() && path.size() < MAX_PATH;  // never more UTF-16 units than bytes
    if (plain) WideFromUtf8(path, wide);
    const DWORD value = ::GetFileAttributesW(plain ? wide.c_str() : systemPath(path).c_str());
    if (value == INVALID_FILE_ATTRIBUTES) return Presence::failed(LastError());
    if (!folder) return Presence::present();
    if (links_ == Links::AsItself && (value & FILE_ATTRIBUTE_REPARSE_POINT)) return Presence::absent();
    return Presence::of(value & FILE_ATTRIBUTE_DIRECTORY);
}

int WindowsFileSystem::attributes(const std::string& path) {
    if (HasNul(path) || path.empty()) throw systemError(ENOENT);
    const DWORD value = ::GetFileAttributesW(systemPath(path).c_str());
    if (value == INVALID_FILE_ATTRIBUTES) throw systemError(LastError());
    return ProgramAttributes(value);
}

int WindowsFileSystem::probe(const std::string& path) {
    if (HasNul(path) || path.empty()) return ENOENT;
    const HANDLE file = ::CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    ::CloseHandle(file);
    return 0;
}

FolderListing WindowsFileSystem::listFolder(const ListingRequest& request) {
    if (HasNul(request.path)) throw systemError(ENOENT);
    std::wstring folder = WideFromUtf8(request.path);
    if (!base_.empty() && !folder.empty() && !IsAbsolute(folder)) {
        std::wstring base = WideFromUtf8(base_);
        if (!IsSeparator(base.back())) base.push_back(L'\\');
        folder = base + folder;
    }
    if (folder.empty()) folder = L".";
    if (!IsSeparator(folder.back()) && folder.back() != L':') folder.push_back(L'\\');
    FolderListing listing;
    // A descent that meets a link where the folder was lists nothing: the link is kept,
    // never entered.
    if (request.descent) {
        const DWORD value = ::GetFileAttributesW(LongPathForm(folder).c_str());
        if (value == INVALID_FILE_ATTRIBUTES) throw systemError(LastError());
        if (!(value & FILE_ATTRIBUTE_DIRECTORY)) throw systemError(ENOTDIR);
        if (value & FILE_ATTRIBUTE_REPARSE_POINT) {
            listing.isLink = true;
            return listing;
        }
    }
    WIN32_FIND_DATAW found;
    const std::wstring pattern = LongPathForm(folder + L"*");
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD why = ::GetLastError();
        // An empty drive root lists not even "." and "..".
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_NO_MORE_FILES) {
            const DWORD value = ::GetFileAttributesW(LongPathForm(folder).c_str());
            if (value != INVALID_FILE_ATTRIBUTES && (value & FILE_ATTRIBUTE_DIRECTORY)) return listing;
        }
        throw systemError(ErrorFromWin32(why));
    }
    std::vector<int> values;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (!isFolder && !request.withFiles) continue;
        const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(found.dwReserved0);
        listing.entries.push_back(FolderEntry{Utf8FromWide(name), isFolder, isLink, 0});
        values.push_back(ProgramAttributes(found.dwFileAttributes));
    } while (::FindNextFileW(search, &found));
    const DWORD ended = ::GetLastError();
    ::FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) throw systemError(ErrorFromWin32(ended));
    if (!request.withFiles) return listing;

    // The files a file intake takes: each one the probe can open, less those whose
    // attribute value is the one skipped. A file the system refuses, or no longer has, is
    // no file; one it could not tell about is kept apart with its error.
    const std::string base = WindowsFileSystem::base_.empty() || IsAbsolute(WideFromUtf8(request.path))
                                 ? request.path
                                 : base_ + "\\" + request.path;
    const std::string prefix = base.empty() || base.back() == '\\' || base.back() == '/' ? base : base + "\\";
    for (std::size_t k = 0; k < listing.entries.size(); ++k) {
        const FolderEntry& entry = listing.entries[k];
        if (entry.isDirectory) continue;
        const std::string path = prefix + entry.name;
        if (WideFromUtf8(path).size() >= 32767) {
            listing.tooLongFiles.push_back(entry.name);
            continue;
        }
        const int error = probe(path);
        if (error != 0) {
            if (!Presence::IsAnswerAboutName(error)) listing.unansweredFiles.push_back({entry.name, error});
            continue;
        }
        if (values[k] == request.skipAttributes) listing.skippedFiles.push_back(entry.name);
        else listing.files.push_back(entry.name);
    }
    return listing;
}

void WindowsFileSystem::testInFolder(bool folders, const std::string&, const std::string* paths, std::size_t count,
                                     Presence* answers, OpenFolders&) {
    for (std::size_t k = 0; k < count; ++k) answers[k] = presence(paths[k], folders);
}

void WindowsFileSystem::setQuestionsInFlight(int n) {
    questionsInFlightSetting.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

unsigned WindowsFileSystem::questionsInFlight(const std::string& path) {
    const int set = questionsInFlightSetting.load(std::memory_order_relaxed);
    if (set > 0) return static_cast<unsigned>(set);
    return isRemote(path) ? kRemoteQuestionsInFlight : UsableCores();
}

bool WindowsFileSystem::isRemote(const std::string& path) const {
    std::wstring wide = systemPath(HasNul(path) || path.empty() ? std::string(".") : path);
    // "\\?\UNC\server\..." and "\\server\..." are network paths; "\\?\C:\..." and
    // "\\.\..." are not.
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) return true;
    if (wide.rfind(L"\\\\?\\", 0) == 0) wide.erase(0, 4);
    else if (wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1])) return wide.size() > 2 && wide[2] != L'.' && wide[2] != L'?';
    std::wstring root;
    if (wide.size() >= 2 && wide[1] == L':') {
        root = wide.substr(0, 2) + L"\\";
    } else {
        // A relative path lies on the current folder's drive or share.
        const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
        std::wstring current(size, L'\0');
        const DWORD got = ::GetCurrentDirectoryW(size, current.data());
        current.resize(got < size ? got : 0);
        if (current.size() >= 2 && IsSeparator(current[0]) && IsSeparator(current[1])) return true;
        if (current.size() < 2 || current[1] != L':') return false;
        root = current.substr(0, 2) + L"\\";
    }
    return ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

std::unique_ptr<InputFile> WindowsFileSystem::openForReading(const std::string& path) {
    if (HasNul(path) || path.empty()) throw systemError(ENOENT);
    const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(path)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw systemError(LastError());
    auto input = InputFileOver(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw systemError(EISDIR);
    // A pipe, a console or a device is no list file.
    if (::GetFileType(file) != FILE_TYPE_DISK) throw RuntimeError(errnum::PathFileAccess, "Not a regular file");
    return input;
}

}  // namespace tally
