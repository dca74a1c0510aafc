// Saving on Windows, first form: a temporary file beside the target, put in its place by
// MoveFileExW (replace, write-through). What a save stopped half-way leaves, hard-linked
// targets and the console's Ctrl+C come with the full Windows saving; until then a program
// ended in the middle of a save leaves its temporary file, never a half-written target.
#include "platform/FileReplacement.h"
#include "platform/RuntimeError.h"
#include "platform/SignalCleanup.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <windows.h>

namespace tally {
namespace {

class ReplacingFile : public OutputFile {
public:
    explicit ReplacingFile(std::wstring target) : target_(std::move(target)) {
        for (unsigned attempt = 0;; ++attempt) {
            temporary_ = target_ + L".tally-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                         std::to_wstring(attempt) + L".tmp";
            file_ = ::CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file_ != INVALID_HANDLE_VALUE) break;
            if (::GetLastError() != ERROR_FILE_EXISTS || attempt > 100) throw systemError(LastError());
        }
    }
    ~ReplacingFile() override {
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
            ::DeleteFileW(temporary_.c_str());
        }
    }
    void write(const char* data, std::size_t size) override {
        while (size > 0) {
            DWORD wrote = 0;
            const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            if (!::WriteFile(file_, data, ask, &wrote, nullptr)) throw systemError(LastError());
            data += wrote;
            size -= wrote;
        }
    }
    void commit() override {
        if (!::FlushFileBuffers(file_)) throw systemError(LastError());
        ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const int error = LastError();
            ::DeleteFileW(temporary_.c_str());
            throw systemError(error);
        }
    }

private:
    std::wstring target_, temporary_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<OutputFile> WindowsFileSystem::replaceFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) throw systemError(ENOENT);
    return std::make_unique<ReplacingFile>(LongPathForm(WideFromUtf8(path)));
}

void DiscardUnfinishedReplacements() {}
void EndReplacements() {}
void SetReplacementStageHook(void (*)(ReplacementStage)) {}
void RemoveTemporaryFilesOnSignals() {}

}  // namespace tally
