#!/usr/bin/env bash
# Whole runs of mwc-exact: wall time (loading included), peak memory, the
# proven weight and the branch and bound's work, median of --repeat runs,
# on one thread and on all cores.
#
#   bench/exact_runs.sh [--build DIR] [--repeat N] [--time S] [--threads "1 N"] [GRAPH...]
#
# Without GRAPHs it makes the two large sparse graphs of bench/README.md with
# mwc-gen (R-MAT 2^20 vertices, edge factor 16; power-law 10^6 vertices,
# 10^7 edges, exponent 2.3) in a temporary folder, removed at the end.
# Defaults: --build build, --repeat 3, --time 600, --threads "1 <cores>".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
repeat=3
limit=600
threads="1 $(nproc)"
graphs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --time) limit=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) graphs+=("$1"); shift ;;
  esac
done
exact="$build/tools/exact/mwc-exact"
gen="$build/tools/gen/mwc-gen"
[ -x "$exact" ] || { echo "exact_runs.sh: $exact not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mwc-exact-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ ${#graphs[@]} -eq 0 ]; then
  [ -x "$gen" ] || { echo "exact_runs.sh: $gen not built" >&2; exit 1; }
  "$gen" rmat 20 15700000 0.57 0.19 0.19 --seed 1 -o "$work/rmat20.txt"
  "$gen" powerlaw 1000000 10000000 2.3 --seed 1 -o "$work/powerlaw6.txt"
  graphs=("$work/rmat20.txt" "$work/powerlaw6.txt")
fi

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
field() { grep -o "\"$1\":[a-z0-9.]*" "$2" | head -1 | cut -d: -f2; }

printf '%-24s %7s %9s %9s %12s %6s %9s %12s\n' graph threads wall_s peak_MB weight proven kernel_n nodes
for g in "${graphs[@]}"; do
  for t in $threads; do
    : > "$work/walls"
    : > "$work/peaks"
    for _ in $(seq "$repeat"); do
      start=$(date +%s.%N)
      /usr/bin/time -f '%M' -o "$work/rss" "$exact" "$g" --threads "$t" --time "$limit" --json > "$work/out"
      end=$(date +%s.%N)
      echo "$end - $start" | bc -l >> "$work/walls"
      echo $(( $(tail -1 "$work/rss") / 1024 )) >> "$work/peaks"
    done
    printf '%-24s %7s %9.2f %9s %12s %6s %9s %12s\n' "$(basename "$g" .txt)" "$t" "$(median < "$work/walls")" \
      "$(median < "$work/peaks")" "$(field weight "$work/out")" "$(field proven "$work/out")" \
      "$(field kernel_vertices "$work/out")" "$(field branch_nodes "$work/out")"
  done
done
