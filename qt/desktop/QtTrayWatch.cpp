#include "qt/desktop/QtTrayWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QTimer>

#ifdef WIREWATCH_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kFirstFollowUpMs = 1000;
constexpr int kLastFollowUpMs = 8000;
}  // namespace

QtTrayWatch::QtTrayWatch(std::function<void()> changed, std::function<void()> hostsChanged)
    : changed_(std::move(changed)), hostsChanged_(std::move(hostsChanged)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  busWatcher_ =
      new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(busWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            HostsChanged();
            if (!owner.isEmpty()) FollowNewWatcher();
          });
  followUp_ = new QTimer(this);
  followUp_->setSingleShot(true);
  connect(followUp_, &QTimer::timeout, this, [this] {
    HostsChanged();
    if (followUp_->interval() < kLastFollowUpMs) followUp_->start(followUp_->interval() * 2);
  });
  // From whoever sends them: matched by the watcher's name, the signals of a watcher that has
  // just started are lost until the bus has told Qt who owns that name (kded5 announces
  // plasmashell's host that early). A stray sender costs one question to the watcher.
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
    bus.connect(QString(), QStringLiteral("/StatusNotifierWatcher"), kWatcher,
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

// kded5 answers slowly while it starts, and does not always tell of a host that registers
// meanwhile: a watcher that has just come is asked again a few times, 1, 2, 4 and 8 s later.
void QtTrayWatch::FollowNewWatcher() {
  followUp_->start(kFirstFollowUpMs);
}

void QtTrayWatch::Changed() {
  changed_();
}

void QtTrayWatch::HostsChanged() {
  changed_();
  hostsChanged_();
}
