/*
 * Answers a menu host's D-Bus calls out of constants, so no slot keeps state between calls. Calls
 * about one id hand an unknown one to UnknownId, which turns the reply into a D-Bus error; calls
 * about several ids collect the unknown ones or leave them out. The constructor registers the
 * structs with QtDBus, which can then carry them through the stream operators at the end.
 */
#include "qt/desktop/QtDBusMenu.h"

#include <QDBusError>
#include <QDBusMetaType>

namespace {

constexpr int kRoot = 0;
// The layout never changes.
constexpr uint kRevision = 1;

}  // namespace

QtDBusMenu::QtDBusMenu(QObject* parent) : QObject(parent) {
  RegisterTypes();
}

void QtDBusMenu::RegisterTypes() {
  // The static's initializer runs the registrations once per process, however many menus are made.
  static const bool registered = [] {
    qDBusRegisterMetaType<Layout>();
    qDBusRegisterMetaType<ItemProperties>();
    qDBusRegisterMetaType<ItemPropertiesList>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<Events>();
    qDBusRegisterMetaType<QList<int>>();
    return true;
  }();
  (void)registered;
}

// The root has nothing to show, not even a submenu of its entries (it has none): every property
// has the protocol's default.
QVariantMap QtDBusMenu::RootProperties(const QStringList&) {
  return {};
}

// Sets only the reply: the caller still runs on and must return something, which QtDBus then does
// not send. A direct C++ call has no message to answer, hence the check.
void QtDBusMenu::UnknownId(int id) {
  if (calledFromDBus())
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The menu has no entry %1").arg(id));
}

// The return value and `layout` are the reply's two results, in that order. The depth goes unused,
// as nothing lies below the root.
uint QtDBusMenu::GetLayout(int parentId, int, const QStringList& propertyNames, Layout& layout) {
  if (parentId != kRoot) {
    UnknownId(parentId);
    return 0;
  }
  layout = {kRoot, RootProperties(propertyNames), {}};
  return kRevision;
}

// An empty `ids` asks for all entries, here the root: {} and {0, 5} both give the root's record,
// {5} an empty list.
QtDBusMenu::ItemPropertiesList QtDBusMenu::GetGroupProperties(const QList<int>& ids,
                                                              const QStringList& propertyNames) {
  // Ids that do not exist are left out, as the protocol asks.
  if (!ids.contains(kRoot) && !ids.isEmpty()) return {};
  return {{kRoot, RootProperties(propertyNames)}};
}

QDBusVariant QtDBusMenu::GetProperty(int id, const QString& name) {
  const QVariantMap properties = RootProperties({name});
  if (id != kRoot || properties.isEmpty()) {
    UnknownId(id);
    return {};
  }
  return QDBusVariant(properties.value(name));
}

// Hosts tell the root when they open and close it; there is nothing to do.
void QtDBusMenu::Event(int id, const QString&, const QDBusVariant&, uint) {
  if (id != kRoot) UnknownId(id);
}

// Fails as a whole only when no id is known: {0, 7} returns {7}, while {7, 9} gets an error that
// names 7.
QList<int> QtDBusMenu::EventGroup(const Events& events) {
  QList<int> idErrors;
  for (const MenuEvent& event : events)
    if (event.id != kRoot) idErrors.push_back(event.id);
  if (!events.isEmpty() && idErrors.size() == events.size()) UnknownId(idErrors.front());
  return idErrors;
}

bool QtDBusMenu::AboutToShow(int id) {
  if (id != kRoot) UnknownId(id);
  // False tells the host that its copy of the layout is still current.
  return false;
}

QList<int> QtDBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
  idErrors.clear();
  for (int id : ids)
    if (id != kRoot) idErrors.push_back(id);
  return {};
}

QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::Layout& layout) {
  argument.beginStructure();
  argument << layout.id << layout.properties;
  // Naming the element type gives the array its signature even with no children to stream.
  argument.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const QVariant& child : layout.children) argument << QDBusVariant(child);
  argument.endArray();
  argument.endStructure();
  return argument;
}

// Reads the fields in the order that operator<< writes them; the two must change together.
const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::Layout& layout) {
  argument.beginStructure();
  argument >> layout.id >> layout.properties;
  layout.children.clear();
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    layout.children.push_back(child.variant());
  }
  argument.endArray();
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::ItemProperties& item) {
  argument.beginStructure();
  argument << item.id << item.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::ItemProperties& item) {
  argument.beginStructure();
  argument >> item.id >> item.properties;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const QtDBusMenu::MenuEvent& event) {
  argument.beginStructure();
  argument << event.id << event.eventId << event.data << event.timestamp;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, QtDBusMenu::MenuEvent& event) {
  argument.beginStructure();
  argument >> event.id >> event.eventId >> event.data >> event.timestamp;
  argument.endStructure();
  return argument;
}
