/*
 * Carries out the shell's notification icon calls on desktops that have a StatusNotifier host or a
 * system tray. ShellNotifyIcon keeps one entry for each pair of window handle and icon id, and
 * Place shows it as a D-Bus item or as a Qt tray icon, depending on hostThere_ and menuNeeded_.
 * HostsMayHaveChanged refreshes those two flags and places the icons anew. Clicks come back
 * through Activated, which hands them to the sink as mouse messages, and a timer started by Add
 * reports once if there is nowhere to show an icon.
 */
#include "qt/forms/QtNotifyIcons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <cstring>

#include "qt/desktop/QtStatusNotifierItem.h"
#include "qt/desktop/QtStatusNotifierMenuItem.h"
#include "qt/desktop/QtTrayIcon.h"
#include "qt/desktop/QtTrayWatch.h"
#include "qt/forms/QtIconHandles.h"

namespace {

using namespace NotifyIcon;

constexpr int kBlankIconSize = 32;
// A watcher that does not answer within this is taken for none.
constexpr int kWatcherTimeoutMs = 2000;

// Qt refuses to show a tray icon without a picture; an unknown handle shows a blank one.
QIcon Picture(const QtIconHandles& icons, int32_t handle) {
  if (const QIcon* icon = icons.Find(handle)) return *icon;
  QPixmap blank(kBlankIconSize, kBlankIconSize);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

}  // namespace

QtNotifyIcons::QtNotifyIcons(const QtIconHandles& icons, MessageSink sink,
                             std::function<bool()> trayAvailable,
                             std::function<bool()> statusNotifierHost,
                             std::function<bool()> hostNeedsMenu)
    : icons_(icons),
      sink_(std::move(sink)),
      trayAvailable_(std::move(trayAvailable)),
      statusNotifierHost_(std::move(statusNotifierHost)),
      hostNeedsMenu_(std::move(hostNeedsMenu)),
      qtTrayUsable_(!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))),
      tell_([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); }),
      noAreaCheck_(std::make_unique<QTimer>()),
      watch_(std::make_unique<QtTrayWatch>([this] { TrayMayHaveChanged(); },
                                           [this] { HostsMayHaveChanged(); })) {
  // The menu question is put only where a host exists, so menuNeeded_ implies hostThere_;
  // HostsMayHaveChanged keeps the same rule.
  hostThere_ = statusNotifierHost_();
  menuNeeded_ = hostThere_ && hostNeedsMenu_();
  noAreaCheck_->setSingleShot(true);
  noAreaCheck_->setInterval(kNoAreaNoticeMs);
  QObject::connect(noAreaCheck_.get(), &QTimer::timeout, [this] { ReportNoArea(); });
}

// Replaces where notices go, standard error by default, and how long after an icon is added a
// missing area is reported.
void QtNotifyIcons::TellWith(Tell tell, int noAreaNoticeMs) {
  tell_ = std::move(tell);
  noAreaCheck_->setInterval(noAreaNoticeMs);
}

QtNotifyIcons::~QtNotifyIcons() = default;

// Gives 0 for null data, an unknown message, an add of a key that exists, and a modify or delete
// of one that does not. Otherwise the change is made and kept, even where Result then gives 0
// because no area can show it.
int32_t QtNotifyIcons::ShellNotifyIcon(uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
  if (!lpData) return 0;
  const Key key{lpData->hWnd, lpData->uID};
  auto found = trayIcons_.find(key);
  switch (dwMessage) {
    case NIM_ADD:
      return found == trayIcons_.end() ? Add(*lpData) : 0;
    case NIM_MODIFY:
      if (found == trayIcons_.end()) return 0;
      Apply(found->second, *lpData);
      return Result();
    case NIM_DELETE:
      if (found == trayIcons_.end()) return 0;
      if (found->second.tray) found->second.tray->hide();
      trayIcons_.erase(found);
      return Result();
    default:
      return 0;
  }
}

int32_t QtNotifyIcons::Add(const NOTIFYICONDATA& data) {
  const Key key{data.hWnd, data.uID};
  Icon& icon = trayIcons_[key];
  // Apply comes first: with neither tray nor item made yet it only records the data, from which
  // Place then builds what is shown.
  Apply(icon, data);
  Place(key, icon);
  // A session's panel may come a while after its programs.
  if (!noAreaReported_ && !noAreaCheck_->isActive()) noAreaCheck_->start();
  return Result();
}

// Takes over only the fields whose flag is set; the others keep their earlier values. Whichever of
// tray and item exists is updated along with the record, which Place needs when it has to build
// the other one.
void QtNotifyIcons::Apply(Icon& icon, const NOTIFYICONDATA& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  // A handle names the same picture all run long; setting it again would only make the tray
  // paint and send the same picture once more.
  if ((data.uFlags & NIF_ICON) && icon.picture != data.hIcon) {
    // picture is empty until the first NIF_ICON and an empty optional equals no handle, so even a
    // first handle of 0 gets here.
    icon.picture = data.hIcon;
    const QIcon picture = Picture(icons_, data.hIcon);
    if (icon.tray) icon.tray->setIcon(picture);
    if (icon.item) icon.item->SetIcon(picture);
  }
  if (data.uFlags & NIF_TIP) {
    std::memcpy(icon.tip, data.szTip, sizeof icon.tip);
    if (icon.tray) icon.tray->Tip(icon.tip);
    if (icon.item) icon.item->SetToolTip(QtTrayIcon::TipText(icon.tip, sizeof icon.tip));
  }
}

// Brings one icon into the shape the present host calls for. It can be repeated, since what
// already fits is left alone. Afterwards at most one of tray and item exists; a newly made one
// gets its picture and tip from the entry.
void QtNotifyIcons::Place(const Key& key, Icon& icon) {
  const QIcon picture = Picture(icons_, icon.picture.value_or(0));
  // Holds the key, not the icon: Activated looks it up at each click and does nothing once the
  // entry is gone.
  auto activated = [this, key](QSystemTrayIcon::ActivationReason reason) {
    Activated(key, reason);
  };
  if (hostThere_) {
    if (icon.tray) icon.tray->hide();
    icon.tray.reset();
    // An item is kept only while its kind still fits: one without a menu is replaced as soon as
    // menuNeeded_ turns true, and the other way round.
    if (icon.item && icon.item->HasMenu() == menuNeeded_) return;
    icon.item.reset();  // first: the new item takes the same object path
    icon.item = MakeItem(activated);
    icon.item->SetIcon(picture);
    icon.item->SetToolTip(QtTrayIcon::TipText(icon.tip, sizeof icon.tip));
    return;
  }
  icon.item.reset();
  // On Wayland qtTrayUsable_ is false, so without a host the entry has neither tray nor item and
  // waits for HostsMayHaveChanged.
  if (icon.tray || !qtTrayUsable_) return;
  icon.tray = std::make_unique<QtTrayIcon>();
  icon.tray->setIcon(picture);
  QObject::connect(icon.tray.get(), &QSystemTrayIcon::activated, activated);
  icon.tray->Tip(icon.tip, true);
  icon.tray->show();
}

// Once a run: a watcher that restarts is told of the icon again and may turn it down again.
void QtNotifyIcons::ReportUnlisted(const QString& why) {
  if (unlistedReported_) return;
  unlistedReported_ = true;
  tell_(QStringLiteral("wirewatch: no icon in the notification area: %1 (its host turned it down)")
            .arg(why));
}

// Once a run, and only while there is an icon to show: it shows as soon as a host comes.
void QtNotifyIcons::ReportNoArea() {
  // Leaving here does not set noAreaReported_, so the next Add can start the timer again.
  if (noAreaReported_ || trayIcons_.empty() || Result() == 1) return;
  noAreaReported_ = true;
  tell_(NoAreaLine());
}

QString QtNotifyIcons::NoAreaLine() {
  const QString none = QStringLiteral(
      "wirewatch: no icon: this desktop has no notification area (no StatusNotifier host, no "
      "system tray); ");
  const QString shows = QStringLiteral("; the icon shows as soon as one comes");
  // The variable is a list with colons: "ubuntu:GNOME" splits in two, and its second part matches
  // below.
  const QStringList desktops =
      qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
    return none +
           QStringLiteral(
               "on GNOME the AppIndicator extension gives it one: gnome-extensions enable "
               "ubuntu-appindicators@ubuntu.com (package gnome-shell-extension-appindicator)") +
           shows;
  return none + QStringLiteral("a panel with a StatusNotifier host or a system tray gives it one") +
         shows;
}

std::unique_ptr<QtStatusNotifierItem> QtNotifyIcons::MakeItem(
    const std::function<void(QSystemTrayIcon::ActivationReason)>& activated) {
  auto unlisted = [this](const QString& why) { ReportUnlisted(why); };
  const QString id = QCoreApplication::applicationName();
  const QString title = QGuiApplication::applicationDisplayName();
  if (menuNeeded_)
    return std::make_unique<QtStatusNotifierMenuItem>(QDBusConnection::sessionBus(), id, title,
                                                      activated, unlisted);
  return std::make_unique<QtStatusNotifierItem>(QDBusConnection::sessionBus(), id, title, activated,
                                                unlisted);
}

void QtNotifyIcons::HostsMayHaveChanged() {
  const bool there = statusNotifierHost_();
  const bool menu = there && hostNeedsMenu_();
  if (there == hostThere_ && menu == menuNeeded_) return;
  // Both flags must be set before the loop, because Place and MakeItem read them.
  hostThere_ = there;
  menuNeeded_ = menu;
  for (auto& [key, icon] : trayIcons_) Place(key, icon);
}

bool QtNotifyIcons::HostNeedsMenu() {
  return QtStatusNotifierItem::WatcherNeedsMenu(QDBusConnection::sessionBus());
}

void QtNotifyIcons::Activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
  auto found = trayIcons_.find(key);
  if (found == trayIcons_.end()) return;
  // A form understands the icon's messages only as mouse moves, the message in its x.
  if (found->second.callbackMessage != WM_MOUSEMOVE) return;
  // An entry shown as an item gets its clicks from a StatusNotifier host, for which Messages
  // translates a plain activation differently.
  const bool activationOnly = found->second.item != nullptr;
  for (uint32_t message : Messages(reason, activationOnly)) {
    // A right click is two messages: a form that deletes its icon on WM_RBUTTONDOWN is not sent
    // the WM_RBUTTONUP.
    sink_(key.first, message);
    if (trayIcons_.find(key) == trayIcons_.end()) return;  // deleted by the handler
  }
}

// Tells whether an icon can be seen now: 1 with a host or a tray, else 0. The lost bus is dealt
// with first, as hostThere_ would otherwise still vouch for a host that is out of reach. The
// tray's answer is cached until TrayMayHaveChanged drops it.
int32_t QtNotifyIcons::Result() {
  LeaveLostBus();
  if (hostThere_) return 1;
  if (!trayKnown_) trayKnown_ = trayAvailable_();
  return *trayKnown_ ? 1 : 0;
}

void QtNotifyIcons::TrayMayHaveChanged() {
  trayKnown_.reset();
  LeaveLostBus();
}

// Asks about the host again once the session bus is gone; when the answer is no, Place swaps the
// items for Qt tray icons where those can be used.
void QtNotifyIcons::LeaveLostBus() {
  if (hostThere_ && !QDBusConnection::sessionBus().isConnected()) HostsMayHaveChanged();
}

// May be called repeatedly, as End and the run time's destructor both do: a second call finds the
// map empty.
void QtNotifyIcons::RemoveAll() {
  for (auto& [key, icon] : trayIcons_)
    if (icon.tray) icon.tray->hide();
  trayIcons_.clear();
}

// Null for an unknown key and also for an entry that is shown as an item; FindItem is the
// counterpart.
QSystemTrayIcon* QtNotifyIcons::Find(int32_t hWnd, uint32_t uID) const {
  auto found = trayIcons_.find(Key{hWnd, uID});
  return found == trayIcons_.end() ? nullptr : found->second.tray.get();
}

QtStatusNotifierItem* QtNotifyIcons::FindItem(int32_t hWnd, uint32_t uID) const {
  auto found = trayIcons_.find(Key{hWnd, uID});
  return found == trayIcons_.end() ? nullptr : found->second.item.get();
}

// Lists the mouse messages for one activation, in the order they are sent. With activationOnlyHost
// a Trigger counts as the double click, so a single activation does what a double click does in a
// Qt tray. Any other reason gives an empty list, and the sink is not called.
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

// A plain property read: an interface object would first ask the watcher to describe itself.
bool QtNotifyIcons::StatusNotifierHostRegistered() {
  const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a bus or a watcher the answer is no at once, sparing the blocking call below, which
  // may wait up to two seconds.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
    return false;
  QDBusMessage get = QDBusMessage::createMethodCall(
      service, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  // Get wants the interface and then the property; the watcher's interface has the same name as
  // its service.
  get << service << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherTimeoutMs);
  // Get wraps the value in a variant, hence the two steps to reach the bool. An error or a timeout
  // is not a ReplyMessage and counts as no host.
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments()[0].value<QDBusVariant>().variant().toBool();
}
