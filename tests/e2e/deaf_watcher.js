// gjs deaf_watcher.js: a StatusNotifier watcher with a host that never shows an item: it takes
// every item that registers and lists none, as GNOME's AppIndicator extension did with items it
// turned down. Each registration is printed.
const { Gio, GLib } = imports.gi;

const kInterface = `<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>`;

const watcher = {
  RegisterStatusNotifierItem(service) {
    print(`registered ${service}`);
  },
  RegisterStatusNotifierHost() {},
  get RegisteredStatusNotifierItems() {
    return [];
  },
  get IsStatusNotifierHostRegistered() {
    return true;
  },
  get ProtocolVersion() {
    return 0;
  },
};

// The object is there before the name, so that no item is refused for coming early; held here,
// or the collector takes it off the bus.
const exported = Gio.DBusExportedObject.wrapJSObject(kInterface, watcher);
exported.export(Gio.DBus.session, '/StatusNotifierWatcher');
Gio.bus_own_name(Gio.BusType.SESSION, 'org.kde.StatusNotifierWatcher',
    Gio.BusNameOwnerFlags.NONE, null, null, () => imports.system.exit(1));
new GLib.MainLoop(null, false).run();
