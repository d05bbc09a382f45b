#!/usr/bin/env bash
# install.sh CASE BUILD_DIR SOURCE_DIR: the install rules of the tree BUILD_DIR, from outside.
#   files              a temporary prefix gets the program, valid desktop and autostart
#                      entries, the icon at every size and a manual page that man reads cleanly;
#                      the README's switch-off entry is valid and its removal leaves nothing
#   installed_program  the program as the autostart entry starts it from that prefix, on the
#                      test's X server: its icon, its window, and a renamed copy that must not
#                      run beside it
#   unwritable_prefix  an install where nothing can be written fails with CMake's own error
#   debian_package     CPack's package: lintian finds no error and no hardening flag missing,
#                      the dependencies cover every library the program links, the autostart
#                      entry is a conffile, the copyright file names the MIT licence
#   wayland_package    what the package brings onto a system with nothing holds Qt's Wayland
#                      platform plugin, and the packaged program runs as a Wayland client under
#                      sway with no XWayland (tests/e2e/hosts.sh's sway_only)
set -u
case_name=$1 build=$2 src=$3
# shellcheck source=../../scripts/lib.sh
source "$src/scripts/lib.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  stop_processes "${pids[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
sizes="16 22 24 32 48 64 128 256"

install_into() {  # install_into PREFIX: status of cmake --install, its output in install.log
  cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1
}
install_or_fail() {
  install_into "$prefix" || fail "cmake --install failed: $(cat "$work/install.log")"
}

# installed_command ENTRY: the program that ENTRY's Exec line starts, found on the PATH as a
# session would find it, with the prefix's bin directory first.
installed_command() {
  local exec
  exec=$(sed -n 's/^Exec=//p' "$1")
  PATH=$prefix/bin:$PATH command -v "${exec%% *}"
}

make_package() {  # CPack's package of the tree, named in deb
  cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  deb=$(echo "$work"/deb/*.deb)
  [ -f "$deb" ] || fail "no package: $(cat "$work/cpack.log")"
}

case $case_name in
files)
  install_or_fail
  for entry in share/applications/wirewatch.desktop etc/xdg/autostart/wirewatch.desktop; do
    [ -f "$prefix/$entry" ] || fail "missing: $entry"
    report=$(desktop-file-validate "$prefix/$entry" 2>&1) && [ -z "$report" ] ||
      fail "desktop-file-validate $entry: $report"
    command=$(installed_command "$prefix/$entry")
    [ "$command" = "$prefix/bin/wirewatch" ] ||
      fail "$entry starts '$command', expected $prefix/bin/wirewatch"
    # A session skips the entry once the program is gone (removed, not purged).
    [ "$(sed -n 's/^TryExec=//p' "$prefix/$entry")" = "$(sed -n 's/^Exec=//p' "$prefix/$entry")" ] ||
      fail "$entry has no TryExec naming its program: $(grep -E '^(Try)?Exec=' "$prefix/$entry")"
    icon=$(sed -n 's/^Icon=//p' "$prefix/$entry")
    [ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] ||
      fail "$entry names the icon '$icon', which the theme lacks"
  done
  ok "the desktop and autostart entries are valid and start the installed program with its icon"

  # Every size shows the window's picture: the whole multiples of 32 as its pixels enlarged.
  for size in $sizes; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/wirewatch.png
    got=$(identify -format '%wx%h' "$icon" 2>&1) || fail "icon $size: $got"
    [ "$got" = "${size}x$size" ] || fail "icon of size $size is $got"
    [ $((size % 32)) -eq 0 ] || continue
    convert "$icon" -filter point -resize 32x32 "$work/shrunk.png"
    differ=$(compare -metric AE "$work/shrunk.png" "$src/resources/ICON/4.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "icon $size: $differ pixels differ from the window's picture"
  done
  ok "the icon is in the hicolor theme at $sizes"

  page=$prefix/share/man/man1/wirewatch.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
  name=$(man -l "$page" 2>/dev/null | grep -A1 '^NAME' | tail -n 1)
  [[ $name == *"wirewatch - network traffic monitor"* ]] || fail "manual page NAME: '$name'"
  ok "the manual page reads without warnings"

  # Every line the Linux program says on stderr is in the manual page, by the words it begins with:
  # the literal text of each notice in the sources, up to its first variable part.
  manual=$(MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' \n' '  ')
  mapfile -t heads < <(
    find "$src"/linux "$src"/qt "$src"/app/main.cpp -name '*.cpp' -exec perl -0777 -ne \
      'print "$1\n" while /Say\(\s*"([^"]+)/g; print "$1\n" while /"wirewatch: ([^"%]+)/g' {} + |
      sed -E 's/ +$//' | cut -d' ' -f1-5 | sort -u)
  # and those that are made apart from where they are said
  heads+=("cannot open display" "the connection to the X server broke; the program ends"
    "no directory of this user's own for the single-instance lock")
  [ ${#heads[@]} -ge 10 ] || fail "too few notices found in the sources: ${heads[*]}"
  for head in "${heads[@]}"; do
    [[ $manual == *"$head"* ]] || fail "the manual page does not list the notice '$head ...'"
  done
  ok "the manual page lists all ${#heads[@]} notices of the sources"
  for section in "EXIT STATUS" "SEE ALSO" DIAGNOSTICS; do
    [[ $manual == *" $section "* ]] || fail "the manual page has no $section"
  done

  # The README's switch-off for one user: a valid entry of the same name that hides the system's.
  home=$work/home
  mkdir -p "$home"
  switch_off=$(sed -n '/^    mkdir -p ~\/.config\/autostart$/,/Hidden=true/p' "$src/README.md")
  [ "$(wc -l <<<"$switch_off")" = 2 ] || fail "the README's switch-off commands: '$switch_off'"
  HOME=$home bash -e -c "$switch_off" || fail "the switch-off commands failed: $switch_off"
  entry=$home/.config/autostart/wirewatch.desktop
  report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] || fail "the switch-off entry: $report"
  grep -qx 'Hidden=true' "$entry" || fail "the switch-off entry: $(cat "$entry")"
  ok "the README's switch-off makes a valid hidden entry named as the system's"

  # The README's removal of an install without a package leaves nothing of it behind.
  # As the README gives it, for the prefix /usr of its build; here for the test's own.
  removal=$(grep -oE "xargs -d '\\\\n' sudo rm -f < build/release/install_manifest.txt[^\`]*" "$src/README.md")
  [ -n "$removal" ] || fail "the README has no removal command for cmake --install"
  removal=${removal//sudo /}
  removal=${removal//build\/release/$build}
  bash -e -c "${removal// \/usr\// $prefix/}" || fail "the removal failed: $removal"
  left=$(find "$prefix" -path '*wirewatch*')
  [ -z "$left" ] || fail "the removal left: $left"
  ok "the README's removal through the install manifest leaves no file or folder of the program"
  ;;
installed_program)
  need_desktop
  install_or_fail
  private_session "$work"
  "$(installed_command "$prefix/etc/xdg/autostart/wirewatch.desktop")" >"$work/first.log" 2>&1 &
  pids+=($!)
  first=$!
  wait_until 10 has_icons 1 wirewatch || fail "no icon of the installed program (icons: $(icon_count wirewatch))"
  show_window wirewatch
  ok "the installed program shows its icon, and its window on a double click"
  window=$(main_window wirewatch)
  class=$(xprop -id "$window" WM_CLASS)
  [[ $class == *'"wirewatch", "wirewatch"' ]] || fail "window class: $class"
  xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' ||
    fail "window icon: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"
  ok "the window has the program's class and icon"

  cp "$prefix/bin/wirewatch" "$work/netmon"
  "$work/netmon" >"$work/second.log" 2>&1 &
  pids+=($!)
  second=$!
  wait_until 10 exited "$second" || fail "a renamed copy runs beside the installed program"
  wait "$second"
  status=$?
  [ $status -eq 0 ] || fail "the renamed copy exited with $status: $(cat "$work/second.log")"
  has_icons 1 wirewatch netmon || fail "icons after the renamed copy: $(icon_count wirewatch netmon)"
  exited "$first" && fail "the installed program ended"
  ok "a renamed copy ends at once and leaves the running program alone"
  ;;
unwritable_prefix)
  # Root may write everywhere but on a read-only file system, made in a mount namespace.
  ro=$work/readonly
  mkdir "$ro"
  if [ "$(id -u)" -eq 0 ]; then
    unshare --mount true 2>/dev/null || { echo "no mount namespace: skipped"; exit 77; }
    export -f install_into
    export build work
    unshare --mount bash -c 'mount -t tmpfs -o ro none "$1" && install_into "$1/usr"' _ "$ro"
  else
    chmod a-w "$ro"
    install_into "$ro/usr"
  fi
  status=$?
  [ $status -ne 0 ] || fail "the install into a read-only prefix succeeded"
  grep -q "file cannot create directory: $ro/usr/bin" "$work/install.log" ||
    fail "install error: expected CMake's 'cannot create directory', got: $(cat "$work/install.log")"
  ok "cmake --install fails with: $(grep -A1 'cannot create' "$work/install.log" | tr -s ' \n' ' ')"
  ;;
debian_package)
  make_package
  # Informational tags too: those of the hardening flags are given at that level.
  report=$(lintian -I "$deb" 2>&1 | grep -v 'running with root privileges')
  grep -q '^E:' <<<"$report" && fail "lintian finds errors: $report"
  grep -q ' hardening-' <<<"$report" && fail "lintian finds hardening flags missing: $report"
  ok "lintian finds no error and no hardening flag missing${report:+ (it reports: $(echo $report))}"

  depends=$(dpkg-deb -f "$deb" Depends)
  package_of() {  # the package that holds a library, under /lib or /usr/lib alike
    dpkg -S "$1" 2>/dev/null || dpkg -S "/usr$1" 2>/dev/null || dpkg -S "${1#/usr}" 2>/dev/null
  }
  bin=$(dpkg-deb --fsys-tarfile "$deb" | tar -x -O ./usr/bin/wirewatch >"$work/wirewatch" && echo "$work/wirewatch")
  for library in $(objdump -p "$bin" | awk '/NEEDED/{print $2}'); do
    path=$(ldd "$bin" | awk -v l="$library" '$1 == l {print $3}')
    package=$(package_of "$path" | head -n 1 | cut -d: -f1)
    [ -n "$package" ] || fail "no package holds $library ($path)"
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
      fail "$library comes from $package, which Depends lacks: $depends"
  done
  ok "Depends covers the linked libraries: $depends"

  dpkg-deb -c "$deb" >"$work/contents"
  grep -q ' ./usr/bin/wirewatch$' "$work/contents" || fail "no /usr/bin/wirewatch in the package"
  conffiles=$(dpkg-deb -I "$deb" conffiles 2>&1)
  [ "$conffiles" = /etc/xdg/autostart/wirewatch.desktop ] || fail "conffiles: $conffiles"
  grep -q ' ./etc/xdg/autostart/wirewatch.desktop$' "$work/contents" ||
    fail "the package lacks its conffile /etc/xdg/autostart/wirewatch.desktop"
  ok "the program is in /usr/bin and the autostart entry in /etc/xdg/autostart, a conffile"

  copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -x -O ./usr/share/doc/wirewatch/copyright)
  [ "$copyright" = "$(cat "$src/packaging/copyright")" ] || fail "the package's copyright file: $copyright"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$copyright" &&
    grep -qx 'License: MIT' <<<"$copyright" || fail "the copyright file names no MIT licence: $copyright"
  ok "the package names its licence, MIT, in a machine-readable copyright file"
  ;;
wayland_package)
  make_package
  plugin=$(dpkg -S '*/qt6/plugins/platforms/libqwayland-generic.so' 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$plugin" ] || skip "Qt's Wayland platform plugin is not installed here"
  : >"$work/status"
  brought=$(apt-get -s install --no-install-recommends -o Dir::State::status="$work/status" \
    "$deb" 2>&1) || fail "apt cannot install the package on an empty system: $(tail -n 5 <<<"$brought")"
  grep -q "^Inst $plugin " <<<"$brought" ||
    fail "the package does not bring $plugin, which holds Qt's Wayland platform plugin"
  ok "on a system with nothing, the package brings $plugin with Qt's Wayland platform plugin"
  # Readable by the unprivileged user that runs sway and the program.
  chmod 755 "$work"
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack $deb"
  bash "$src/tests/e2e/hosts.sh" sway_only "$work/root/usr/bin/wirewatch" none none
  exit
  ;;
*) fail "unknown case $case_name" ;;
esac
