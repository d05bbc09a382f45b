/*
 * Publishes a tray icon as an object on D-Bus and announces it to the watcher service. The
 * constructor takes a bus name, exports the object, watches for the watcher and then announces;
 * service_ is set only once name and object are both registered, and the destructor relies on
 * that. The setters store the new state before they signal it, so a host that reads the property
 * in response gets the new value. Calls from the host come in through the slots and leave as
 * activation reasons through the callback.
 */
#include "qt/QtStatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace {

// Serves as both the service name and the interface name of the watcher.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
constexpr int kPictureSize = 32;

void RegisterTypes() {
  // The static runs the registration once, at the first item. Qt D-Bus can't marshal the
  // properties of these types without it.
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
  // In process 4242 the first item gets org.kde.StatusNotifierItem-4242-w1 and the next one ends
  // in -w2.
  static int count = 0;
  return QStringLiteral("org.kde.StatusNotifierItem-%1-w%2")
      .arg(QCoreApplication::applicationPid())
      .arg(++count);
}

}  // namespace

QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, const QString& id,
                                           const QString& title, Activated activated)
    : bus_(std::move(bus)), id_(id), title_(title), activated_(std::move(activated)) {
  RegisterTypes();
  if (!bus_.isConnected()) return;
  const QString name = NextServiceName();
  if (!bus_.registerService(name)) return;
  // The path is the same for each item, so a second one on the same connection fails here while
  // the first is alive, and gives its name back.
  if (!bus_.registerObject(kItemPath, this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                               QDBusConnection::ExportAllProperties)) {
    bus_.unregisterService(name);
    return;
  }
  service_ = name;
  watcher_ =
      new QDBusServiceWatcher(kWatcher, bus_, QDBusServiceWatcher::WatchForRegistration, this);
  // Connected before the first announcement, so that a watcher starting in between is not missed.
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { Announce(); });
  Announce();
}

QtStatusNotifierItem::~QtStatusNotifierItem() {
  // An item that failed to register must not touch the path, which another item on this connection
  // may hold.
  if (service_.isEmpty()) return;
  // The watcher drops the item when its name goes.
  bus_.unregisterObject(kItemPath);
  bus_.unregisterService(service_);
}

// Without a watcher the call fails, unanswered by anyone: a watcher that comes later is told.
void QtStatusNotifierItem::Announce() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << service_;
  // Sent without waiting for a reply, so a slow or absent watcher does not block the caller.
  bus_.asyncCall(call);
}

void QtStatusNotifierItem::SetIcon(const QIcon& icon) {
  // Copies of an icon share its cache key, so setting the same one again is free. A null icon has
  // key 0, the initial iconKey_, and changes nothing on a new item.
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
  // An icon that lists no sizes, as a scalable one may, is rendered at 32 by 32.
  if (sizes.isEmpty()) sizes = {QSize(kPictureSize, kPictureSize)};
  Pixmaps pixmaps;
  for (const QSize& size : sizes) {
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    // The dimensions come from the image, since the pixmap may differ from the size asked for. A
    // 32 by 32 picture takes 4096 bytes.
    Pixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // A pixel 0xFF336699 becomes the bytes FF 33 66 99 on a machine of either byte order.
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian<quint32>(row[x]);
    }
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

// The slots ignore the position and report one reason each; none of them reports a double click.
// They call activated_ unchecked, so the constructor must be given a callable.
void QtStatusNotifierItem::Activate(int, int) {
  activated_(QSystemTrayIcon::Trigger);
}

void QtStatusNotifierItem::SecondaryActivate(int, int) {
  activated_(QSystemTrayIcon::MiddleClick);
}

void QtStatusNotifierItem::ContextMenu(int, int) {
  activated_(QSystemTrayIcon::Context);
}

// Does nothing, but as an exported slot it lets a host's call succeed.
void QtStatusNotifierItem::Scroll(int, const QString&) {}

// The order of the fields makes the D-Bus signature (iiay), which the host expects; the reading
// operator must keep the same order.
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

// Gives the signature (sa(iiay)ss); the pixmaps in the middle go through the operator above.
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
