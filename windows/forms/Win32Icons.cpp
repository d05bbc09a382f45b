#include "windows/forms/Win32Icons.h"

#include <map>

#include "windows/Win32.h"
#include "windows/forms/Win32Handle.h"

namespace {

constexpr int kIconPixels = 32;

struct Picture {
  std::string name;
  int32_t small = 0;  // the same picture at the small icon's size, once made
};

// By handle: every icon that Load made.
std::map<int32_t, Picture>& Pictures() {
  static std::map<int32_t, Picture> pictures;
  return pictures;
}

}  // namespace

// Shared icons are the system's to free: each stays valid, with its handle, until the program
// ends.
int32_t Win32Icons::Load(const std::string& name) {
  const int32_t handle =
      HandleValue(LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, kIconPixels,
                             kIconPixels, LR_DEFAULTCOLOR | LR_SHARED));
  if (handle) Pictures().emplace(handle, Picture{name});
  return handle;
}

// Not shared: the system's cache of shared icons may hand back the size it loaded first. Made
// once, and kept, as the shared ones are, until the program ends.
int32_t Win32Icons::ForNotificationArea(int32_t handle) {
  auto found = Pictures().find(handle);
  if (found == Pictures().end()) return handle;
  Picture& picture = found->second;
  if (!picture.small)
    picture.small = HandleValue(LoadImageA(GetModuleHandleA(nullptr), picture.name.c_str(),
                                           IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                           GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  return picture.small ? picture.small : handle;
}
