#include "qt/QtTrayWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>

#ifdef WIREWATCH_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
}

QtTrayWatch::QtTrayWatch(std::function<void()> changed, std::function<void()> hostsChanged)
    : changed_(std::move(changed)), hostsChanged_(std::move(hostsChanged)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  busWatcher_ =
      new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(busWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &QtTrayWatch::HostsChanged);
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
    bus.connect(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                QString::fromLatin1(signal), this, SLOT(HostsChanged()));
}

QtTrayWatch::~QtTrayWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool QtTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef WIREWATCH_HAVE_XCB
  if (eventType != "xcb_generic_event_t") return false;
  // A tray announces itself with a client message, docks an icon by taking its window and goes
  // with its own window. Only a handful of such events reach a program that sits in the
  // notification area, so telling the tray's own from the others is not worth a look-up.
  switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE:
    case XCB_DESTROY_NOTIFY:
    case XCB_REPARENT_NOTIFY:
      Changed();
      break;
    default:
      break;
  }
#else
  (void)eventType;
  (void)message;
#endif
  return false;
}

void QtTrayWatch::Changed() {
  changed_();
}

void QtTrayWatch::HostsChanged() {
  changed_();
  hostsChanged_();
}
