#!/usr/bin/env bash
# mwc-exact and mwc side by side on the real sparse graphs shipped in
# tests/data, and on a dense random graph made by mwc-gen (400 vertices,
# density 0.95, seed 1: dense-400 of tools/bench/runs.sh): for each, the wall
# seconds of a whole mwc-exact run (loading included, --time TIME_LIMIT) and
# of a whole mwc run of TIME_LIMIT seconds, medians of --repeat runs taken in
# turn, with the weights and what each program knows about them (mwc-exact:
# proven, or its upper bound; mwc: its mark, x = proven, h = not), and when
# mwc found its best clique (processor seconds into its search).
#
#   bench/which_program.sh [--build DIR] [--repeat N] [--time TIME_LIMIT] [--threads N]
#
# Defaults: --build build, --repeat 3, --time 10, mwc-exact on all cores.
# Prints the machine (cores, processor) and the load average first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
repeat=3
limit=10
threads=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --time) limit=$2; shift 2 ;;
    --threads) threads=(--threads "$2"); shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "which_program.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
mwc="$build/mwc"
exact="$build/tools/exact/mwc-exact"
convert="$build/tools/convert/mwc-convert"
gen="$build/tools/gen/mwc-gen"
for p in "$mwc" "$exact" "$convert" "$gen"; do
  [ -x "$p" ] || { echo "which_program.sh: $p not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mwc-which.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$convert" "$repo/tests/data/convert/ca-GrQc.txt" "$work/ca-GrQc.txt"
"$gen" uniform 400 75810 --seed 1 -o "$work/dense-400.txt"
graphs=("$repo/tests/data/bio-yeast.txt" "$repo/tests/data/facebook.txt" "$work/ca-GrQc.txt" "$work/dense-400.txt")

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uptime | sed 's/.*load/load/')"
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }

printf '%-12s %8s %-15s | %8s %6s %9s %4s\n' graph exact_s "exact weight" mwc_s weight found mark
for g in "${graphs[@]}"; do
  : > "$work/e"
  : > "$work/m"
  for _ in $(seq "$repeat"); do
    t=$(now)
    "$exact" "$g" --time "$limit" "${threads[@]}" --json > "$work/exact.json"
    awk -v a="$(now)" -v b="$t" 'BEGIN {print a - b}' >> "$work/e"
    t=$(now)
    "$mwc" "$g" 1 "$limit" 1 64 > "$work/mwc.out"
    awk -v a="$(now)" -v b="$t" 'BEGIN {print a - b}' >> "$work/m"
  done
  ew=$(grep -o '"weight":[0-9]*' "$work/exact.json" | head -1 | cut -d: -f2)
  proven=$(grep -o '"proven":[a-z]*' "$work/exact.json" | cut -d: -f2)
  read -r _ mw found _ mark _ < "$work/mwc.out"
  if [ "$proven" = true ]; then ew="$ew proven"
  else ew="$ew <= $(grep -o '"upper_bound":[0-9]*' "$work/exact.json" | cut -d: -f2)"; fi
  printf '%-12s %8.3f %-15s | %8.3f %6s %9s %4s\n' "$(basename "$g" .txt)" "$(median < "$work/e")" "$ew" \
    "$(median < "$work/m")" "$mw" "$found" "$mark"
done
echo "(time limit $limit s; found: processor seconds into mwc's search when it found its clique, of the last run)"
