#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

class QDBusServiceWatcher;
class QTimer;
class QtDBusMenu;

// One notification-area item as a StatusNotifier host shows it: an object on the session bus,
// announced to the watcher (org.kde.StatusNotifierWatcher) now and whenever a watcher takes that
// name later, so that a host that starts or restarts after the program still finds it. Qt decides
// once per process whether its own tray icons go over D-Bus, and never notices a host that comes
// later; this item does. It has every property that hosts read but a menu: a host opens the
// menu it finds on a right click, empty or not (gtk-sni-tray pops up an empty box), and without
// one it opens nothing. GNOME's extension shows no item without a menu: there the item is a
// QtStatusNotifierMenuItem, with a menu that has no entries, which that host does not open.
// The item is announced by its object's path and known by its connection alone: GNOME's
// AppIndicator extension watches an item's well-known name as well, and when that watch answers
// after the extension has read the item's properties, it forgets two of them and fails on
// reading them again, dropping the item (more often the busier the machine). A watcher that has
// not listed the item a moment after taking it, or that drops it later, is told again, later
// each time, for as long as it does not list it; one that leaves it out twice in a row is
// reported: its host turned the item down, and no icon shows.
class QtStatusNotifierItem : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconThemePath READ NoName)
  Q_PROPERTY(QString IconName READ NoName)
  Q_PROPERTY(QtStatusNotifierItem::Pixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ NoName)
  Q_PROPERTY(QtStatusNotifierItem::Pixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ NoName)
  Q_PROPERTY(QtStatusNotifierItem::Pixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ NoName)
  Q_PROPERTY(QString IconAccessibleDesc READ NoName)
  Q_PROPERTY(QString AttentionAccessibleDesc READ NoName)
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
  // Told why no icon shows, each time a watcher leaves the item out.
  using Unlisted = std::function<void(const QString& why)>;

  // How long a watcher has to list the item after taking it: a host that accepts an item lists
  // it at once, and GNOME's extension drops one that fails within 1 to 3 s. Each later check
  // waits twice as long, up to the last interval.
  static constexpr int kListedWithinMs = 2000;
  static constexpr int kLastCheckMs = 64000;
  // Where the menu answers on the item's connection, for an item that has one.
  static constexpr char kMenuPath[] = "/MenuBar";

  QtStatusNotifierItem(QDBusConnection bus, const QString& id, const QString& title,
                       Activated activated, Unlisted unlisted = {},
                       int listedWithinMs = kListedWithinMs);
  ~QtStatusNotifierItem() override;
  // Whether the session's StatusNotifier watcher is GNOME Shell's, whose host requires a menu.
  static bool WatcherNeedsMenu(const QDBusConnection& bus);

  void SetIcon(const QIcon& icon);
  void SetToolTip(const QString& text);
  // The name of the item's connection on the bus; empty when it is on none (no bus).
  QString Service() const { return service_; }
  static Pixmaps PixmapsOf(const QIcon& icon);

  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return id_; }
  QString Title() const { return title_; }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  // Names of pictures in an icon theme, which the pictures themselves stand in for, and
  // descriptions for screen readers, which then read the title.
  QString NoName() const { return {}; }
  Pixmaps IconPixmap() const { return pixmaps_; }
  Pixmaps NoPixmaps() const { return {}; }
  ToolTipData ToolTip() const { return {{}, {}, toolTip_, {}}; }
  bool ItemIsMenu() const { return false; }
  bool HasMenu() const { return menu_ != nullptr; }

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

 protected:
  // With `menu`, an empty menu object on the bus beside the item, for a class that names it.
  QtStatusNotifierItem(QDBusConnection bus, const QString& id, const QString& title,
                       Activated activated, Unlisted unlisted, int listedWithinMs, bool menu);

 private slots:
  // A watcher that drops an item tells whom it dropped.
  void ItemUnregistered(const QString& id);

 private:
  // Tells the watcher of the item and checks that it lists it.
  void Announce();
  // Tells a watcher that has just come: its count of misses starts again.
  void AnnounceToNewWatcher();
  // Asks whether the watcher lists the item; announces it again, later each time, if not.
  void CheckListed();
  void Listed(bool listed);
  bool Lists(const QStringList& registered) const;
  bool IsThisItem(const QString& entry) const;

  QDBusConnection bus_;
  QString id_;
  QString title_;
  Activated activated_;
  QString service_;
  Pixmaps pixmaps_;
  qint64 iconKey_ = 0;
  QString toolTip_;
  Unlisted unlisted_;
  QDBusServiceWatcher* watcher_ = nullptr;  // a child
  QtDBusMenu* menu_ = nullptr;              // a child, where the item has a menu
  QTimer* listedCheck_ = nullptr;           // a child
  int firstCheckMs_ = kListedWithinMs;
  // Checks in a row that found the item listed, and that did not.
  int listedInARow_ = 0;
  int missesInARow_ = 0;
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
