#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

class QDBusServiceWatcher;

// One notification-area item as a StatusNotifier host shows it: an object on the session bus
// under a name of its own, announced to the watcher (org.kde.StatusNotifierWatcher) now and
// whenever a watcher takes that name later, so that a host that starts or restarts after the
// program still finds it. Qt decides once per process whether its own tray icons go over D-Bus,
// and never notices a host that comes later; this item does.
class QtStatusNotifierItem : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(QtStatusNotifierItem::Pixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QtStatusNotifierItem::ToolTipData ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)

 public:
  // ARGB32 in network byte order, as the protocol carries pictures.
  struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
  };
  using Pixmaps = QList<Pixmap>;
  struct ToolTipData {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString text;
  };
  using Activated = std::function<void(QSystemTrayIcon::ActivationReason)>;

  QtStatusNotifierItem(QDBusConnection bus, const QString& id, const QString& title,
                       Activated activated);
  ~QtStatusNotifierItem() override;

  void SetIcon(const QIcon& icon);
  void SetToolTip(const QString& text);
  // The name the item has on the bus; empty when it has none (no bus).
  QString Service() const { return service_; }
  static Pixmaps PixmapsOf(const QIcon& icon);

  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return id_; }
  QString Title() const { return title_; }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString IconName() const { return {}; }
  Pixmaps IconPixmap() const { return pixmaps_; }
  ToolTipData ToolTip() const { return {{}, {}, toolTip_, {}}; }
  bool ItemIsMenu() const { return false; }

 public slots:  // the item's methods on the bus
  void Activate(int x, int y);
  void SecondaryActivate(int x, int y);
  void ContextMenu(int x, int y);
  void Scroll(int delta, const QString& orientation);

 signals:
  void NewIcon();
  void NewToolTip();
  void NewTitle();
  void NewStatus(const QString& status);

 private:
  void Announce();

  QDBusConnection bus_;
  QString id_;
  QString title_;
  Activated activated_;
  QString service_;
  Pixmaps pixmaps_;
  qint64 iconKey_ = 0;
  QString toolTip_;
  QDBusServiceWatcher* watcher_ = nullptr;  // a child
};

Q_DECLARE_METATYPE(QtStatusNotifierItem::Pixmap)
Q_DECLARE_METATYPE(QtStatusNotifierItem::Pixmaps)
Q_DECLARE_METATYPE(QtStatusNotifierItem::ToolTipData)

QDBusArgument& operator<<(QDBusArgument& argument, const QtStatusNotifierItem::Pixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument,
                                QtStatusNotifierItem::Pixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const QtStatusNotifierItem::ToolTipData& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument,
                                QtStatusNotifierItem::ToolTipData& tip);
