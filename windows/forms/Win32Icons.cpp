#include "windows/forms/Win32Icons.h"

#include "windows/Win32.h"
#include "windows/forms/Win32Handle.h"

namespace {

constexpr int kIconPixels = 32;

}  // namespace

// Shared icons are the system's to free: each stays valid, with its handle, until the program
// ends.
int32_t Win32Icons::Load(const std::string& name) {
  return HandleValue(LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, kIconPixels,
                                kIconPixels, LR_DEFAULTCOLOR | LR_SHARED));
}
