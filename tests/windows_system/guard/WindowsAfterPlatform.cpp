// Must not compile: see windows/Win32.h.
#include "platform/NotifyIcon.h"
// <windows.h> second
#include "windows/Win32.h"
