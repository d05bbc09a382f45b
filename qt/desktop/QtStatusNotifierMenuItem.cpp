/*
 * Builds the item through the base's protected constructor, whose last argument, true, has it
 * create and register the menu as well.
 */
#include "qt/desktop/QtStatusNotifierMenuItem.h"

QtStatusNotifierMenuItem::QtStatusNotifierMenuItem(QDBusConnection bus, const QString& id,
                                                   const QString& title, Activated activated,
                                                   Unlisted unlisted, int listedWithinMs)
    : QtStatusNotifierItem(std::move(bus), id, title, std::move(activated), std::move(unlisted),
                           listedWithinMs, true) {}
