#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a while, all at once.
#
#   tools/fuzz/run.sh [--ci] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60; --ci: 20). TARGETs: load binary verify solution
# tokens args run exact formats passes (default: all; solution only when tools/check
# has its reader). Exits 1 if any target crashes, hangs or fails a check; the input
# that did it is printed and kept (see README.md).
#
# Environment: MWC_FUZZ_CXX (default clang++-14); MWC_FUZZ_JOBS, build
# jobs (default: the processors); MWC_FUZZ_WORK, a folder that keeps the
# build (DIR/build, the fuzzers in DIR/build/fuzz), the grown corpora, logs
# and crash inputs (default: a temporary folder, removed at the end unless
# something was found).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

ci=0
seconds=""
targets=()
for a in "$@"; do
  case "$a" in
    --ci) ci=1 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    ''|*[!0-9]*) targets+=("$a") ;;
    *) seconds=$a ;;
  esac
done
[ -n "$seconds" ] || seconds=$([ "$ci" = 1 ] && echo 20 || echo 60)
all_targets=(load binary verify solution tokens args run exact formats passes)
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [ -f "$here/${t}_fuzz.cpp" ] || { echo "run.sh: no fuzz target '$t' (have: ${all_targets[*]})" >&2; exit 2; }
done

cxx=${MWC_FUZZ_CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "run.sh: $cxx not found (Debian: apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

if [ -n "${MWC_FUZZ_WORK:-}" ]; then
  work=$MWC_FUZZ_WORK
  keep=1
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/mwc-fuzz.XXXXXX")
  keep=0
fi
mkdir -p "$work/logs" "$work/artifacts"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# --- build -----------------------------------------------------------------
# The CMake build with -DMWC_FUZZ=ON: every library for libFuzzer with the
# sanitizers, assertions on (the Debug type at -O1), one fuzzer a target.
build="$work/build"
echo "== building fuzz targets with $cxx in $build"
cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DMWC_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DMWC_TESTS=OFF -DMWC_PYTHON=OFF -DMWC_BENCH=OFF >"$work/logs/cmake.log" 2>&1 ||
  { tail -n 30 "$work/logs/cmake.log" >&2; echo "run.sh: configuring the fuzz build failed" >&2; exit 1; }
read -r -a have <"$build/fuzz/targets.txt"
built=()
for t in "${targets[@]}"; do
  case " ${have[*]} " in
    *" $t "*) built+=("$t") ;;
    *) echo "-- $t: skipped, not part of this build (see tools/fuzz/CMakeLists.txt)" ;;
  esac
done
[ ${#built[@]} -gt 0 ] || { echo "run.sh: no fuzz target to build" >&2; exit 1; }
cmake_targets=()
for t in "${built[@]}"; do cmake_targets+=("fuzz_$t"); done
cmake --build "$build" -j"${MWC_FUZZ_JOBS:-$(nproc)}" --target "${cmake_targets[@]}" >"$work/logs/build.log" 2>&1 ||
  { grep -E 'error|Error' "$work/logs/build.log" | head -n 30 >&2; echo "run.sh: compiling failed" >&2; exit 1; }
bin="$build/fuzz"

# --- run -------------------------------------------------------------------
echo "== running ${built[*]} for ${seconds}s each"
pids=()
for t in "${built[@]}"; do
  mkdir -p "$work/corpus/$t"
  # a unit of the exact target solves a graph of up to 40 vertices twice
  # (and its reference is exponential): seconds under the sanitizers on a
  # loaded machine are no hang
  unit_timeout=10
  [ "$t" = exact ] && unit_timeout=120
  seeds="$here/corpus/$t"
  [ -d "$seeds" ] || seeds=""
  ( cd "$work" && exec env ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
      "$bin/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout="$unit_timeout" \
      -rss_limit_mb=2048 -max_len=4096 -dict="$here/mwc.dict" \
      -artifact_prefix="$work/artifacts/$t-" "$work/corpus/$t" $seeds \
      >"$work/logs/$t.log" 2>&1 ) &
  pids+=($!)
done
failed=()
for i in "${!built[@]}"; do
  wait "${pids[$i]}" || failed+=("${built[$i]}")
done

# --- report ----------------------------------------------------------------
printf '\n%-9s %12s %10s %8s %8s %7s\n' target executions exec/s cov ft corpus
for t in "${built[@]}"; do
  log="$work/logs/$t.log"
  stat() { grep -o "^stat::$1: *[0-9]*" "$log" | grep -o '[0-9]*$' | tail -1 || true; }
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  field() { echo "$last" | grep -o "$1: [0-9]*" | grep -o '[0-9]*$' || true; }
  printf '%-9s %12s %10s %8s %8s %7s\n' "$t" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$(field cov)" "$(field ft)" "$(field corp)"
done
for t in "${built[@]}"; do
  echo "-- $t: final stats"
  grep '^stat::' "$work/logs/$t.log" | sed 's/^/   /' || true
done

if [ ${#failed[@]} -gt 0 ]; then
  keep=1
  for t in "${failed[@]}"; do
    echo
    echo "== $t FAILED; the end of its log ($work/logs/$t.log):"
    tail -n 60 "$work/logs/$t.log"
    for a in "$work/artifacts/$t-"*; do
      [ -f "$a" ] || continue
      echo "-- input $a ($(wc -c <"$a") bytes), first 512 bytes:"
      head -c 512 "$a" | od -An -c | head -40
      echo "-- reproduce: $bin/$t $a"
    done
  done
  echo
  echo "run.sh: FAILED: ${failed[*]} (work folder kept: $work)" >&2
  exit 1
fi
echo "run.sh: no crash, hang or failed check in ${built[*]}"
