#include "windows/forms/Win32NotifyIcons.h"

#include <cstring>

#include "windows/forms/Win32Icons.h"

using namespace NotifyIcon;

int32_t Win32NotifyIcons::ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
  if (!lpData) return ShellNotify::Send(dwMessage, lpData, native_);
  const Key key{lpData->hWnd, lpData->uID};
  auto found = icons_.find(key);
  switch (dwMessage) {
    case NIM_ADD: {
      const int32_t result = Send(dwMessage, *lpData);
      // Kept even when the shell refused it: a notification area that is missing now may
      // come later and announce itself.
      icons_[key] = Icon{*lpData, result};
      return result;
    }
    case NIM_MODIFY:
      if (found != icons_.end()) return Modify(found->second, *lpData);
      break;
    case NIM_DELETE:
      if (found != icons_.end()) icons_.erase(found);
      break;
    default:
      break;
  }
  return Send(dwMessage, *lpData);
}

// The shell draws the icon at its small size: it gets the picture made at that size.
int32_t Win32NotifyIcons::Send(uint32_t dwMessage, const NOTIFYICONDATA& data) const {
  NOTIFYICONDATA sent = data;
  if (sent.uFlags & NIF_ICON) sent.hIcon = Win32Icons::ForNotificationArea(sent.hIcon);
  return ShellNotify::Send(dwMessage, &sent, native_);
}

// Nothing changed, nothing sent: the answer is the one the shell gave last.
int32_t Win32NotifyIcons::Modify(Icon& icon, const NOTIFYICONDATA& change) {
  NOTIFYICONDATA sent = change;
  sent.uFlags &= ~Unchanged(icon.data, change);
  Merge(icon.data, change);
  if (sent.uFlags == 0) return icon.result;
  icon.result = Send(NIM_MODIFY, sent);
  return icon.result;
}

uint32_t Win32NotifyIcons::Unchanged(const NOTIFYICONDATA& kept, const NOTIFYICONDATA& change) {
  uint32_t same = 0;
  // A field counts as unchanged only if its flag was set before; otherwise the kept value was
  // never given to the shell, even if it happens to match.
  if ((kept.uFlags & NIF_MESSAGE) && kept.uCallbackMessage == change.uCallbackMessage)
    same |= NIF_MESSAGE;
  if ((kept.uFlags & NIF_ICON) && kept.hIcon == change.hIcon) same |= NIF_ICON;
  // The shell reads the tip up to its NUL.
  if ((kept.uFlags & NIF_TIP) && std::strncmp(kept.szTip, change.szTip, sizeof kept.szTip) == 0)
    same |= NIF_TIP;
  return same & change.uFlags;
}

void Win32NotifyIcons::Merge(NOTIFYICONDATA& kept, const NOTIFYICONDATA& change) {
  if (change.uFlags & NIF_MESSAGE) kept.uCallbackMessage = change.uCallbackMessage;
  if (change.uFlags & NIF_ICON) kept.hIcon = change.hIcon;
  if (change.uFlags & NIF_TIP) std::memcpy(kept.szTip, change.szTip, sizeof kept.szTip);
  kept.uFlags |= change.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

ShellNotifyIconFn Win32NotifyIcons::Function() {
  return [this](uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
    return ShellNotifyIcon(dwMessage, lpData);
  };
}

void Win32NotifyIcons::AddAgain() {
  for (auto& [key, icon] : icons_) icon.result = Send(NIM_ADD, icon.data);
}

void Win32NotifyIcons::RemoveAll() {
  for (const auto& [key, icon] : icons_) Send(NIM_DELETE, icon.data);
  icons_.clear();
}
