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

class QTimer;
class QtIconHandles;
class QtStatusNotifierItem;
class QtTrayIcon;
class QtTrayWatch;

// Shell_NotifyIconA on the session's notification area: one icon per (hWnd, uID). Where a
// StatusNotifier host is registered on the session bus, the icon is an item of our own on the
// bus (Qt would not notice a host that comes after its first look); elsewhere it is Qt's tray
// icon, which docks into an X11 tray whenever one appears. An icon moves between the two as
// hosts come and go, keeping its picture and tooltip; the item names a menu only for a host that
// shows no item without one (GNOME Shell's), and is made again when the host changes. The icon's
// clicks come back as the mouse
// messages a window would get: a double click is 515, and the activation that an X11 tray
// reports for the first click of it is 513 and 514, so that it does not count as one; a
// StatusNotifier host reports only activations, and each is 515.
// An icon stays registered while no notification area is there, so that it shows when one
// appears, but the calls report failure (0) meanwhile. Whether one is there is asked again only
// when it may have changed. A modification that repeats the picture leaves it alone, so that an
// icon that stays the same costs nothing; a new tooltip is handed to an X11 tray when it is about
// to show. A host that turns the icon down is named on stderr, once a run; so is a desktop that
// still has neither a StatusNotifier host nor a tray a while after the first icon came, with
// what gives it one.
class QtNotifyIcons {
 public:
  // Hands the icon's mouse message to the window hWnd.
  using MessageSink = std::function<void(int32_t hWnd, uint32_t mouseMessage)>;

  QtNotifyIcons(const QtIconHandles& icons, MessageSink sink,
                std::function<bool()> trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
                std::function<bool()> statusNotifierHost = &StatusNotifierHostRegistered,
                std::function<bool()> hostNeedsMenu = &HostNeedsMenu);
  ~QtNotifyIcons();

  // Where the lines for the user go (stderr), and how long after the first icon a desktop with
  // no notification area is told of.
  using Tell = std::function<void(const QString& line)>;
  static constexpr int kNoAreaNoticeMs = 10000;
  void TellWith(Tell tell, int noAreaNoticeMs = kNoAreaNoticeMs);

  int32_t ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData);
  void RemoveAll();
  // Qt's tray icon of (hWnd, uID), or null.
  QSystemTrayIcon* Find(int32_t hWnd, uint32_t uID) const;
  // Our own StatusNotifier item of (hWnd, uID), or null.
  QtStatusNotifierItem* FindItem(int32_t hWnd, uint32_t uID) const;

  // Forgets whether a notification area is there: the next call asks again.
  void TrayMayHaveChanged();
  // A StatusNotifier host may have come or gone: each icon goes where it will show.
  void HostsMayHaveChanged();

  // Whether the session bus has a StatusNotifier host, in which case the icons are items of our
  // own on the bus.
  static bool StatusNotifierHostRegistered();
  // Whether that host shows no item without a menu (GNOME Shell's).
  static bool HostNeedsMenu();
  // The mouse messages that a tray activation stands for.
  static std::vector<uint32_t> Messages(QSystemTrayIcon::ActivationReason reason,
                                        bool activationOnlyHost);

 private:
  using Key = std::pair<int32_t, uint32_t>;
  struct Icon {
    std::unique_ptr<QtTrayIcon> tray;            // where no StatusNotifier host is
    std::unique_ptr<QtStatusNotifierItem> item;  // where one is
    std::optional<uint32_t> callbackMessage;
    std::optional<int32_t> picture;  // the handle on show
    char tip[sizeof(NOTIFYICONDATA::szTip)] = {};
  };

  int32_t Add(const NOTIFYICONDATA& data);
  void Apply(Icon& icon, const NOTIFYICONDATA& data);
  // Gives the icon the kind of presence that the session's notification area shows.
  void Place(const Key& key, Icon& icon);
  // An item of the kind the host needs.
  std::unique_ptr<QtStatusNotifierItem> MakeItem(
      const std::function<void(QSystemTrayIcon::ActivationReason)>& activated);
  void Activated(const Key& key, QSystemTrayIcon::ActivationReason reason);
  int32_t Result();
  // A session bus that went away takes the host's news with it: the icons go back to Qt's tray.
  void LeaveLostBus();
  // Tells the user, on stderr, why no icon shows.
  void ReportUnlisted(const QString& why);
  void ReportNoArea();
  // The line for a desktop without a notification area: on GNOME, the extension that gives it.
  static QString NoAreaLine();

  const QtIconHandles& icons_;
  MessageSink sink_;
  std::function<bool()> trayAvailable_;
  std::function<bool()> statusNotifierHost_;
  std::function<bool()> hostNeedsMenu_;
  bool hostThere_ = false;
  bool menuNeeded_ = false;   // by the host that is there
  bool qtTrayUsable_ = true;  // Qt's tray icons show nowhere on Wayland
  bool unlistedReported_ = false;
  bool noAreaReported_ = false;
  Tell tell_;
  std::unique_ptr<QTimer> noAreaCheck_;
  std::map<Key, Icon> trayIcons_;
  std::optional<bool> trayKnown_;
  std::unique_ptr<QtTrayWatch> watch_;
};
