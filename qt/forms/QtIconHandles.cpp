#include "qt/forms/QtIconHandles.h"

#include <atomic>

int32_t QtIconHandles::Add(const QIcon& icon) {
  // Handles start well above 0, which stands for "no picture".
  static std::atomic<int32_t> next{0x2001};
  const int32_t handle = next.fetch_add(1);
  icons_.emplace(handle, icon);
  return handle;
}

const QIcon* QtIconHandles::Find(int32_t handle) const {
  auto found = icons_.find(handle);
  return found == icons_.end() ? nullptr : &found->second;
}
