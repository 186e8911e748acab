#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a while, all at once.
#
#   tools/fuzz/run.sh [--ci] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60; --ci: 20). TARGETs: load verify solution
# tokens args run exact formats (default: all; solution only when tools/check
# has its reader). Exits 1 if any target crashes, hangs or fails a check; the input
# that did it is printed and kept (see README.md).
#
# Environment: MWC_FUZZ_CXX (default clang++-14); MWC_FUZZ_WORK, a folder
# that keeps the build, the grown corpora, logs and crash inputs (default:
# a temporary folder, removed at the end unless something was found).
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
all_targets=(load verify solution tokens args run exact formats)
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
mkdir -p "$work/obj" "$work/bin" "$work/logs" "$work/artifacts"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# --- build -----------------------------------------------------------------
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=all -I "$repo")
# The solver's own sources, as CMake builds them into the layer libraries
# (mwc_io ... mwc_driver) of the top CMakeLists.txt.
mapfile -t core < <(awk '/^add_library\(mwc_[a-z]+ STATIC/ {on = 1} on {print} on && /\)/ {on = 0}' \
  "$repo/CMakeLists.txt" | grep -o '[A-Za-z0-9_/.-]*\.cpp')
[ ${#core[@]} -gt 0 ] || { echo "run.sh: no library sources in CMakeLists.txt" >&2; exit 1; }
have_solution=0
[ -f "$repo/tools/check/solution.cpp" ] && grep -q 'parse_solution' "$repo/tools/check/solution.h" 2>/dev/null && have_solution=1
extra=()
[ "$have_solution" = 1 ] && extra+=(tools/check/solution.cpp)
# The exact search library's sources and those of the whole exact run on
# the graph store, as exact/CMakeLists.txt lists them (mwc_exact and
# mwc_exact_store).
exact_src=()
if [ -f "$repo/exact/CMakeLists.txt" ]; then
  mapfile -t exact_src < <(awk '/^add_library\(mwc_exact(_store)? STATIC/ {on = 1} on {print} on && /\)/ {on = 0}' \
    "$repo/exact/CMakeLists.txt" | grep -o '[A-Za-z0-9_/.-]*\.cpp' | sed 's|^|exact/|')
  extra+=("${exact_src[@]}")
fi

# gzip input through zlib, as the CMake build has it when zlib is found
zlib_flags=()
zlib_libs=()
if echo '#include <zlib.h>' | "$cxx" -x c++ -E - >/dev/null 2>&1; then
  zlib_flags=(-DMWC_HAVE_ZLIB)
  zlib_libs=(-lz)
fi
# The formats library (graph files in the common formats, read through
# zlib, which it needs), as the top CMakeLists.txt lists it.
formats_src=()
if [ ${#zlib_libs[@]} -gt 0 ]; then
  mapfile -t formats_src < <(awk '/add_library\(mwc_formats STATIC/ {on = 1} on {print} on && /\)/ {on = 0}' \
    "$repo/CMakeLists.txt" | grep -o '[A-Za-z0-9_/.-]*\.cpp')
  extra+=("${formats_src[@]}")
fi

echo "== building fuzz targets with $cxx in $work"
obj_of() { echo "$work/obj/$(echo "$1" | tr / _).o"; }
compile_pids=()
for src in "${core[@]}" "${extra[@]}"; do
  "$cxx" "${flags[@]}" "${zlib_flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$repo/$src" -o "$(obj_of "$src")" &
  compile_pids+=($!)
done
for p in "${compile_pids[@]}"; do wait "$p" || { echo "run.sh: compiling failed" >&2; exit 1; }; done
core_objs=()
for src in "${core[@]}"; do core_objs+=("$(obj_of "$src")"); done

built=()
for t in "${targets[@]}"; do
  objs=("${core_objs[@]}")
  if [ "$t" = exact ]; then
    if [ ${#exact_src[@]} = 0 ]; then
      echo "-- exact: skipped, no exact search library"
      continue
    fi
    for src in "${exact_src[@]}"; do objs+=("$(obj_of "$src")"); done
  fi
  if [ "$t" = formats ]; then
    if [ ${#formats_src[@]} = 0 ]; then
      echo "-- formats: skipped, no formats library (or no zlib)"
      continue
    fi
    for src in "${formats_src[@]}"; do objs+=("$(obj_of "$src")"); done
  fi
  if [ "$t" = solution ]; then
    if [ "$have_solution" = 0 ]; then
      echo "-- solution: skipped, tools/check has no separately callable solution reader"
      continue
    fi
    objs+=("$(obj_of tools/check/solution.cpp)")
  fi
  "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined "$here/${t}_fuzz.cpp" "${objs[@]}" "${zlib_libs[@]}" -o "$work/bin/$t"
  built+=("$t")
done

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
      "$work/bin/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout="$unit_timeout" \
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
      echo "-- reproduce: $work/bin/$t $a"
    done
  done
  echo
  echo "run.sh: FAILED: ${failed[*]} (work folder kept: $work)" >&2
  exit 1
fi
echo "run.sh: no crash, hang or failed check in ${built[*]}"
