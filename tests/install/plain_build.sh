#!/usr/bin/env bash
# plain_build.sh SOURCE_DIR: the README's plain build, as a newcomer runs it from a clean clone
# on a system without the test libraries (CMake is told that GoogleTest and Google Benchmark are
# not there): it configures without the tests and benchmarks, builds the Debian package, apt
# accepts that package, and every header the build reads, and every tool it runs, belongs to
# one of the packages that the README lists or to what they depend on.
set -u
src=$1
# shellcheck source=../../scripts/lib.sh
source "$src/scripts/lib.sh"
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The README's commands, word for word.
packages_line="    sudo apt install git cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev dpkg-dev file"
commands=(
  "cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr"
  "cmake --build build/release --target package"
)
install_line="    sudo apt install ./build/release/wirewatch_*.deb"
for line in "$packages_line" "${commands[@]/#/    }" "$install_line"; do
  grep -qxF -- "$line" "$src/README.md" || fail "the README lacks the line: $line"
done
read -r -a listed <<<"${packages_line#*apt install }"

git clone -q "$src" "$work/clone" || fail "git clone $src failed"
# A cmake that is told, at configure time, that the test libraries are missing.
mkdir "$work/bin"
cat >"$work/bin/cmake" <<EOF_CMAKE
#!/bin/sh
case " \$* " in
*" -S "*) exec $(command -v cmake) "\$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON ;;
esac
exec $(command -v cmake) "\$@"
EOF_CMAKE
chmod +x "$work/bin/cmake"
cd "$work/clone" || fail "no clone"
export CMAKE_BUILD_PARALLEL_LEVEL=8
started=$SECONDS
for command in "${commands[@]}"; do
  PATH=$work/bin:$PATH bash -c "$command" >>"$work/build.log" 2>&1 ||
    fail "'$command' failed: $(tail -n 30 "$work/build.log")"
done
[ ! -e build/release/tests ] && [ ! -e build/release/bench ] ||
  fail "the tests or benchmarks were configured: $(ls build/release)"
grep -q '^The tests are left out' "$work/build.log" ||
  fail "the configure step does not say that the tests were left out: $(head -n 20 "$work/build.log")"
deb=$(echo build/release/wirewatch_*.deb)
[ -f "$deb" ] || fail "no package in build/release: $(ls build/release)"
ok "a clean clone builds $deb in $((SECONDS - started)) s without the test libraries"

simulated=$(apt-get install -s "./$deb" 2>&1) || fail "apt refuses the package: $simulated"
grep -q '^Inst wirewatch ' <<<"$simulated" || grep -q 'wirewatch is already the newest' <<<"$simulated" ||
  fail "apt would not install wirewatch: $simulated"
ok "apt accepts ./$deb"

# What the listed packages bring: themselves, what they depend on (any installed alternative or
# provider), and the essential packages that every system has. One listing of dpkg's database.
declare -A allowed=() depends=() provider=() present=()
queue=("${listed[@]}")
while IFS=$'\x1f' read -r status package relations provides essential priority; do
  [[ $status == ii* ]] || continue
  present[$package]=1
  depends[$package]=$(sed 's/([^)]*)//g; s/:any//g; s/[,|]/ /g' <<<"$relations")
  for name in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$provides"); do provider[$name]+=" $package"; done
  [ "$essential" = yes ] || [ "$priority" = required ] && queue+=("$package")
done < <(dpkg-query -W -f=$'${db:Status-Abbrev}\x1f${Package}\x1f${Depends}, ${Pre-Depends}\x1f${Provides}\x1f${Essential}\x1f${Priority}\n')
while [ ${#queue[@]} -gt 0 ]; do
  package=${queue[-1]}
  unset 'queue[-1]'
  [ -n "${allowed[$package]:-}" ] && continue
  if [ -z "${present[$package]:-}" ]; then
    for p in ${provider[$package]:-}; do queue+=("$p"); done
    continue
  fi
  allowed[$package]=1
  for name in ${depends[$package]}; do [ -n "${allowed[$name]:-}" ] || queue+=("$name"); done
done
for package in "${listed[@]}"; do
  [ -n "${allowed[$package]:-}" ] || fail "the listed package $package is not installed"
done

# strays FILE...: the files that no allowed package holds, each with its owner, as dpkg names
# the files (under / or /usr alike) and their packages (the first of several, without the
# architecture).
strays() {
  local -A owner=()
  local path packages
  while IFS= read -r line; do
    packages=${line%%: /*} path=/${line#*: /}
    owner[$path]=${packages%%[,:]*}
  done < <(dpkg -S "$@" "${@/#\/usr\//\/}" 2>/dev/null | grep -v '^diversion')
  for path in "$@"; do
    local package=${owner[$path]:-${owner[${path/#\/usr\//\/}]:-}}
    [ -n "$package" ] && [ -n "${allowed[$package]:-}" ] || echo "$path (${package:-no package})"
  done
}
mapfile -t headers < <(ninja -C build/release -t deps | awk '/^    \// {print $1}' | sort -u |
                       grep -v "^$work/" | xargs -r realpath | sort -u)
[ ${#headers[@]} -gt 100 ] || fail "too few system headers found: ${headers[*]}"
found=$(strays "${headers[@]}")
[ -z "$found" ] || fail "headers from beyond the listed packages: $found"
ok "its ${#headers[@]} system headers all come from the listed packages or what they depend on"

tools=()
for tool in cmake ninja g++ c++ pkg-config dpkg-shlibdeps file gzip; do
  tools+=("$(realpath "$(command -v "$tool")")")
done
found=$(strays "${tools[@]}")
[ -z "$found" ] || fail "tools from beyond the listed packages: $found"
ok "so do the tools it runs: cmake, ninja, g++, pkg-config, dpkg-shlibdeps, file, gzip"
