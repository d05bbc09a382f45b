#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and coverage over all the code under test) and runs every target at once, each for a bounded
# time, starting from its committed corpus fuzz/corpus/<target>/.
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   the targets to run (default: every fuzz/*_fuzz.cpp)
#   FUZZ_JOBS      cores for the whole run (default: every core, nproc). The targets share them,
#                  each on at least one: a target given more than one runs that many libFuzzer
#                  jobs at once over one corpus (-jobs, -workers), each logging to
#                  build/fuzz/jobs/<target>/fuzz-<n>.log.
# Prints the executions of each target, per second and per core, and its findings; inputs that
# crash or break an invariant are kept under build/fuzz/findings/<target>/, and the script then
# exits with status 1. What the fuzzers add to the corpus stays in build/fuzz/corpus/<target>/;
# each target's log is build/fuzz/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
cores=${FUZZ_JOBS:-$(nproc)}
dir=build/fuzz

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source")
    targets+=("${name%_fuzz.cpp}")
  done
fi
[[ "$cores" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: FUZZ_JOBS must be a whole number above 0" >&2; exit 2; }

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DWIREWATCH_SANITIZE=ON \
  -DWIREWATCH_FUZZ=ON -DWIREWATCH_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]/%/_fuzzer}"

# The cores, dealt out: the first targets take one more where they do not divide evenly.
workers=()
for i in "${!targets[@]}"; do
  n=$(( cores / ${#targets[@]} + (i < cores % ${#targets[@]} ? 1 : 0) ))
  workers+=("$(( n > 0 ? n : 1 ))")
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
root=$PWD
pids=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  rm -rf "$dir/jobs/$t" && mkdir -p "$dir/jobs/$t"
  parallel=()
  [ "${workers[$i]}" -eq 1 ] || parallel=(-jobs="${workers[$i]}" -workers="${workers[$i]}")
  # From a directory of its own, where the jobs write their logs.
  (cd "$dir/jobs/$t" && exec "$root/$dir/fuzz/${t}_fuzzer" "${parallel[@]}" \
    -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$root/$dir/findings/$t/" "$root/$dir/corpus/$t" "$root/fuzz/corpus/$t") \
    >"$dir/$t.log" 2>&1 &
  pids+=($!)
done

# Executions: the sum over the jobs' logs, or the final statistics of the one process. (The
# jobs' output is also copied into the main log as each ends.)
executions() {
  shopt -s nullglob
  local logs=("$dir/jobs/$1"/fuzz-*.log)
  shopt -u nullglob
  [ ${#logs[@]} -gt 0 ] || logs=("$dir/$1.log")
  awk '/^stat::number_of_executed_units:/ {n += $2; seen = 1} END {if (seen) print n}' "${logs[@]}"
}

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}" || true
  runs=$(executions "$t")
  mapfile -t found < <(find "$dir/findings/$t" -type f | sort)
  if [ -n "$runs" ]; then
    printf '%-16s %12s executions in %s s on %d cores (%d per second, %d per second per core), %d findings\n' \
      "$t" "$runs" "$seconds" "${workers[$i]}" "$((runs / seconds))" \
      "$((runs / seconds / workers[i]))" "${#found[@]}"
  else
    printf '%-16s no executions counted, %d findings\n' "$t" "${#found[@]}"
  fi
  for f in "${found[@]}"; do echo "    $f"; done
  if [ "${#found[@]}" -gt 0 ] || [ -z "$runs" ]; then
    status=1
    echo "    log: $dir/$t.log (and the jobs' in $dir/jobs/$t/)"
    tail -n 40 "$dir/$t.log" | sed 's/^/    | /'
  fi
done
exit "$status"
