#pragma once

// The one way to include <windows.h> in this project.
//
// <windows.h> defines as macros many names that platform/ declares as constants and types
// (ERROR_*, HKEY_*, REG_*, NIM_*, WM_*, HWND_TOPMOST, NOTIFYICONDATA, FindResource, ...). So the
// files that include this header are small islands: a .cpp in a folder of windows/ that includes
// this header and its own header, and no header of platform/ or of the core. Its own header
// declares plain functions or classes with fixed-width types only (int32_t handles, uint32_t
// codes, std::string text), and the adapters that implement platform/ (WindowsRegistry,
// WindowsOsServices, ...) include platform/ and forward to the islands. The headers of platform/
// that clash stop the build when they meet this header or <windows.h> in one file, whichever
// came first.
#if defined(WIREWATCH_CLASHES_WITH_WINDOWS_H)
#error "<windows.h> after a header of platform/ that clashes with it: see windows/Win32.h"
#endif
#define WIREWATCH_WIN32_H 1

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
