/*
 * Loads the icons a layout names, in its order, and gives out their handles by an index that
 * starts at 1.
 */
#include "windows/forms/Win32ImageList.h"

#include "runtime/RuntimeError.h"
#include "windows/forms/Win32Icons.h"

namespace {

int32_t LoadIcon(const std::string& name) {
  const int32_t handle = Win32Icons::Load(name);
  if (!handle) Raise(ErrorNumber::ResourceNotFound);
  return handle;
}

}  // namespace

Win32ImageList::Win32ImageList(const ControlLayout& layout) {
  for (const std::string& name : layout.Images) handles_.push_back(LoadIcon(name));
}

int32_t Win32ImageList::Picture(int32_t index) const {
  // With three images, index 3 reads handles_[2], while 0 and 4 raise the error.
  if (index < 1 || index > Count()) Raise(ErrorNumber::ImageIndexOutOfBounds);
  return handles_[static_cast<size_t>(index - 1)];
}
