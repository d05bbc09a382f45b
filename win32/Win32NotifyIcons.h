#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/NotifyIcon.h"
#include "win32/ShellNotify.h"

// Shell_NotifyIconA for the program's icons. It remembers every icon added and not yet deleted,
// in its latest state, so that the icons can be added again when the notification area comes
// back (Explorer announces a new taskbar with the "TaskbarCreated" message) or comes late.
class Win32NotifyIcons {
 public:
  explicit Win32NotifyIcons(ShellNotify::NativeFn native = nullptr) : native_(native) {}

  int32_t ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData);
  // The platform function over this object; valid while it lives.
  ShellNotifyIconFn Function();
  // Adds every remembered icon again.
  void AddAgain();
  // Deletes every remembered icon.
  void RemoveAll();

 private:
  using Key = std::pair<int32_t, uint32_t>;  // hWnd, uID
  static void Merge(NOTIFYICONDATA& kept, const NOTIFYICONDATA& change);

  ShellNotify::NativeFn native_;
  std::map<Key, NOTIFYICONDATA> icons_;
};
