// Must not compile: see windows/Win32.h.
#include "windows/Win32.h"
// the clashing header second
#include "platform/Registry.h"
