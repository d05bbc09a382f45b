#!/usr/bin/env bash
# planted_includes.sh SOURCE_DIR: layer_includes.sh over a copy of the source tree with includes
# planted into it reports each wrong-way one, at its file and line, and nothing else.
set -euo pipefail
root=${1:?usage: planted_includes.sh SOURCE_DIR}
check=$(dirname "$0")/layer_includes.sh
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in runtime platform resources iphelper graph registry discovery monitor forms linux qt \
  windows; do
  cp -r "$root/$folder" "$copy/"
done
# A few of the tests' files, with a header outside tests/support/ to be reached.
mkdir -p "$copy/tests/support" "$copy/tests/monitor" "$copy/tests/qt"
cp "$root/tests/support/TempDir.h" "$copy/tests/support/"
: >"$copy/tests/monitor/MainTest.cpp"
: >"$copy/tests/monitor/Fixture.h"
: >"$copy/tests/qt/QtTest.cpp"

# FILE | the planted line | the rule reported, or nothing where the include is allowed
cases='
registry/hsReg.cpp|#include "monitor/Main.h"|the core reaches only runtime/, platform/, resources/ and the core folders below it
discovery/modEnum.cpp|#include "linux/iftable/LinkRow.h"|the core reaches only runtime/, platform/, resources/ and the core folders below it
runtime/Text.cpp|#include "platform/Registry.h"|the core reaches only runtime/, platform/, resources/ and the core folders below it
platform/Registry.h|#include "registry/hsReg.h"|the core reaches only runtime/, platform/, resources/ and the core folders below it
graph/clsLineGraph.cpp|#include "../monitor/Main.h"|an include names its folder from the source root, not a ./ or ../ path
graph/clsLineGraph.cpp|#include <QWidget>|the core includes no toolkit or OS header
iphelper/CIpHelper.cpp|#include <sys/socket.h>|the core includes no toolkit or OS header
qt/forms/QtForm.cpp|#include "../../discovery/modEnum.h"|an include names its folder from the source root, not a ./ or ../ path
linux/store/StoreFile.cpp|#include "../iftable/NetlinkSocket.h"|an include names its folder from the source root, not a ./ or ../ path
qt/desktop/QtStatusNotifierItem.cpp|#include "../forms/QtColors.h"|an include names its folder from the source root, not a ./ or ../ path
monitor/Main.cpp|#include "./Main.h"|an include names its folder from the source root, not a ./ or ../ path
forms/PixelSurface.cpp|  # include "forms/../forms/PixelSurface.h"|an include names its folder from the source root, not a ./ or ../ path
linux/store/StoreFile.cpp|#include "registry/hsReg.h"|platform code does not include the core
forms/FormBase.h|#include "monitor/Main.h"|platform code does not include the core
windows/system/Kernel32.h|  #  include "iphelper/CIpHelper.h"|platform code does not include the core
linux/system/UserNotice.cpp|#include "app/ProgramArguments.h"|nothing includes app/
tests/qt/QtTest.cpp|#include "monitor/Fixture.h"|a test header lives in tests/support/ and is included as support/NAME
tests/monitor/MainTest.cpp|#include "Fixture.h"|a test header lives in tests/support/ and is included as support/NAME
tests/monitor/MainTest.cpp|#include "support/TempDir.h"|
tests/qt/QtTest.cpp|#include "monitor/Main.h"|
monitor/Main.cpp|#include "discovery/modEnum.h"|
monitor/Main.cpp|#include "graph/clsLineGraph.h"|
discovery/modEnum.cpp|#include <string_view>|
linux/mirror/KeyFile.cpp|#include "registry/hsReg.h"|
qt/forms/QtForm.cpp|#include "qt/desktop/SwayWindows.h"|
'
expected=$(mktemp)
trap 'rm -rf "$copy" "$expected"' EXIT
while IFS='|' read -r file line rule; do
  [ -n "$file" ] || continue
  printf '%s\n' "$line" >>"$copy/$file"
  if [ -n "$rule" ]; then
    printf '%s:%d: %s: %s\n' "$file" "$(wc -l <"$copy/$file")" "$line" "$rule" >>"$expected"
  fi
done <<<"$cases"

status=0
reported=$(bash "$check" "$copy") || status=$?
if [ "$status" -ne 1 ]; then
  echo "the check exited with $status, not 1, on the planted includes" >&2
  exit 1
fi
if ! diff <(sort "$expected") <(printf '%s\n' "$reported" | sort); then
  echo "the check reported otherwise than expected (< expected, > reported)" >&2
  exit 1
fi
echo "every planted wrong-way include reported, the allowed ones not"
