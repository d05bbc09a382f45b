/*
 * Forwards each icon message to the shell first, then mirrors it in a map keyed by window handle
 * and icon number, whatever the shell answered. AddAgain replays the map as additions; RemoveAll
 * replays it as deletions and then empties it.
 */
#include "win32/Win32NotifyIcons.h"

#include <cstring>

using namespace NotifyIcon;

int32_t Win32NotifyIcons::ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
  const int32_t result = ShellNotify::Send(dwMessage, lpData, native_);
  if (!lpData) return result;
  const Key key{lpData->hWnd, lpData->uID};
  switch (dwMessage) {
    case NIM_ADD:
      // Kept even when the shell refused it: a notification area that is missing now may
      // come later and announce itself.
      icons_[key] = *lpData;
      break;
    case NIM_MODIFY:
      // A change to an icon that is not in the map still went to the shell, but it is not
      // remembered, as there is no full record to merge it into.
      if (auto found = icons_.find(key); found != icons_.end()) Merge(found->second, *lpData);
      break;
    case NIM_DELETE:
      icons_.erase(key);
      break;
    default:
      break;
  }
  return result;
}

void Win32NotifyIcons::Merge(NOTIFYICONDATA& kept, const NOTIFYICONDATA& change) {
  if (change.uFlags & NIF_MESSAGE) kept.uCallbackMessage = change.uCallbackMessage;
  if (change.uFlags & NIF_ICON) kept.hIcon = change.hIcon;
  if (change.uFlags & NIF_TIP) std::memcpy(kept.szTip, change.szTip, sizeof kept.szTip);
  // Flags add up: an icon added with NIF_ICON and later given a tip with NIF_TIP is added again
  // with both.
  kept.uFlags |= change.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

ShellNotifyIconFn Win32NotifyIcons::Function() {
  return [this](uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
    return ShellNotifyIcon(dwMessage, lpData);
  };
}

void Win32NotifyIcons::AddAgain() {
  for (const auto& [key, icon] : icons_) ShellNotify::Send(NIM_ADD, &icon, native_);
}

void Win32NotifyIcons::RemoveAll() {
  for (const auto& [key, icon] : icons_) ShellNotify::Send(NIM_DELETE, &icon, native_);
  icons_.clear();
}
