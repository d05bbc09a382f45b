#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QDBusServiceWatcher;
class QTimer;

// Calls back whenever a notification area may have come or gone, so that the answer to whether
// one is there can be kept between those moments: asking Qt costs round trips to the session bus
// on a desktop. An X11 tray comes and goes with window events; a StatusNotifier host on the
// session bus, where `hostsChanged` hears of it as well, and again a few times in the seconds
// after a watcher starts.
class QtTrayWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  QtTrayWatch(std::function<void()> changed, std::function<void()> hostsChanged);
  ~QtTrayWatch() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private slots:
  void Changed();
  void HostsChanged();

 private:
  std::function<void()> changed_;
  std::function<void()> hostsChanged_;
  void FollowNewWatcher();

  QDBusServiceWatcher* busWatcher_ = nullptr;  // a child
  QTimer* followUp_ = nullptr;                 // a child
};
