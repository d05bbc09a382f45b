/*
 * Puts an item on the session bus and checks that a watcher lists it. The constructor claims a
 * name, exports the item and its menu, and sends the first Announce; a watcher that registers
 * later triggers another. The answer starts a timer, whose end runs CheckListed: it reads the
 * watcher's list and then stops, announces a second time or reports through unlisted_. SetIcon and
 * SetToolTip store the new state before they emit their signal, so that a host which reads the
 * property in response gets the new value. Clicks arrive as bus calls and leave through
 * activated_.
 */
#include "qt/desktop/QtStatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QTimer>
#include <QtEndian>

#include "qt/desktop/QtDBusMenu.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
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

// Unique in the process; the prefix keeps clear of the names Qt gives its own items.
QString NextServiceName() {
  static int count = 0;
  return QStringLiteral("org.kde.StatusNotifierItem-%1-w%2")
      .arg(QCoreApplication::applicationPid())
      .arg(++count);
}

}  // namespace

QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, const QString& id,
                                           const QString& title, Activated activated,
                                           Unlisted unlisted, int listedWithinMs)
    : bus_(std::move(bus)),
      id_(id),
      title_(title),
      activated_(std::move(activated)),
      unlisted_(std::move(unlisted)),
      menu_(new QtDBusMenu(this)),
      listedCheck_(new QTimer(this)) {
  // Comes before registerObject: QtDBus can marshal the IconPixmap and ToolTip properties only
  // once their types are registered.
  RegisterTypes();
  listedCheck_->setSingleShot(true);
  listedCheck_->setInterval(listedWithinMs);
  connect(listedCheck_, &QTimer::timeout, this, [this] { CheckListed(); });
  if (!bus_.isConnected()) return;
  const QString name = NextServiceName();
  if (!bus_.registerService(name)) return;
  if (!bus_.registerObject(kItemPath, this, kExported)) {
    bus_.unregisterService(name);
    return;
  }
  if (!bus_.registerObject(kMenuPath, menu_, kExported)) {
    bus_.unregisterObject(kItemPath);
    bus_.unregisterService(name);
    return;
  }
  // Set only when the name and both objects are registered; a failure on the way undoes the steps
  // before it and leaves service_ empty, which tells the destructor to do nothing.
  service_ = name;
  // Watching starts before the first Announce, so that a watcher which takes its name in between
  // is still told.
  watcher_ =
      new QDBusServiceWatcher(kWatcher, bus_, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { Announce(); });
  Announce();
}

QtStatusNotifierItem::~QtStatusNotifierItem() {
  if (service_.isEmpty()) return;
  // The watcher drops the item when its name goes.
  bus_.unregisterObject(kMenuPath);
  bus_.unregisterObject(kItemPath);
  bus_.unregisterService(service_);
}

QDBusObjectPath QtStatusNotifierItem::Menu() const {
  return QDBusObjectPath(kMenuPath);
}

// Without a watcher the call fails, unanswered by anyone: a watcher that comes later is told.
// A watcher has a while to list the item, even one that refused it: kded5 takes the watcher's
// name a moment before it answers there.
void QtStatusNotifierItem::Announce(bool secondChance) {
  hadSecondChance_ = secondChance;
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << service_;
  auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    // An error starts the countdown too. When two answers come close together, start() resets the
    // timer, so the check follows the later one by the full interval.
    listedCheck_->start();
  });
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
    if (reply.isError() || Lists(reply.value().variant().toStringList())) return;
    // With the default 6000 ms, a first miss is announced again about 6 s after the first answer,
    // and a second miss is reported about 6 s after the second answer.
    if (!hadSecondChance_) return Announce(true);
    // The callback is optional, and calling an empty std::function would throw. Dividing by 1000.0
    // keeps fractions: 2500 ms reads 2.5 s.
    if (unlisted_)
      unlisted_(QStringLiteral("%1 has twice not listed %2 %3 s after taking it")
                    .arg(kWatcher, service_)
                    .arg(listedCheck_->interval() / 1000.0));
  });
}

// Watchers list an item by the name it registered with or by its connection's, each alone or
// followed by the item's path.
bool QtStatusNotifierItem::Lists(const QStringList& registered) const {
  // The slash keeps a longer name from matching: for :1.42 the entries :1.42 and
  // :1.42/StatusNotifierItem count, :1.421 does not.
  for (const QString& name : {service_, bus_.baseService()})
    for (const QString& entry : registered)
      if (entry == name || entry.startsWith(name + QLatin1Char('/'))) return true;
  return false;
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
