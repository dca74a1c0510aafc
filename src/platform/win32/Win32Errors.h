// How Win32 error codes enter the program's error numbers. The numbers the core tells
// apart are errno values (a "no" about a name, a refusal); every other Win32 code is kept
// as itself, tagged, so that it stays "could not tell" and its message is the system's.
#pragma once

#include <string>

namespace tally {

/// Win32 codes are carried as kWin32Error | code: the bit Windows leaves to applications,
/// so no errno value and no system code is ever taken for one.
inline constexpr int kWin32Error = 0x20000000;

/// The program's error number for a Win32 error code: ENOENT (file or path not found, a
/// drive that is not there), ENOTDIR (not a folder), EINVAL (a name Windows cannot hold),
/// ENAMETOOLONG, EACCES (access denied); anything else, such as a network path that cannot
/// be reached or a sharing or lock violation, kWin32Error | code.
int ErrorFromWin32(unsigned long code);

/// ErrorFromWin32(GetLastError()).
int LastError();

/// The system's message for one of the program's error numbers: FormatMessageW for a
/// tagged Win32 code, the C library's for an errno value.
std::string ErrorText(int error);

}  // namespace tally
