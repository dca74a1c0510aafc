/*
 * Opens web pages and folders by passing the text unchanged to ShellExecuteW with the "open" verb;
 * both public methods share one helper, which turns a failure result into a RuntimeError naming
 * the target.
 */
#include "platform/win32/Win32Shell.h"

#include "platform/RuntimeError.h"
#include "platform/win32/Win32Headers.h"
#include "platform/win32/WideText.h"

#include <shellapi.h>

namespace tally {
namespace {

void Open(const std::string& target) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", WideFromUtf8(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values up to 32 are the shell's failures.
    if (result <= 32) throw RuntimeError(static_cast<int>(result), "The shell could not open it", target);
}

}  // namespace

void Win32Shell::openWebPage(const std::string& url) { Open(url); }
void Win32Shell::openFolder(const std::string& path) { Open(path); }

}  // namespace tally
