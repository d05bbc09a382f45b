#include "qt/desktop/QtStatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#include "qt/desktop/QtDBusMenu.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
constexpr QDBusConnection::RegisterOptions kExported = QDBusConnection::ExportAllSlots |
                                                       QDBusConnection::ExportAllSignals |
                                                       QDBusConnection::ExportAllProperties;
constexpr int kPictureSize = 32;

void RegisterTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<QtStatusNotifierItem::Pixmap>();
    qDBusRegisterMetaType<QtStatusNotifierItem::Pixmaps>();
    qDBusRegisterMetaType<QtStatusNotifierItem::ToolTipData>();
    return true;
  }();
  (void)registered;
}

}  // namespace

QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, const QString& id,
                                           const QString& title, Activated activated,
                                           Unlisted unlisted, int listedWithinMs)
    : QtStatusNotifierItem(std::move(bus), id, title, std::move(activated), std::move(unlisted),
                           listedWithinMs, false) {}

// The bus reads the object's properties only once the program's events run again, when the
// object is whole: a class that adds the menu's property is seen with it.
QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, const QString& id,
                                           const QString& title, Activated activated,
                                           Unlisted unlisted, int listedWithinMs, bool menu)
    : bus_(std::move(bus)),
      id_(id),
      title_(title),
      activated_(std::move(activated)),
      unlisted_(std::move(unlisted)),
      menu_(menu ? new QtDBusMenu(this) : nullptr),
      listedCheck_(new QTimer(this)),
      firstCheckMs_(listedWithinMs) {
  RegisterTypes();
  listedCheck_->setSingleShot(true);
  listedCheck_->setInterval(firstCheckMs_);
  connect(listedCheck_, &QTimer::timeout, this, [this] { CheckListed(); });
  if (!bus_.isConnected()) return;
  if (!bus_.registerObject(kItemPath, this, kExported)) return;
  if (menu_ && !bus_.registerObject(QString::fromLatin1(kMenuPath), menu_, kExported)) {
    bus_.unregisterObject(kItemPath);
    return;
  }
  service_ = bus_.baseService();
  watcher_ =
      new QDBusServiceWatcher(kWatcher, bus_, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
          [this] { AnnounceToNewWatcher(); });
  // From whoever sends it: a watcher's signals are matched by its name only once the bus has
  // told who owns it.
  bus_.connect(QString(), kWatcherPath, kWatcher, QStringLiteral("StatusNotifierItemUnregistered"),
               this, SLOT(ItemUnregistered(QString)));
  Announce();
}

QtStatusNotifierItem::~QtStatusNotifierItem() {
  if (service_.isEmpty()) return;
  // The watcher drops the item when its connection goes, or hears nothing of it if it stays.
  bus_.disconnect(QString(), kWatcherPath, kWatcher,
                  QStringLiteral("StatusNotifierItemUnregistered"), this,
                  SLOT(ItemUnregistered(QString)));
  if (menu_) bus_.unregisterObject(QString::fromLatin1(kMenuPath));
  bus_.unregisterObject(kItemPath);
}

// GNOME's extension is the shell's own: it serves the watcher from the shell's connection.
bool QtStatusNotifierItem::WatcherNeedsMenu(const QDBusConnection& bus) {
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  if (!names) return false;
  const QDBusReply<QString> watcher = names->serviceOwner(kWatcher);
  const QDBusReply<QString> shell = names->serviceOwner(QStringLiteral("org.gnome.Shell"));
  return watcher.isValid() && shell.isValid() && watcher.value() == shell.value();
}

// Without a watcher the call fails, unanswered by anyone: a watcher that comes later is told.
// A watcher has a while to list the item, even one that refused it: kded5 takes the watcher's
// name a moment before it answers there.
void QtStatusNotifierItem::Announce() {
  listedCheck_->stop();
  listedInARow_ = 0;
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << kItemPath;
  auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    listedCheck_->start();
  });
}

void QtStatusNotifierItem::AnnounceToNewWatcher() {
  missesInARow_ = 0;
  listedCheck_->setInterval(firstCheckMs_);
  Announce();
}

// A watcher that has gone by now cannot answer: the next one is told of the item and checked.
void QtStatusNotifierItem::CheckListed() {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  get << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
  auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *done;
    if (!reply.isError()) Listed(Lists(reply.value().variant().toStringList()));
  });
}

// GNOME's extension lists an item while it reads it, and drops it when that fails: an item is
// taken for shown once two checks in a row have found it listed.
void QtStatusNotifierItem::Listed(bool listed) {
  const int interval = listedCheck_->interval();
  if (listed) {
    missesInARow_ = 0;
    if (++listedInARow_ < 2) listedCheck_->start();
    return;
  }
  listedInARow_ = 0;
  if (++missesInARow_ == 2 && unlisted_)
    unlisted_(QStringLiteral("%1 has twice not listed the item of %2 %3 s after taking it")
                  .arg(kWatcher, service_)
                  .arg(interval / 1000.0));
  listedCheck_->setInterval(std::min(interval * 2, kLastCheckMs));
  Announce();
}

// The item is told again after the next interval: a host that drops it at once is not asked
// in a loop.
void QtStatusNotifierItem::ItemUnregistered(const QString& id) {
  if (!IsThisItem(id) || listedCheck_->isActive()) return;
  missesInARow_ = 0;
  listedInARow_ = 0;
  listedCheck_->start();
}

// Watchers list an item announced by its path by its connection's name, alone or followed by
// the path (kded5 and xfce4-panel join them with nothing, GNOME's extension with an @).
bool QtStatusNotifierItem::Lists(const QStringList& registered) const {
  return std::any_of(registered.begin(), registered.end(),
                     [this](const QString& entry) { return IsThisItem(entry); });
}

bool QtStatusNotifierItem::IsThisItem(const QString& entry) const {
  if (service_.isEmpty() || !entry.startsWith(service_)) return false;
  const QStringView rest = QStringView(entry).mid(service_.size());
  return rest.isEmpty() || rest == kItemPath || rest == QString(QLatin1Char('@') + kItemPath);
}

void QtStatusNotifierItem::SetIcon(const QIcon& icon) {
  if (icon.cacheKey() == iconKey_) return;
  iconKey_ = icon.cacheKey();
  pixmaps_ = PixmapsOf(icon);
  emit NewIcon();
}

void QtStatusNotifierItem::SetToolTip(const QString& text) {
  if (text == toolTip_) return;
  toolTip_ = text;
  emit NewToolTip();
}

QtStatusNotifierItem::Pixmaps QtStatusNotifierItem::PixmapsOf(const QIcon& icon) {
  QList<QSize> sizes = icon.availableSizes();
  // An icon that names no sizes, as a scalable one may, is drawn once at 32 by 32.
  if (sizes.isEmpty()) sizes = {QSize(kPictureSize, kPictureSize)};
  Pixmaps pixmaps;
  for (const QSize& size : sizes) {
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    Pixmap pixmap{image.width(), image.height(), {}};
    // Four bytes a pixel, 4096 for 32 by 32; the cast comes first so that the product is not
    // computed in int.
    pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // QRgb holds 0xAARRGGBB in host order, so opaque red, 0xffff0000, goes out as the bytes ff
      // ff 00 00 on any machine.
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian<quint32>(row[x]);
    }
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

void QtStatusNotifierItem::Activate(int, int) {
  activated_(QSystemTrayIcon::Trigger);
}

void QtStatusNotifierItem::SecondaryActivate(int, int) {
  activated_(QSystemTrayIcon::MiddleClick);
}

void QtStatusNotifierItem::ContextMenu(int, int) {
  activated_(QSystemTrayIcon::Context);
}

// Empty, yet present as a slot, so that a host's call is answered instead of failing as an unknown
// method.
void QtStatusNotifierItem::Scroll(int, const QString&) {}

// The order of the fields is the wire format, (iiay), and operator>> has to read them in the same
// order.
QDBusArgument& operator<<(QDBusArgument& argument, const QtStatusNotifierItem::Pixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.argb;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument,
                                QtStatusNotifierItem::Pixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.argb;
  argument.endStructure();
  return argument;
}

// Goes out as (sa(iiay)ss), with each picture written by the Pixmap operator above.
QDBusArgument& operator<<(QDBusArgument& argument, const QtStatusNotifierItem::ToolTipData& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument,
                                QtStatusNotifierItem::ToolTipData& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  argument.endStructure();
  return argument;
}
