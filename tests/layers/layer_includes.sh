#!/usr/bin/env bash
# layer_includes.sh SOURCE_DIR: every include of the source tree under SOURCE_DIR that goes the
# wrong way between the layers, one a line as FILE:LINE: INCLUDE: the rule it breaks; exits 1
# when there is one. The build refuses a header of a folder that a target does not link; this
# holds the links themselves to the layers, and sees what the compiler lets through: a path
# written relative to the including file, a header that no source includes.
#
# The core, floor by floor: a folder of it includes its own headers, those of the floors below
# and the C++ standard library, nothing else.
#   0 runtime   1 platform resources   2 iphelper graph registry   3 discovery   4 monitor
# The platform code (forms/, linux/, qt/, windows/) implements platform/ and includes no core
# folder, but for one: the Linux network-card mirror writes its keys with the core's registry
# class, which sits on the registry boundary alone. Nothing includes app/, tests/, bench/, fuzz/.
# The tests reach their own headers in one folder, tests/support/, as "support/NAME.h": a test
# header beside its suite, or included as "monitor/..." from tests/, would read as the folder of
# the code it tests.
# A quoted include names its folder from the source root, or is a file of the including file's
# own folder: a "./" or "../" path hides which folder it reaches from a reader and from this
# check's direction rules alike.
set -euo pipefail
root=${1:?usage: layer_includes.sh SOURCE_DIR}
cd "$root"

folders=(runtime platform resources iphelper graph registry discovery monitor forms linux qt windows)
present=()
for folder in "${folders[@]}"; do
  [ -d "$folder" ] && present+=("$folder")
done
[ -d tests ] && present+=(tests)
# The set of files, to place includes that are written relative to the including file.
mapfile -t files < <(find "${present[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

awk -v known="$(printf '%s\n' "${files[@]}")" '
BEGIN {
  split("runtime 0 platform 1 resources 1 iphelper 2 graph 2 registry 2 discovery 3 monitor 4", w, " ")
  for (i = 1; i in w; i += 2) floor[w[i]] = w[i + 1]
  split("iphelper graph registry discovery monitor app tests bench fuzz", w, " ")
  for (i in w) closed[w[i]] = 1
  split("app tests bench fuzz", w, " ")
  for (i in w) above[w[i]] = 1
  n = split(known, w, "\n")
  for (i = 1; i <= n; i++) exists[w[i]] = 1
  bad = 0
}
# The path without "." and ".." steps (an include beside the file may still climb out of it).
function normal(path,    parts, n, i, out, depth) {
  n = split(path, parts, "/")
  depth = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == "..") { if (depth > 0) depth--; else out[++depth] = ".."; continue }
    out[++depth] = parts[i]
  }
  path = ""
  for (i = 1; i <= depth; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function report(why) {
  printf "%s:%d: %s: %s\n", FILENAME, FNR, $0, why
  bad = 1
}
FNR == 1 {
  from = FILENAME
  sub(/\/.*/, "", from)
  dir = FILENAME
  sub(/\/[^\/]*$/, "", dir)
  mirror = (FILENAME ~ /^linux\/mirror\//)
}
/^[ \t]*#[ \t]*include[ \t]*</ {
  if (from in floor) {
    name = $0
    sub(/^[^<]*</, "", name)
    sub(/>.*/, "", name)
    if (name !~ /^[a-z_]+$/) report("the core includes no toolkit or OS header")
  }
  next
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  path = $0
  sub(/^[^"]*"/, "", path)
  sub(/".*/, "", path)
  if (path ~ /(^|\/)\.\.?\//) {
    report("an include names its folder from the source root, not a ./ or ../ path")
    next
  }
  # As the compiler looks: beside the including file first, then from the include trees.
  target = normal(dir "/" path)
  if (!(target in exists)) target = normal(from == "tests" ? "tests/" path : path)
  if (from == "tests") {
    if (target in exists && target !~ /^tests\/support\//)
      report("a test header lives in tests/support/ and is included as support/NAME")
    next
  }
  if (!(target in exists)) target = normal(path)
  to = target
  sub(/\/.*/, "", to)
  if (to == from) next
  if (from in floor) {
    if (!(to in floor) || floor[to] >= floor[from])
      report("the core reaches only runtime/, platform/, resources/ and the core folders below it")
  } else if (to in closed && !(mirror && to == "registry")) {
    report(to in above ? "nothing includes " to "/" : "platform code does not include the core")
  }
}
END { exit bad }
' "${files[@]}"
