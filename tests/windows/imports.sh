#!/bin/sh
# imports.sh OBJDUMP PROGRAM.exe...: each program imports system DLLs only. The MinGW run time
# (libstdc++, libgcc, winpthread) is linked in statically, so that an .exe runs on its own.
set -eu
objdump=$1
shift
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "$exe: no imports found"; status=1; }
  for dll in $dlls; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      lib*.dll) echo "$exe imports $dll, a DLL of the compiler's run time"; status=1 ;;
    esac
  done
done
exit $status
