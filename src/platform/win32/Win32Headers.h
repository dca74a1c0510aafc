// <windows.h> and the common controls, without the macros that would rename our own
// MessageBox and Yield classes.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Windows 10: per-monitor DPI and the calls that go with it.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#undef MessageBox
#undef Yield
