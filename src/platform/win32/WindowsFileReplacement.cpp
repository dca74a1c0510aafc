// The Windows twin of FileReplacement.cpp. The rules are Linux's: new content goes to a
// temporary file beside the target first and is flushed; where putting that file in the
// target's place keeps what the file is (its only name, no link on the way), it is put
// there; everywhere else the file is rewritten in place, but only once the new content and
// a copy of the old one are on disk, and a rewrite that fails puts the old content back.
//
// The copy of the old content stands beside the file as NAME.tally-backup (or, where a
// file of the user's has that name, NAME.tally-backup-XXXXXXXX), with a record,
// .NAME.tally-backup-record, naming the file by volume serial and file index: the next save
// of the file finds the copy by that record (never by its name) and puts it back first.
//
// Temporary files are .NAME.tally-save-XXXXXXXX, opened so that only reading and deleting
// are shared: the program's console handler deletes them by name when it ends mid-save.
#include "platform/win32/WindowsFileReplacement.h"

#include "platform/FileReplacement.h"
#include "platform/RuntimeError.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closes it, and answers whether the close went well: a failed write may show only here.
    bool close() {
        const HANDLE h = std::exchange(h_, INVALID_HANDLE_VALUE);
        return h == INVALID_HANDLE_VALUE || ::CloseHandle(h);
    }

private:
    HANDLE h_;
};

RuntimeError Failure(DWORD code) {
    const int err = ErrorFromWin32(code);
    const int number = err == EACCES || err == EPERM ? errnum::PermissionDenied
                       : err == ENOENT || err == ENOTDIR ? errnum::PathNotFound
                                                         : errnum::PathFileAccess;
    return RuntimeError(number, ErrorText(err));
}

RuntimeError LastFailure() { return Failure(::GetLastError()); }

// Another program holds the file open and does not share it for what saving needs.
bool IsHeldOpen(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

RuntimeError HeldOpen() {
    return RuntimeError(errnum::FileAlreadyOpen,
                        "The file is open in another program, which does not let it be "
                        "replaced; it was left as it was");
}

RuntimeError Ending() {
    return RuntimeError(errnum::PathFileAccess, "The program is ending; the file was left as it was");
}

// The temporary files under way, so that a program ending at once can remove them. Never
// destroyed: the console handler may ask for them while the program is ending.
struct Unfinished {
    // Held while a file is rewritten in place: removing temporary files then waits until
    // the file holds either its old content or its new one.
    std::mutex rewriting;
    std::mutex files;
    std::vector<std::wstring> temps;
    bool ended = false;
};

Unfinished& unfinished() {
    static Unfinished* const registry = new Unfinished;
    return *registry;
}

using SaveLock = std::lock_guard<std::mutex>;

void WriteWhole(HANDLE h, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(h, data, chunk, &put, nullptr)) throw LastFailure();
        data += put;
        size -= put;
    }
}

void Flush(HANDLE h) {
    if (!::FlushFileBuffers(h)) throw LastFailure();
}

constexpr char kTempMiddle[] = ".tally-save-";
constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::wstring RandomSuffix() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}() ^ (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                                  ::GetTickCount64()};
    const SaveLock lock(mutex);
    std::uint64_t value = random();
    std::wstring suffix;
    for (int i = 0; i < 8; ++i, value /= 62) suffix += kLetters[value % 62];
    return suffix;
}

// The folder part of a wide path, with its separator, and its last name: "C:\a\b" gives
// "C:\a\" and "b", "C:b" gives "C:" and "b", "b" gives "" and "b".
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    if (cut == std::wstring::npos) return {L"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// A temporary file of the program's in a folder, removed again unless put in place.
class TempFile {
public:
    TempFile(const std::wstring& folder, const std::wstring& forName) {
        Unfinished& u = unfinished();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring path = folder + L"." + forName + WideFromUtf8(kTempMiddle) + RandomSuffix();
            // Made and listed under one lock, so that no removal of the unfinished files
            // can fall between the two.
            const SaveLock lock(u.files);
            if (u.ended) throw Ending();
            u.temps.reserve(u.temps.size() + 1);
            Handle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!h.valid()) {
                const DWORD code = ::GetLastError();
                if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
                throw Failure(code);
            }
            path_ = path;
            h_ = std::move(h);
            u.temps.push_back(path_);
            return;
        }
        throw Failure(ERROR_FILE_EXISTS);
    }
    ~TempFile() {
        Unfinished& u = unfinished();
        const SaveLock lock(u.files);
        h_.close();
        if (forgetLocked()) ::DeleteFileW(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    HANDLE get() const { return h_.get(); }
    const std::wstring& path() const { return path_; }
    void write(const char* data, std::size_t size) { WriteWhole(h_.get(), data, size); }

    // Flushes and closes it, then puts it under `target`: in the place of the file there
    // (ReplaceFileW), or as a new name. It is no longer the program's own.
    void putInPlace(const std::wstring& target, bool replacing) {
        Flush(h_.get());
        Unfinished& u = unfinished();
        const SaveLock lock(u.files);
        if (!h_.close()) throw LastFailure();
        if (u.ended) throw Ending();
        bool done = false;
        DWORD code = 0;
        if (replacing) {
            done = ::ReplaceFileW(target.c_str(), path_.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                                  nullptr);
            code = done ? 0 : ::GetLastError();
            // A volume that cannot replace so (FAT, some shares): a plain rename over it.
            if (!done && (code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
                          code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED))
                code = 0;
        }
        if (!done && code == 0) {
            done = ::MoveFileExW(path_.c_str(), target.c_str(),
                                 MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0));
            if (!done) code = ::GetLastError();
        }
        if (!done) {
            if (IsHeldOpen(code)) throw HeldOpen();
            throw Failure(code);
        }
        forgetLocked();
    }

    // Every temporary file still listed, removed at once; their owners find them gone.
    static void discardAllLocked() {
        for (const std::wstring& path : unfinished().temps) ::DeleteFileW(path.c_str());
        unfinished().temps.clear();
    }

private:
    bool forgetLocked() {
        auto& temps = unfinished().temps;
        const auto it = std::find(temps.begin(), temps.end(), path_);
        if (it == temps.end()) return false;
        temps.erase(it);
        return true;
    }

    std::wstring path_;
    Handle h_;
};

// Removes what saves of `name` in `folder` left when they were killed before they were
// done: each .NAME.tally-save-XXXXXXXX nobody holds open. A living save holds its files
// open, sharing neither writing nor deleting, for as long as it lives (bar the moment
// between closing one and putting it in place), so only a killed save's can be opened here
// to be deleted. Says so in `notices`, one line each.
void RemoveKilledSavesFiles(const std::wstring& folder, const std::wstring& name, std::vector<std::string>& notices) {
    const std::wstring prefix = L"." + name + WideFromUtf8(kTempMiddle);
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileExW((folder + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;  // none, or a folder that cannot be listed
    std::vector<std::wstring> names;
    do {
        const std::wstring_view candidate = found.cFileName;
        if (candidate.size() == prefix.size() + 8 && candidate.starts_with(prefix) &&
            candidate.find_first_not_of(kLetters, prefix.size()) == std::wstring_view::npos &&
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.emplace_back(candidate);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    for (const std::wstring& leftover : names) {
        const std::wstring path = folder + leftover;
        Handle h(::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.valid()) continue;  // held by a living save, or not the user's to remove
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!::SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition)) continue;
        notices.push_back("A save that was stopped before it was done left " + Utf8FromWide(path) +
                          "; it was removed");
    }
}

struct FileFacts {
    BY_HANDLE_FILE_INFORMATION info{};
    WindowsFileIdentity identity() const {
        return {info.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
};

FileFacts FactsOf(HANDLE h) {
    FileFacts facts;
    if (!::GetFileInformationByHandle(h, &facts.info)) throw LastFailure();
    return facts;
}

// The one buffer of a rewrite's copies, made before the file is touched.
class CopyBuffer {
public:
    static constexpr DWORD kSize = DWORD{1} << 20;
    CopyBuffer() : data_(std::make_unique_for_overwrite<char[]>(kSize)) {}
    char* get() const { return data_.get(); }

private:
    std::unique_ptr<char[]> data_;
};

// FNV-1a, 64 bits, as the Linux record holds it.
struct ContentSum {
    std::uint64_t value = 0xcbf29ce484222325ull;
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            value ^= static_cast<unsigned char>(data[i]);
            value *= 0x100000001b3ull;
        }
    }
};

void Rewind(HANDLE h) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) throw LastFailure();
}

// Copies the whole content of `from` over `to` from its start, cuts `to` to that size and
// flushes it. `stage` is reached once the first piece is written.
std::uint64_t CopyContent(HANDLE from, HANDLE to, const CopyBuffer& buffer, ReplacementStage stage,
                          ContentSum* sum = nullptr) {
    Rewind(from);
    Rewind(to);
    std::uint64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.get(), CopyBuffer::kSize, &got, nullptr)) throw LastFailure();
        if (got == 0) break;
        if (sum) sum->add(buffer.get(), got);
        WriteWhole(to, buffer.get(), got);
        if (copied == 0) ReplacementStageReached(stage);
        copied += got;
    }
    if (!::SetEndOfFile(to)) throw LastFailure();
    Flush(to);
    return copied;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> SumOf(HANDLE h, const CopyBuffer& buffer) {
    ContentSum sum;
    std::uint64_t size = 0;
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) return std::nullopt;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h, buffer.get(), CopyBuffer::kSize, &got, nullptr)) return std::nullopt;
        if (got == 0) return std::make_pair(sum.value, size);
        sum.add(buffer.get(), got);
        size += got;
    }
}

// The record of a copy of old content: the same text as on Linux, with the volume serial
// number and file index where Linux has device and inode.
struct BackupRecord {
    static constexpr char kHeading[] = "lorvane-tally-desk backup 1\n";
    WindowsFileIdentity file, copy;
    std::uint64_t size = 0, sum = 0;
    std::string name;  // UTF-8

    std::string text() const {
        char numbers[200];
        std::snprintf(numbers, sizeof numbers, "file %lu %llu\ncopy %lu %llu %llu %016llx\n", file.volume,
                      file.index, copy.volume, copy.index, static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(sum));
        return kHeading + std::string(numbers) + "name " + name;
    }

    static std::optional<BackupRecord> parse(const std::string& text) {
        if (!text.starts_with(kHeading)) return std::nullopt;
        BackupRecord r;
        unsigned long long size = 0, sum = 0;
        int used = 0;
        const char* numbers = text.c_str() + sizeof kHeading - 1;
        if (std::sscanf(numbers, "file %lu %llu\ncopy %lu %llu %llu %16llx\nname %n", &r.file.volume,
                        &r.file.index, &r.copy.volume, &r.copy.index, &size, &sum, &used) != 6 ||
            used == 0)
            return std::nullopt;
        r.size = size;
        r.sum = sum;
        r.name = text.substr(static_cast<std::size_t>(numbers - text.c_str()) + static_cast<std::size_t>(used));
        if (r.name.empty() || r.name.find_first_of("\\/:") != std::string::npos) return std::nullopt;
        return r;
    }
};

// Where a file's copy of old content and its record stand: beside it.
struct BackupPlace {
    std::wstring folder, base;
    std::wstring whole() const { return folder + base + L".tally-backup"; }
    std::wstring record() const { return folder + L"." + base + L".tally-backup-record"; }
};

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

std::optional<BackupRecord> ReadRecord(const BackupPlace& place) {
    Handle h(::CreateFileW(place.record().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return std::nullopt;
    std::string text(4097, '\0');
    DWORD got = 0;
    if (!::ReadFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr) || got >= 4097)
        return std::nullopt;
    text.resize(got);
    return BackupRecord::parse(text);
}

// What a save of the file that was stopped (killed, power lost) left beside it, set right:
// a copy of old content its record describes is put back into `target` (the file may be
// half rewritten), or, with no target (the file was just replaced whole), removed.
void SetRightStoppedSave(const BackupPlace& place, const WindowsFileIdentity& file, const std::string& path,
                         HANDLE target, const CopyBuffer& buffer, std::vector<std::string>& notices) {
    const std::optional<BackupRecord> record = ReadRecord(place);
    if (!record || !(record->file == file) || record->copy == file) return;
    const std::wstring keptPath = place.folder + WideFromUtf8(record->name);
    if (keptPath != place.whole() && !keptPath.starts_with(place.whole() + L"-")) return;
    const auto dropRecord = [&] { ::DeleteFileW(place.record().c_str()); };
    Handle kept(::CreateFileW(keptPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!kept.valid()) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) dropRecord();  // the copy is gone: a stale record
        return;
    }
    WindowsFileIdentity identity;
    const auto sum = SumOf(kept.get(), buffer);
    if (!IdentityOfHandle(kept.get(), identity) || !sum) return;
    if (!(identity == record->copy)) {
        dropRecord();
        return;
    }
    if (sum->first != record->sum || sum->second != record->size) {
        dropRecord();
        notices.push_back(Utf8FromWide(keptPath) + " was changed since a save of " + path +
                          " that was stopped kept the earlier content in it; it was left as it is");
        return;
    }
    if (target != INVALID_HANDLE_VALUE) {
        try {
            CopyContent(kept.get(), target, buffer, ReplacementStage::RestorePartlyCopied);
        } catch (const RuntimeError& failure) {
            throw RuntimeError(failure.number(), failure.description() + ": the earlier content of " + path +
                                                     ", kept by a save that was stopped, is still in " +
                                                     Utf8FromWide(keptPath));
        }
    }
    kept.close();
    if (!::DeleteFileW(keptPath.c_str())) return;
    dropRecord();
    notices.push_back("A save of " + path + " was stopped half-way; the earlier content it kept in " +
                      Utf8FromWide(keptPath) +
                      (target != INVALID_HANDLE_VALUE ? " was put back before saving"
                                                      : " was removed, as the file is now replaced whole"));
}

// The whole old content of a file about to be rewritten in place, flushed beside it with
// its record. Removed again when it goes while the file is untouched; once the rewrite has
// begun, only remove() removes it.
class Backup {
public:
    Backup(const BackupPlace& place, const WindowsFileIdentity& file, HANDLE target, const CopyBuffer& buffer,
           const std::string& path, std::vector<std::string>& notices)
        : place_(place) {
        if (Exists(place.record()))
            throw RuntimeError(errnum::PathFileAccess,
                               Utf8FromWide(place.record()) +
                                   " is not this save's, so the file's earlier content has nowhere to be "
                                   "kept while it is rewritten; the file was left as it was");
        name_ = place.whole();
        for (int attempt = 0; Exists(name_); ++attempt) {
            if (attempt == 100) throw Failure(ERROR_FILE_EXISTS);
            name_ = place.whole() + L"-" + RandomSuffix();
        }
        if (name_ != place.whole())
            notices.push_back(Utf8FromWide(place.whole()) + " is not this program's, so it was left as it is; while " +
                              path + " was rewritten, its earlier content was kept in " + Utf8FromWide(name_));

        TempFile copy(place.folder, place.base);
        ContentSum sum;
        BackupRecord record;
        record.size = CopyContent(target, copy.get(), buffer, ReplacementStage::BackupPartlyCopied, &sum);
        if (!IdentityOfHandle(copy.get(), record.copy)) throw LastFailure();
        record.file = file;
        record.sum = sum.value;
        record.name = Utf8FromWide(SplitPath(name_).second);
        {
            TempFile recordFile(place.folder, place.base);
            const std::string text = record.text();
            recordFile.write(text.data(), text.size());
            recordFile.putInPlace(place.record(), false);
        }
        try {
            copy.putInPlace(name_, false);
        } catch (...) {
            ::DeleteFileW(place.record().c_str());
            throw;
        }
        kept_ = Handle(::CreateFileW(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!kept_.valid()) {
            const RuntimeError failure = LastFailure();
            drop();
            throw failure;
        }
        placed_ = true;
    }
    ~Backup() {
        if (placed_ && !rewriting_) drop();
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    HANDLE get() const { return kept_.get(); }
    std::string path() const { return Utf8FromWide(name_); }
    void rewriting() { rewriting_ = true; }
    void remove() {
        drop();
        placed_ = false;
    }

private:
    // The copy first, then its record: a record without its copy is stale, never a copy
    // without its record taken for the user's.
    void drop() {
        kept_.close();
        ::DeleteFileW(name_.c_str());
        ::DeleteFileW(place_.record().c_str());
    }

    BackupPlace place_;
    std::wstring name_;
    Handle kept_;
    bool placed_ = false;
    bool rewriting_ = false;
};

// Writes the new content beside the file and puts it in the file's place.
class ReplacingOutputFile : public OutputFile {
public:
    ReplacingOutputFile(std::unique_ptr<TempFile> temp, std::wstring target, std::string path,
                        std::optional<WindowsFileIdentity> replaced, std::vector<std::string> notices)
        : temp_(std::move(temp)),
          target_(std::move(target)),
          path_(std::move(path)),
          replaced_(replaced),
          notices_(std::move(notices)) {}
    void write(const char* data, std::size_t size) override { temp_->write(data, size); }
    void commit() override {
        temp_->putInPlace(target_, replaced_.has_value());
        if (replaced_) {
            const CopyBuffer buffer;
            const auto [folder, name] = SplitPath(target_);
            SetRightStoppedSave({folder, name}, *replaced_, path_, INVALID_HANDLE_VALUE, buffer, notices_);
        }
    }
    std::vector<std::string> notices() const override { return notices_; }

private:
    std::unique_ptr<TempFile> temp_;
    std::wstring target_;
    std::string path_;
    std::optional<WindowsFileIdentity> replaced_;
    std::vector<std::string> notices_;
};

// Writes the new content to a temporary file and, once it is complete, rewrites the file
// itself with it, the old content kept aside until the file holds the new one.
class RewritingOutputFile : public OutputFile {
public:
    RewritingOutputFile(std::unique_ptr<TempFile> content, std::wstring target, std::string path,
                        std::vector<std::string> notices)
        : content_(std::move(content)),
          target_(std::move(target)),
          path_(std::move(path)),
          notices_(std::move(notices)) {}
    void write(const char* data, std::size_t size) override { content_->write(data, size); }
    void commit() override {
        Flush(content_->get());
        ReplacementStageReached(ReplacementStage::ContentWritten);
        const CopyBuffer buffer;
        // Nobody else writes the file while it is rewritten; readers may go on.
        Handle target(::CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!target.valid()) {
            const DWORD code = ::GetLastError();
            if (IsHeldOpen(code)) throw HeldOpen();
            throw Failure(code);
        }
        const WindowsFileIdentity file = FactsOf(target.get()).identity();
        Unfinished& u = unfinished();
        const SaveLock rewriting(u.rewriting);
        if (u.ended) throw Ending();
        // The copy goes beside the name the path leads to, as it was named.
        const auto [folder, name] = SplitPath(target_);
        const BackupPlace place{folder, name};
        SetRightStoppedSave(place, file, path_, target.get(), buffer, notices_);

        Backup backup(place, file, target.get(), buffer, path_, notices_);
        ReplacementStageReached(ReplacementStage::BackupKept);
        backup.rewriting();
        try {
            CopyContent(content_->get(), target.get(), buffer, ReplacementStage::FilePartlyRewritten);
        } catch (...) {
            putBack(backup, target.get(), std::current_exception(), buffer);
        }
        ReplacementStageReached(ReplacementStage::FileRewritten);
        backup.remove();
        if (!target.close()) throw LastFailure();
    }
    std::vector<std::string> notices() const override { return notices_; }

private:
    [[noreturn]] void putBack(Backup& backup, HANDLE target, const std::exception_ptr& failure,
                              const CopyBuffer& buffer) {
        bool putBack = false;
        try {
            CopyContent(backup.get(), target, buffer, ReplacementStage::RestorePartlyCopied);
            putBack = true;
        } catch (...) {
        }
        if (!putBack) {
            const auto [number, description] = Described(failure);
            throw RuntimeError(number, description + "; the earlier content is kept in " + backup.path());
        }
        backup.remove();
        std::rethrow_exception(failure);
    }

    std::unique_ptr<TempFile> content_;
    std::wstring target_;
    std::string path_;
    std::vector<std::string> notices_;
};

// A device, a pipe or a console is written where it is: it keeps no content a failed save
// could spoil.
class InPlaceOutputFile : public OutputFile {
public:
    explicit InPlaceOutputFile(Handle h) : h_(std::move(h)) {}
    void write(const char* data, std::size_t size) override { WriteWhole(h_.get(), data, size); }
    void commit() override {
        if (!h_.close()) throw LastFailure();
    }

private:
    Handle h_;
};

}  // namespace

bool IdentityOfHandle(void* handle, WindowsFileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool IdentityOfPath(const std::wstring& wide, WindowsFileIdentity& identity) {
    // No access asked and everything shared: a file another program holds open still tells
    // who it is. FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    Handle h(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.valid() && IdentityOfHandle(h.get(), identity);
}

std::unique_ptr<OutputFile> WindowsFileSystem::replaceFile(const std::string& path) {
    if (path.empty()) throw Failure(ERROR_FILE_NOT_FOUND);
    return ReplaceFileOnWindows(path, LongPathForm(WideFromUtf8(path)));
}

std::unique_ptr<OutputFile> ReplaceFileOnWindows(const std::string& path, const std::wstring& wide) {
    if (path.find('\0') != std::string::npos) throw Failure(ERROR_INVALID_NAME);
    const auto [folder, name] = SplitPath(wide);
    if (name.empty() || name == L"." || name == L"..")
        throw RuntimeError(errnum::PathFileAccess, "The name is a folder");
    std::vector<std::string> notices;
    RemoveKilledSavesFiles(folder, name, notices);

    // What the name itself is: a link or junction is not followed here.
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there yet: made beside, then named, never over a file that came meanwhile.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return std::make_unique<ReplacingOutputFile>(std::make_unique<TempFile>(folder, name), wide, path,
                                                         std::nullopt, std::move(notices));
        // A device name (NUL, CON) has no attributes; the open below tells what it is, or
        // why nothing can be written there.
        attributes = 0;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw RuntimeError(errnum::PathFileAccess, "The name is a folder");

    // Opening for writing asks Windows what writing would find: the file, through any
    // link, with the user's rights, and whether another program's open shares writing.
    Handle target(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.valid()) {
        const DWORD code = ::GetLastError();
        if (IsHeldOpen(code)) throw HeldOpen();
        throw Failure(code);
    }
    if (::GetFileType(target.get()) != FILE_TYPE_DISK) return std::make_unique<InPlaceOutputFile>(std::move(target));
    const FileFacts facts = FactsOf(target.get());
    if (facts.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw RuntimeError(errnum::PathFileAccess, "The name is a folder");
    target.close();

    if (facts.info.nNumberOfLinks == 1 && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Replacing renames over the file: another program's open must share deleting too.
        Handle probe(::CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid()) {
            const DWORD code = ::GetLastError();
            if (IsHeldOpen(code)) throw HeldOpen();
            throw Failure(code);
        }
        return std::make_unique<ReplacingOutputFile>(std::make_unique<TempFile>(folder, name), wide, path,
                                                     facts.identity(), std::move(notices));
    }
    // Other names of the file, or a link on the way: a rename would part them from the
    // new content, so the file is rewritten where it is. Its old content must be read to
    // be kept.
    Handle both(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!both.valid()) {
        const DWORD code = ::GetLastError();
        if (IsHeldOpen(code)) throw HeldOpen();
        if (code == ERROR_ACCESS_DENIED)
            throw RuntimeError(errnum::PermissionDenied,
                               "Permission denied: the file cannot be read, so it cannot be replaced safely");
        throw Failure(code);
    }
    return std::make_unique<RewritingOutputFile>(std::make_unique<TempFile>(folder, name), wide, path,
                                                 std::move(notices));
}

void DiscardUnfinishedReplacements() {
    Unfinished& u = unfinished();
    const SaveLock rewriting(u.rewriting);
    const SaveLock lock(u.files);
    TempFile::discardAllLocked();
}

void EndReplacements() {
    Unfinished& u = unfinished();
    const SaveLock rewriting(u.rewriting);
    const SaveLock lock(u.files);
    u.ended = true;
    TempFile::discardAllLocked();
}

}  // namespace tally
