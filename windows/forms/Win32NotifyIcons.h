#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/NotifyIcon.h"
#include "windows/forms/ShellNotify.h"
#include "windows/forms/Win32ShellIcons.h"

// Shell_NotifyIconA for the program's icons. It remembers every icon added and not yet deleted,
// in its latest state, so that the icons can be added again when the notification area comes
// back (Explorer announces a new taskbar with the "TaskbarCreated" message) or comes late. A
// modification tells the shell only what changed: a handle names the same picture all run long,
// and sending it again makes the shell copy, and the notification area draw, the same picture
// once more on every tick that traffic flows. The shell is given each picture at the size it
// draws (Win32Icons::ForNotificationArea).
class Win32NotifyIcons : public Win32ShellIcons {
 public:
  explicit Win32NotifyIcons(ShellNotify::NativeFn native = nullptr) : native_(native) {}

  int32_t ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData);
  int32_t Notify(uint32_t dwMessage, const void* lpData) override {
    return ShellNotifyIcon(dwMessage, static_cast<const NOTIFYICONDATA*>(lpData));
  }
  // The platform function over this object; valid while it lives.
  ShellNotifyIconFn Function();
  // Adds every remembered icon again.
  void AddAgain() override;
  // Deletes every remembered icon.
  void RemoveAll() override;

 private:
  using Key = std::pair<int32_t, uint32_t>;  // hWnd, uID
  struct Icon {
    NOTIFYICONDATA data;
    int32_t result;  // the shell's answer to the latest call that reached it
  };
  int32_t Send(uint32_t dwMessage, const NOTIFYICONDATA& data) const;
  int32_t Modify(Icon& icon, const NOTIFYICONDATA& change);
  static uint32_t Unchanged(const NOTIFYICONDATA& kept, const NOTIFYICONDATA& change);
  static void Merge(NOTIFYICONDATA& kept, const NOTIFYICONDATA& change);

  ShellNotify::NativeFn native_;
  std::map<Key, Icon> icons_;
};
