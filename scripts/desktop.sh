# Sourced: a private X server with a tray host, for tests and for the run command on a machine
# without a display. desktop_start picks a free display, starts Xvfb and trayer, exports DISPLAY
# and stops both (by PID) when the calling shell exits.

desktop_pids=()

desktop_stop() {
  local pid
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${desktop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  desktop_pids=()
}

desktop_start() {
  local size=${1:-1024x768x24} n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 "$size" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  desktop_pids+=($!)
  export DISPLAY=":$n"
  local i
  for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; return 1; }
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >/dev/null 2>&1 &
  desktop_pids+=($!)
  # Without a session bus Qt would launch one that outlives us.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  trap desktop_stop EXIT
  for i in $(seq 50); do
    xdotool search --classname trayer >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "trayer did not start on $DISPLAY" >&2
  return 1
}
