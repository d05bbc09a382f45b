#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A menu in the com.canonical.dbusmenu protocol that has its root and no entries. Some
// StatusNotifier hosts (GNOME Shell's AppIndicator extension) show an item only once it names a
// menu object that answers; this one answers every host's questions about it, so that the item
// shows, and a host that opens it finds nothing to show. The root has id 0; any other id is an
// error, as it would be in a menu whose entries were removed.
class QtDBusMenu : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // One entry and the entries below it, (ia{sv}av) on the bus.
  struct Layout {
    int id = 0;
    QVariantMap properties;
    QVariantList children;
  };
  struct ItemProperties {
    int id = 0;
    QVariantMap properties;
  };
  using ItemPropertiesList = QList<ItemProperties>;
  struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
  };
  using Events = QList<MenuEvent>;

  explicit QtDBusMenu(QObject* parent = nullptr);

  uint Version() const { return 3; }
  QString TextDirection() const { return QStringLiteral("ltr"); }
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

  static void RegisterTypes();

 public slots:  // the menu's methods on the bus
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 QtDBusMenu::Layout& layout);
  QtDBusMenu::ItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                    const QStringList& propertyNames);
  QDBusVariant GetProperty(int id, const QString& name);
  void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
  QList<int> EventGroup(const QtDBusMenu::Events& events);
  bool AboutToShow(int id);
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

 private:
  static QVariantMap RootProperties(const QStringList& names);
  // Answers the call with the protocol's error for an entry that does not exist.
  void UnknownId(int id);
};

Q_DECLARE_METATYPE(QtDBusMenu::Layout)
Q_DECLARE_METATYPE(QtDBusMenu::ItemProperties)
Q_DECLARE_METATYPE(QtDBusMenu::ItemPropertiesList)
Q_DECLARE_METATYPE(QtDBusMenu::MenuEvent)
Q_DECLARE_METATYPE(QtDBusMenu::Events)

QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::Layout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::Layout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::ItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::ItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::MenuEvent& event);
