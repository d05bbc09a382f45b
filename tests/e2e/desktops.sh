# shellcheck shell=bash
# Sourced by the end-to-end cases of hosts.sh: the notification-area hosts and desktops they
# bring up beside the program, on scripts/desktop.sh's X server or on a compositor of their
# own: a private session bus, xfce4-panel, sway with waybar, GNOME Shell, KDE Plasma. Every
# process goes to desktop_pids, so that desktop_stop ends it.
# shellcheck source=../../scripts/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/desktop.sh"

# desktop_bus DIR [RUNNER...]: a private session bus on the socket DIR/bus, open to every user
# (the hosts and the program may run as different users), starting the session's services on
# demand (xfconfd for xfce4-panel), exported as DBUS_SESSION_BUS_ADDRESS.
# RUNNER runs the daemon (for instance as another user).
desktop_bus() {
  local dir=$1
  shift
  cat >"$dir/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  "$@" dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >/dev/null 2>&1 &
  desktop_started $!
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  wait_until 5 test -S "$dir/bus" || { echo "dbus-daemon did not start" >&2; return 1; }
}

# desktop_sni_watcher_up: whether the bus has a StatusNotifier watcher with a host.
desktop_sni_watcher_up() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered 2>/dev/null | grep -q true
}

# desktop_xfce4_panel DIR: xfce4-panel on DISPLAY with only its notification area (a
# StatusNotifier watcher and host, and an XEmbed tray), at the bottom; its settings in DIR.
desktop_xfce4_panel() {
  local dir=$1 channel=$1/config/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$channel"
  # With settings in place the panel asks nothing on its first start.
  cat >"$channel/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
  # The settings daemon, which the bus starts on demand, must read them too.
  local config=$dir/config cache=$dir/cache data=$dir/data
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'XDG_CONFIG_HOME': '$config', 'XDG_CACHE_HOME': '$cache', 'XDG_DATA_HOME': '$data'}" \
    >/dev/null || return 1
  XDG_CONFIG_HOME=$config XDG_CACHE_HOME=$cache XDG_DATA_HOME=$data \
    xfce4-panel --disable-wm-check >"$dir/panel.log" 2>&1 &
  desktop_started $!
  wait_until 10 desktop_sni_watcher_up ||
    { echo "xfce4-panel did not start: $(tail -n 3 "$dir/panel.log")" >&2; return 1; }
}

# desktop_gtk_sni_tray DIR: gtk-sni-tray's standalone host, a 30 px bar at the bottom of DISPLAY
# with the icons at its right end, and the StatusNotifier watcher of its own; its log in DIR.
desktop_gtk_sni_tray() {
  gtk-sni-tray-standalone --bottom --end --watcher -s 30 >"$1/gtk-sni-tray.log" 2>&1 &
  desktop_started $!
  wait_until 10 desktop_sni_watcher_up ||
    { echo "gtk-sni-tray did not start: $(tail -n 3 "$1/gtk-sni-tray.log")" >&2; return 1; }
}

# desktop_sway DIR [RUNNER...]: sway on its headless backend, one 1024x768 output, with XWayland
# unless desktop_sway_xwayland is "disable"; its runtime directory is DIR/run, which belongs to
# whoever RUNNER runs it as (sway refuses to run as root). Exports WAYLAND_DISPLAY, SWAYSOCK and
# XDG_RUNTIME_DIR.
desktop_sway() {
  local dir=$1
  shift
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  printf 'output HEADLESS-1 resolution 1024x768 position 0 0\nxwayland %s\n' "${desktop_sway_xwayland:-enable}" \
    >"$dir/sway.conf"
  "$@" env XDG_RUNTIME_DIR="$dir/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
  desktop_started $!
  export XDG_RUNTIME_DIR=$dir/run
  wait_until 10 compgen -G "$dir/run/sway-ipc.*.sock" >/dev/null 2>&1 ||
    { echo "sway did not start: $(tail -n 3 "$dir/sway.log")" >&2; return 1; }
  SWAYSOCK=$(compgen -G "$dir/run/sway-ipc.*.sock")
  export SWAYSOCK WAYLAND_DISPLAY=$(cd "$dir/run" && compgen -G 'wayland-*' | grep -v lock | head -n 1)
}

# desktop_x11_of PID: the X display that the compositor PID holds for its XWayland (sway and
# KWin start it when a client first connects).
desktop_x11_of() {
  local compositor=$1 lock
  for lock in /tmp/.X*-lock; do
    [ "$(tr -cd '0-9' <"$lock" 2>/dev/null)" = "$compositor" ] || continue
    lock=${lock#/tmp/.X}
    echo ":${lock%-lock}"
    return 0
  done
  return 1
}

# desktop_waybar DIR [RUNNER...]: waybar at the bottom of sway's output with only its tray.
desktop_waybar() {
  local dir=$1
  shift
  echo '{"layer": "top", "position": "bottom", "height": 30, "modules-right": ["tray"],
    "tray": {"icon-size": 24}}' >"$dir/waybar.json"
  "$@" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" waybar -c "$dir/waybar.json" \
    >"$dir/waybar.log" 2>&1 &
  desktop_started $!
  wait_until 10 desktop_sni_watcher_up ||
    { echo "waybar did not start: $(tail -n 3 "$dir/waybar.log")" >&2; return 1; }
}

# --- GNOME Shell --------------------------------------------------------------------------------
desktop_gnome_unsafe=unsafe@wirewatch.test

# desktop_gnome_eval SCRIPT: what the shell's JavaScript SCRIPT gives (JSON), through Eval; fails
# when the shell does not answer or the script throws.
desktop_gnome_eval() {
  local out
  out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  [[ $out == "(true, '"* ]] || return 1
  out=${out#"(true, '"}
  echo "${out%"')"}"
}

# desktop_gnome DIR x11|wayland: GNOME Shell 43 with a home, settings and two private buses of
# its own below DIR (without a system bus the shell dies at start-up). On x11 it is the window
# manager and compositor of DISPLAY; on wayland it runs headless on a 1024x768 virtual monitor,
# and DISPLAY, XAUTHORITY and WAYLAND_DISPLAY name its Xwayland and itself. A system-wide
# extension of the session's own lets Eval and screenshots answer (43 has no --unsafe-mode):
# being no user's extension, it never makes the shell look for extension updates on the
# network, the one place it would go. (In a network namespace of its own the shell would take
# an X display whose abstract socket another server holds outside it.)
desktop_gnome() {
  local dir=$1 mode=$2 ext
  ext=$dir/sys/gnome-shell/extensions/$desktop_gnome_unsafe
  mkdir -p "$dir/system" "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$ext"
  # Before the buses: the services they start (dconf's, for the settings) keep to DIR too.
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
    XDG_CACHE_HOME=$dir/cache XDG_DATA_DIRS=$dir/sys:/usr/local/share:/usr/share \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=$mode
  desktop_bus "$dir/system" || return 1
  export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
  desktop_bus "$dir" || return 1
  printf '{"uuid": "%s", "name": "unsafe", "description": "%s", "shell-version": ["43"]}\n' \
    "$desktop_gnome_unsafe" "Eval for tests" >"$ext/metadata.json"
  printf '%s\n' 'function init() {}' \
    'function enable() { global.context.unsafe_mode = true; }' \
    'function disable() { global.context.unsafe_mode = false; }' >"$ext/extension.js"
  gsettings set org.gnome.shell enabled-extensions "['$desktop_gnome_unsafe']" || return 1
  # Neither the welcome dialog nor the banner that warns of a session as root covers the screen.
  gsettings set org.gnome.shell welcome-dialog-last-shown-version "'999'" 2>/dev/null
  gsettings set org.gnome.desktop.notifications show-banners false 2>/dev/null
  desktop_gnome_shell "$dir" "$mode"
}

desktop_gnome_started() {
  [ "$(desktop_gnome_eval 'Main.layoutManager._startingUp')" = false ]
}
desktop_gnome_overview_closed() {
  [ "$(desktop_gnome_eval 'Main.overview.hide(); Main.overview.visible')" = false ]
}

# desktop_gnome_shell DIR x11|wayland: starts the shell of desktop_gnome (again). On wayland it
# has one virtual monitor of each size in the array desktop_gnome_monitors (one 1024x768 where
# it is unset), side by side from the left.
desktop_gnome_shell() {
  local dir=$1 mode=$2 log monitor monitors=()
  log=$dir/shell.$SECONDS.log
  for monitor in "${desktop_gnome_monitors[@]:-1024x768}"; do
    monitors+=(--virtual-monitor "$monitor")
  done
  if [ "$mode" = x11 ]; then
    gnome-shell --x11 --replace >"$log" 2>&1 &
  else
    gnome-shell --headless "${monitors[@]}" --wayland \
      --wayland-display wirewatch-gnome >"$log" 2>&1 &
  fi
  desktop_started $!
  desktop_gnome_log=$log
  wait_until 30 desktop_gnome_started ||
    { echo "gnome-shell did not start: $(tail -n 3 "$log")" >&2; return 1; }
  # The shell opens its overview at start, which would take the clicks meant for windows.
  wait_until 10 desktop_gnome_overview_closed ||
    { echo "gnome-shell keeps its overview open" >&2; return 1; }
  [ "$mode" = x11 ] && return 0
  local display
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$display" ] || { echo "gnome-shell started no Xwayland" >&2; return 1; }
  export DISPLAY=$display WAYLAND_DISPLAY=wirewatch-gnome
  XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
  export XAUTHORITY
}

# desktop_gnome_icons: how many icons of the AppIndicator extension the top bar shows
# (StatusNotifier items and XEmbed icons alike), as the shell sees its panel.
desktop_gnome_icons() {
  desktop_gnome_eval 'Main.panel._rightBox.get_children().filter(c => c.get_children().some(
    a => a.constructor.name.startsWith("AppIndicatorsIndicator"))).length'
}

# desktop_gnome_icon_at: "X Y", the middle of the extension's first icon in the top bar.
desktop_gnome_icon_at() {
  desktop_gnome_eval '(() => { const box = Main.panel._rightBox.get_children().find(c =>
    c.get_children().some(a => a.constructor.name.startsWith("AppIndicatorsIndicator")));
    const [x, y] = box.get_transformed_position(); const [w, h] = box.get_size();
    return `${Math.round(x + w / 2)} ${Math.round(y + h / 2)}`; })()' | tr -d '"'
}

# desktop_gnome_click X Y [BUTTON [COUNT]]: COUNT clicks (1) of BUTTON (1, the primary) at X,Y
# of the screen, from a pointer of the shell's own: a headless shell has no other, and the
# clicks take the path a user's would through the compositor.
desktop_gnome_click() {
  desktop_gnome_eval "(() => { const { Clutter, GLib } = imports.gi;
    if (!global.wirewatchPointer) global.wirewatchPointer = Clutter.get_default_backend()
      .get_default_seat().create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    const p = global.wirewatchPointer;
    p.notify_absolute_motion(GLib.get_monotonic_time(), $1, $2);
    for (let i = 0; i < ${4:-1}; i++) {
      p.notify_button(GLib.get_monotonic_time(), ${3:-1}, Clutter.ButtonState.PRESSED);
      p.notify_button(GLib.get_monotonic_time(), ${3:-1}, Clutter.ButtonState.RELEASED);
    }
    return true; })()" >/dev/null
}

# desktop_gnome_frame TITLE: "X Y W H" of the frame the shell gives the window TITLE.
desktop_gnome_frame() {
  desktop_gnome_eval "(() => { const a = global.get_window_actors().find(
    a => a.meta_window.get_title() === '$1'); const r = a.meta_window.get_frame_rect();
    return \`\${r.x} \${r.y} \${r.width} \${r.height}\`; })()" | tr -d '"'
}

# desktop_gnome_screenshot FILE: the whole screen, as the shell draws it.
desktop_gnome_screenshot() {
  gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}

# --- KDE Plasma ---------------------------------------------------------------------------------
# desktop_kde DIR [KWIN-OPTIONS...]: KWin on Wayland (1024x768 virtual outputs, one unless the
# options ask for more, with Xwayland) and the activity manager that plasmashell needs, with a
# home, settings and two private buses below DIR; exports WAYLAND_DISPLAY and DISPLAY (its
# Xwayland). The watcher and the shell come apart, from desktop_kde_watcher and
# desktop_kde_shell.
desktop_kde() {
  local dir=$1
  shift
  mkdir -p "$dir/system" "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/bin"
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
    XDG_CACHE_HOME=$dir/cache XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland \
    KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  desktop_bus "$dir/system" || return 1
  export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
  desktop_bus "$dir" || return 1
  # The installed binary carries a file capability that a container may not grant; a plain
  # copy under the same name (KWin finds its platform plugin by it) needs none.
  cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland" || return 1
  "$dir/bin/kwin_wayland" --virtual --width 1024 --height 768 "$@" --xwayland \
    --socket wirewatch-kde >"$dir/kwin.log" 2>&1 &
  desktop_started $!
  local kwin=$! display
  wait_until 20 test -S "$XDG_RUNTIME_DIR/wirewatch-kde" &&
    wait_until 20 desktop_x11_of "$kwin" >/dev/null ||
    { echo "kwin_wayland did not start: $(tail -n 3 "$dir/kwin.log")" >&2; return 1; }
  display=$(desktop_x11_of "$kwin")
  export WAYLAND_DISPLAY=wirewatch-kde DISPLAY=$display
  local name vars=""
  for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR \
    XDG_CURRENT_DESKTOP XDG_SESSION_TYPE KDE_FULL_SESSION KDE_SESSION_VERSION WAYLAND_DISPLAY \
    DISPLAY DBUS_SYSTEM_BUS_ADDRESS; do
    vars+="${vars:+, }'$name': '${!name}'"
  done
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment "{$vars}" >/dev/null || return 1
  QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd \
    >"$dir/activities.log" 2>&1 &
  desktop_started $!
  wait_until 10 desktop_bus_has org.kde.ActivityManager ||
    { echo "kactivitymanagerd did not start: $(tail -n 3 "$dir/activities.log")" >&2; return 1; }
}

desktop_bus_has() {  # desktop_bus_has NAME: whether NAME has an owner on the session bus
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# desktop_kde_watcher DIR: kded5, whose module is the session's StatusNotifier watcher.
# Its log is named in desktop_kde_log.
desktop_kde_watcher() {
  desktop_kde_log=$1/kded.$SECONDS.log
  QT_QPA_PLATFORM=wayland kded5 >"$desktop_kde_log" 2>&1 &
  desktop_started $!
  wait_until 20 desktop_bus_has org.kde.StatusNotifierWatcher ||
    { echo "kded5 did not start: $(tail -n 3 "$desktop_kde_log")" >&2; return 1; }
}

# desktop_kde_shell DIR: plasmashell, whose panel at the bottom holds the system tray, the host.
# Its log is named in desktop_kde_log.
desktop_kde_shell() {
  desktop_kde_log=$1/plasma.$SECONDS.log
  QT_QPA_PLATFORM=wayland plasmashell --no-respawn >"$desktop_kde_log" 2>&1 &
  desktop_started $!
  wait_until 30 desktop_sni_watcher_up ||
    { echo "plasmashell did not start: $(tail -n 3 "$desktop_kde_log")" >&2; return 1; }
}

# desktop_kde_screenshot FILE: the whole screen, as KWin draws it.
desktop_kde_screenshot() {
  QT_QPA_PLATFORM=wayland spectacle --background --fullscreen --nonotify --output "$1" \
    >/dev/null 2>&1
}
