#pragma once

#include <QDBusObjectPath>

#include "qt/desktop/QtStatusNotifierItem.h"

// The item for a host that shows no item without a menu (GNOME Shell's AppIndicator extension):
// the same item, naming a menu that has no entries, which that host does not open.
class QtStatusNotifierMenuItem : public QtStatusNotifierItem {
  Q_OBJECT
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  QtStatusNotifierMenuItem(QDBusConnection bus, const QString& id, const QString& title,
                           Activated activated, Unlisted unlisted = {},
                           int listedWithinMs = kListedWithinMs);

  QDBusObjectPath Menu() const { return QDBusObjectPath(QString::fromLatin1(kMenuPath)); }
};
