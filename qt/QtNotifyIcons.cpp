/*
 * Keeps a map of tray icons and carries out add, modify and delete requests on it. Adding and
 * modifying share Apply, which takes over just the fields flagged in the request. In the other
 * direction, an activation of a tray icon is looked up by key, translated by Messages and handed
 * to the sink. Result turns the remembered presence of a notification area into the return value.
 */
#include "qt/QtNotifyIcons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QPixmap>
#include <QToolTip>
#include <cstring>

#include "qt/QtIconHandles.h"
#include "qt/QtTrayIcon.h"
#include "qt/QtTrayWatch.h"

namespace {

using namespace NotifyIcon;

constexpr int kBlankIconSize = 32;

// Qt refuses to show a tray icon without a picture; an unknown handle shows a blank one.
QIcon Picture(const QtIconHandles& icons, int32_t handle) {
  if (const QIcon* icon = icons.Find(handle)) return *icon;
  QPixmap blank(kBlankIconSize, kBlankIconSize);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

}  // namespace

// watch_ is the last member, so it is built after trayKnown_, which its callback resets, and
// destroyed before it.
QtNotifyIcons::QtNotifyIcons(const QtIconHandles& icons, MessageSink sink,
                             std::function<bool()> trayAvailable,
                             std::function<bool()> activationOnlyHost)
    : icons_(icons),
      sink_(std::move(sink)),
      trayAvailable_(std::move(trayAvailable)),
      activationOnlyHost_(std::move(activationOnlyHost)),
      watch_(std::make_unique<QtTrayWatch>([this] { TrayMayHaveChanged(); })) {}

// Defined here because the unique_ptr members need the complete QtTrayIcon and QtTrayWatch to
// delete them.
QtNotifyIcons::~QtNotifyIcons() = default;

int32_t QtNotifyIcons::ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
  if (!lpData) return 0;
  const Key key{lpData->hWnd, lpData->uID};
  auto found = trayIcons_.find(key);
  switch (dwMessage) {
    case NIM_ADD:
      // Adding a key that is already present fails and leaves the existing icon as it is.
      return found == trayIcons_.end() ? Add(*lpData) : 0;
    case NIM_MODIFY:
      if (found == trayIcons_.end()) return 0;
      Apply(found->second, *lpData, false);
      return Result();
    case NIM_DELETE:
      if (found == trayIcons_.end()) return 0;
      found->second.tray->hide();
      trayIcons_.erase(found);
      return Result();
    default:
      return 0;
  }
}

int32_t QtNotifyIcons::Add(const NOTIFYICONDATA& data) {
  const Key key{data.hWnd, data.uID};
  Icon& icon = trayIcons_[key];
  icon.tray = std::make_unique<QtTrayIcon>();
  // Asked once per icon and kept, so a change of host later does not alter how this icon's clicks
  // are translated.
  icon.activationOnly = activationOnlyHost_();
  // Gives the tray icon a picture even if the request has no NIF_ICON. The picture field stays
  // empty, so the first handle that Apply gets is set, even handle 0.
  icon.tray->setIcon(Picture(icons_, 0));
  // Captures the key and not the map entry, so that Activated can find out whether the icon still
  // exists.
  QObject::connect(
      icon.tray.get(), &QSystemTrayIcon::activated,
      [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
  Apply(icon, data, true);
  icon.tray->show();
  return Result();
}

void QtNotifyIcons::Apply(Icon& icon, const NOTIFYICONDATA& data, bool adding) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  // A handle names the same picture all run long; setting it again would only make the tray
  // paint and send the same picture once more.
  if ((data.uFlags & NIF_ICON) && icon.picture != data.hIcon) {
    icon.tray->setIcon(Picture(icons_, data.hIcon));
    icon.picture = data.hIcon;
  }
  if (data.uFlags & NIF_TIP)
    icon.tray->Tip(data.szTip, adding || icon.activationOnly || QToolTip::isVisible());
}

void QtNotifyIcons::Activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
  auto found = trayIcons_.find(key);
  if (found == trayIcons_.end()) return;
  // A form understands the icon's messages only as mouse moves, the message in its x.
  if (found->second.callbackMessage != WM_MOUSEMOVE) return;
  // The handler may delete the icon and so invalidate found; the loop therefore uses just the key.
  // If the handler of WM_LBUTTONDOWN deletes the icon, WM_LBUTTONUP is not sent.
  for (uint32_t message : Messages(reason, found->second.activationOnly)) {
    sink_(key.first, message);
    if (trayIcons_.find(key) == trayIcons_.end()) return;  // deleted by the handler
  }
}

// A 0 from here does not undo the request: an icon added without a notification area stays in the
// map, and a later modify of it can return 1.
int32_t QtNotifyIcons::Result() {
  if (!trayKnown_) trayKnown_ = trayAvailable_();
  return *trayKnown_ ? 1 : 0;
}

void QtNotifyIcons::RemoveAll() {
  for (auto& [key, icon] : trayIcons_) icon.tray->hide();
  trayIcons_.clear();
}

QSystemTrayIcon* QtNotifyIcons::Find(int32_t hWnd, uint32_t uID) const {
  auto found = trayIcons_.find(Key{hWnd, uID});
  return found == trayIcons_.end() ? nullptr : found->second.tray.get();
}

std::vector<uint32_t> QtNotifyIcons::Messages(QSystemTrayIcon::ActivationReason reason,
                                              bool activationOnlyHost) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      if (activationOnlyHost) return {WM_LBUTTONDBLCLK};
      return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
      return {WM_LBUTTONDBLCLK};
    case QSystemTrayIcon::Context:
      return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
      return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default:
      return {};
  }
}

bool QtNotifyIcons::StatusNotifierHostRegistered() {
  const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The tests run in this order because the bus interface is null without a connection. A watcher
  // that runs with no host registered still gives false below.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
    return false;
  QDBusInterface watcher(service, QStringLiteral("/StatusNotifierWatcher"), service, bus);
  return watcher.property("IsStatusNotifierHostRegistered").toBool();
}
