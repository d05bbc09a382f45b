#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and coverage over all the code under test) and runs every target at once, each for a bounded
# time, starting from its committed corpus fuzz/corpus/<target>/.
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   the targets to run (default: every fuzz/*_fuzz.cpp)
# Prints the executions and findings of each target; inputs that crash or break an invariant are
# kept under build/fuzz/findings/<target>/, and the script then exits with status 1. What the
# fuzzers add to the corpus stays in build/fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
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

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DWIREWATCH_SANITIZE=ON \
  -DWIREWATCH_FUZZ=ON -DWIREWATCH_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  "$dir/fuzz/${t}_fuzzer" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" "fuzz/corpus/$t" \
    >"$dir/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}" || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$t.log" | tail -1)
  mapfile -t found < <(find "$dir/findings/$t" -type f | sort)
  printf '%-16s %12s executions in %s s, %d findings\n' "$t" "${runs:-?}" "$seconds" "${#found[@]}"
  for f in "${found[@]}"; do echo "    $f"; done
  if [ "${#found[@]}" -gt 0 ] || [ -z "$runs" ]; then
    status=1
    echo "    log: $dir/$t.log"
  fi
done
exit "$status"
