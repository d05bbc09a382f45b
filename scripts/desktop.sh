# shellcheck shell=bash
# Sourced: private desktops for tests and for the run command on a machine without a display.
# desktop_start picks a free display, starts Xvfb and trayer, exports DISPLAY and stops both (by
# PID) when the calling shell exits. The other functions start one part each, for tests that
# bring their own notification-area hosts: every process they start goes to desktop_pids (and
# the last one to desktop_last), so that desktop_stop ends it.
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

desktop_pids=()
desktop_last=""

desktop_stop() {
  stop_processes "${desktop_pids[@]}"
  desktop_pids=()
}

desktop_started() {  # desktop_started PID: notes a process of the desktop
  desktop_pids+=("$1")
  desktop_last=$1
}

# desktop_x11 [SIZE]: Xvfb on a free display, exported as DISPLAY. Xvfb is given the number, so
# that it takes the display's lock file: with -displayfd it takes none, and an XWayland (mutter's
# or sway's) would take the same number and, from another network namespace, the path of its
# socket. Of servers started at the same moment for one number, one gets the lock; the others
# try the next. The numbers start at 100, above the low ones that such servers take.
desktop_x11() {
  local size=${1:-1024x768x24} n pid
  for ((n = 100; n < 1000; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "$size" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    if desktop_x11_serves "$pid" "$n"; then
      desktop_started "$pid"
      export DISPLAY=:$n
      return 0
    fi
    stop_processes "$pid"
  done
  echo "Xvfb did not start" >&2
  return 1
}

# desktop_x11_serves PID N: true once the server PID answers on display N and holds its lock;
# false when it ends first (another server has the number) or has not answered within 10 s.
desktop_x11_serves() {
  local deadline=$((SECONDS + 10))
  until xdpyinfo -display ":$2" >/dev/null 2>&1; do
    ! exited "$1" && [ $SECONDS -le $deadline ] || return 1
    sleep 0.1
  done
  [ "$(tr -cd 0-9 <"/tmp/.X$2-lock" 2>/dev/null)" = "$1" ]
}

# desktop_trayer: an XEmbed tray at the bottom right of DISPLAY.
desktop_trayer() {
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >/dev/null 2>&1 &
  desktop_started $!
  wait_until 10 xdotool search --classname trayer >/dev/null 2>&1 ||
    { echo "trayer did not start on $DISPLAY" >&2; return 1; }
}

desktop_start() {
  desktop_x11 "${1:-}" || return 1
  # Without a session bus Qt would launch one that outlives us.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  trap desktop_stop EXIT
  desktop_trayer
}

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

# desktop_sway DIR [RUNNER...]: sway on its headless backend, one 1024x768 output, with XWayland;
# its runtime directory is DIR/run, which belongs to whoever RUNNER runs it as (sway refuses to
# run as root). Exports WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR.
desktop_sway() {
  local dir=$1
  shift
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  printf 'output HEADLESS-1 resolution 1024x768 position 0 0\nxwayland enable\n' >"$dir/sway.conf"
  "$@" env XDG_RUNTIME_DIR="$dir/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
  desktop_started $!
  export XDG_RUNTIME_DIR=$dir/run
  wait_until 10 compgen -G "$dir/run/sway-ipc.*.sock" >/dev/null 2>&1 ||
    { echo "sway did not start: $(tail -n 3 "$dir/sway.log")" >&2; return 1; }
  SWAYSOCK=$(compgen -G "$dir/run/sway-ipc.*.sock")
  export SWAYSOCK WAYLAND_DISPLAY=$(cd "$dir/run" && compgen -G 'wayland-*' | grep -v lock | head -n 1)
}

# desktop_sway_x11: the display of sway's XWayland (started when a client first connects).
desktop_sway_x11() {
  local sway=$1 lock
  for lock in /tmp/.X*-lock; do
    [ "$(tr -cd '0-9' <"$lock" 2>/dev/null)" = "$sway" ] || continue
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
