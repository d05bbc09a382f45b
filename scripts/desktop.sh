# shellcheck shell=bash
# Sourced: a private desktop for tests and for the run command on a machine without a display.
# desktop_start picks a free display, starts Xvfb and trayer, exports DISPLAY and stops both (by
# PID) when the calling shell exits. desktop_x11 and desktop_trayer start one part each, for
# tests that bring their own notification-area hosts (tests/e2e/desktops.sh has those): every
# process they start goes to desktop_pids (and the last one to desktop_last), so that
# desktop_stop ends it.
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

desktop_pids=()
desktop_last=""
# The output of Xvfb and trayer, kept to say why one did not start; desktop_stop removes it.
desktop_logs=""
# The lowest display number desktop_x11 tries; one that failed to start moves it past itself.
desktop_first_display=100

desktop_stop() {
  stop_processes "${desktop_pids[@]}"
  desktop_pids=()
  [ -z "$desktop_logs" ] || rm -rf "$desktop_logs"
  desktop_logs=""
}

desktop_started() {  # desktop_started PID: notes a process of the desktop
  desktop_pids+=("$1")
  desktop_last=$1
}

# desktop_log NAME: the file for the output of the desktop's process NAME (in the caller's
# shell: it creates the directory that desktop_stop removes).
desktop_log() {
  [ -n "$desktop_logs" ] || desktop_logs=$(mktemp -d "${TMPDIR:-/tmp}/wirewatch-desktop.XXXXXX")
  desktop_log_file=$desktop_logs/$1.log
}

# desktop_said WHAT LOG: WHAT on stderr with the last lines that its process wrote.
desktop_said() {
  echo "$1; its output:" >&2
  if [ -s "$2" ]; then sed 's/^/  | /' <(tail -n 15 "$2") >&2; else echo "  | (nothing)" >&2; fi
}

# desktop_x11 [SIZE]: Xvfb on a free display, exported as DISPLAY. Xvfb is given the number, so
# that it takes the display's lock file: with -displayfd it takes none, and an XWayland (mutter's
# or sway's) would take the same number and, from another network namespace, the path of its
# socket. Of servers started at the same moment for one number, one gets the lock; the others
# try the next. The numbers start at 100, above the low ones that such servers take.
desktop_x11() {
  local size=${1:-1024x768x24} n pid
  for ((n = desktop_first_display; n < 1000; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    desktop_log "xvfb-$n"
    Xvfb ":$n" -screen 0 "$size" -dpi 96 -nolisten tcp >"$desktop_log_file" 2>&1 &
    pid=$!
    if desktop_x11_serves "$pid" "$n"; then
      desktop_started "$pid"
      export DISPLAY=:$n
      return 0
    fi
    # Another server holding the number is the ordinary race; one that did not answer is not.
    if ! exited "$pid"; then
      desktop_said "Xvfb did not answer on :$n within 20 s" "$desktop_log_file"
      stop_processes "$pid"
      desktop_first_display=$((n + 1))
      return 1
    fi
    stop_processes "$pid"
  done
  echo "Xvfb did not start: no free display" >&2
  return 1
}

# desktop_x11_serves PID N: true once the server PID answers on display N and holds its lock;
# false when it ends first (another server has the number) or has not answered within 20 s.
desktop_x11_serves() {
  wait_until 20 desktop_x11_answers "$@" && ! exited "$1" &&
    [ "$(tr -cd 0-9 <"/tmp/.X$2-lock" 2>/dev/null)" = "$1" ]
}
desktop_x11_answers() { exited "$1" || xdpyinfo -display ":$2" >/dev/null 2>&1; }

# desktop_trayer: an XEmbed tray at the bottom right of DISPLAY, within 20 s.
desktop_trayer() {
  desktop_log "trayer-${DISPLAY#:}"
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$desktop_log_file" 2>&1 &
  desktop_started $!
  local pid=$!
  desktop_trayer_up() { exited "$pid" || xdotool search --classname trayer >/dev/null 2>&1; }
  if ! wait_until 20 desktop_trayer_up || exited "$pid"; then
    desktop_said "trayer did not start on $DISPLAY$(exited "$pid" && echo ': it ended')" \
      "$desktop_log_file"
    return 1
  fi
}

# desktop_x11_tray [SIZE]: Xvfb and trayer. Where either does not start within its bound, what
# they wrote goes to stderr and both start once more on another display.
desktop_x11_tray() {
  local attempt
  for attempt in 1 2; do
    if desktop_x11 "$@"; then
      desktop_trayer && return 0
      local failed=${DISPLAY#:}
      [ "$failed" -lt "$desktop_first_display" ] || desktop_first_display=$((failed + 1))
      desktop_said "Xvfb on $DISPLAY" "$desktop_logs/xvfb-$failed.log"
    fi
    desktop_stop
    [ $attempt -eq 2 ] || echo "trying once more on another display" >&2
  done
  return 1
}

desktop_start() {
  # Without a session bus Qt would launch one that outlives us.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  trap desktop_stop EXIT
  desktop_x11_tray "${1:-}"
}
