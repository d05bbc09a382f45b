#!/bin/sh
# imports.sh OBJDUMP BUILD_DIR: every program of the build imports system DLLs only. The MinGW
# run time (libstdc++, libgcc, winpthread) is linked in statically, so that an .exe runs on its
# own. The Wine prefixes and CMake's compiler checks inside the build tree are not its programs.
set -eu
objdump=$1 build=$2
status=0 count=0
for exe in $(find "$build" \( -name '*prefix*' -o -name CMakeFiles \) -prune -o \( -name '*.exe' -o -name '*.com' \) -print); do
  count=$((count + 1))
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "$exe: no imports found"; status=1; }
  for dll in $dlls; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      lib*.dll) echo "$exe imports $dll, a DLL of the compiler's run time"; status=1 ;;
    esac
  done
done
[ "$count" -gt 0 ] || { echo "no programs under $build"; status=1; }
echo "$count programs checked"
exit $status
