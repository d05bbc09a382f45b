#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/NotifyIcon.h"

class QtIconHandles;
class QtTrayIcon;
class QtTrayWatch;

// Shell_NotifyIconA on QSystemTrayIcon: one tray icon per (hWnd, uID). The icon's clicks come
// back as the mouse messages a window would get: a double click is 515, and the activation
// that the tray reports for the first click of it is 513 and 514, so that it does not count as
// one; where the host reports only activations (a StatusNotifier host), an activation is 515.
// An icon stays registered while no notification area is there, so that Qt docks it when one
// appears, but the calls report failure (0) meanwhile. Whether one is there is asked again only
// when it may have changed. A modification that repeats the picture leaves it alone, so that an
// icon that stays the same costs nothing; a new tooltip is handed to Qt when it is about to show.
class QtNotifyIcons {
 public:
  // Hands the icon's mouse message to the window hWnd.
  using MessageSink = std::function<void(int32_t hWnd, uint32_t mouseMessage)>;

  QtNotifyIcons(const QtIconHandles& icons, MessageSink sink,
                std::function<bool()> trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
                std::function<bool()> activationOnlyHost = &StatusNotifierHostRegistered);
  ~QtNotifyIcons();

  int32_t ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData);
  void RemoveAll();
  // The tray icon of (hWnd, uID), or null.
  QSystemTrayIcon* Find(int32_t hWnd, uint32_t uID) const;

  // Forgets whether a notification area is there: the next call asks again.
  void TrayMayHaveChanged() { trayKnown_.reset(); }

  // Whether the session bus has a StatusNotifier host, in which case Qt shows its tray icons
  // through it.
  static bool StatusNotifierHostRegistered();
  // The mouse messages that a tray activation stands for.
  static std::vector<uint32_t> Messages(QSystemTrayIcon::ActivationReason reason,
                                        bool activationOnlyHost);

 private:
  using Key = std::pair<int32_t, uint32_t>;
  struct Icon {
    std::unique_ptr<QtTrayIcon> tray;
    std::optional<uint32_t> callbackMessage;
    std::optional<int32_t> picture;  // the handle on show
    bool activationOnly = false;
  };

  int32_t Add(const NOTIFYICONDATA& data);
  void Apply(Icon& icon, const NOTIFYICONDATA& data, bool adding);
  void Activated(const Key& key, QSystemTrayIcon::ActivationReason reason);
  int32_t Result();

  const QtIconHandles& icons_;
  MessageSink sink_;
  std::function<bool()> trayAvailable_;
  std::function<bool()> activationOnlyHost_;
  std::map<Key, Icon> trayIcons_;
  std::optional<bool> trayKnown_;
  std::unique_ptr<QtTrayWatch> watch_;
};
