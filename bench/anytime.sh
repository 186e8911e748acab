#!/usr/bin/env bash
# The best clique of mwc-exact at every moment of a run against what mwc
# finds in the same time on the same graph.
#
#   bench/anytime.sh [--build DIR] [--time S] [--moments "0.1 0.5 1 2 3 5 10"]
#                    [--samples "64 1024"] [--seeds "1"] [--threads N] [--jobs J] GRAPH...
#
# One `mwc-exact GRAPH --threads N --time S --json` run (S: the last moment,
# default 10) gives its history of improvements, [[seconds, weight], ...];
# its weight at moment t is that of the last improvement at or before t.
# Then `mwc GRAPH SEED T 1 U` for every whole second T among the moments,
# every seed and every upper sample count U; mwc's figure at T is the
# heaviest of them. mwc takes whole seconds of processor time, so a moment
# below one second is held against its 1 s figure, a check stricter than
# needed: when mwc's run of 1 s reports its best clique found later than
# the moment, a shortfall there is marked "?" (mwc may not have had it yet),
# else "<". Both clocks start after the file is read.
#
# mwc runs J at a time (default 4; they count processor time), after the
# mwc-exact run, which runs alone (it counts wall time). Defaults: --build
# build, --threads 1, --samples "64 1024", --seeds 1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
limit=""
moments="0.1 0.5 1 2 3 5 10"
samples="64 1024"
seeds="1"
threads=1
jobs=4
graphs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --time) limit=$2; shift 2 ;;
    --moments) moments=$2; shift 2 ;;
    --samples) samples=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "anytime.sh: unknown option $1" >&2; exit 2 ;;
    *) graphs+=("$1"); shift ;;
  esac
done
[ ${#graphs[@]} -gt 0 ] || { echo "anytime.sh: no graph files (see --help)" >&2; exit 2; }
exact="$build/tools/exact/mwc-exact"
mwc="$build/mwc"
[ -x "$exact" ] || { echo "anytime.sh: $exact not built" >&2; exit 1; }
[ -x "$mwc" ] || { echo "anytime.sh: $mwc not built" >&2; exit 1; }
last=$(for t in $moments; do echo "$t"; done | sort -g | tail -1)
[ -n "$limit" ] || limit=$last
# the whole seconds mwc is asked for: 1 for the moments below it
seconds=$(for t in $moments; do awk -v t="$t" 'BEGIN { s = int(t); if (s < t) s++; if (s < 1) s = 1; print s }'; done |
  sort -n -u)

work=$(mktemp -d "${TMPDIR:-/tmp}/mwc-anytime.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "mwc-exact --threads $threads --time $limit; mwc seeds $seeds, upper sample counts $samples"
printf '%-22s' graph
for t in $moments; do printf ' %15s' "t=$t"; done
echo "   (mwc-exact/mwc at each moment)"

for g in "${graphs[@]}"; do
  name=$(basename "$g")
  name=${name%.*}
  "$exact" "$g" --threads "$threads" --time "$limit" --json > "$work/exact.json"
  # the history as lines "seconds weight"
  grep -o '"history":\[[][0-9.,e+-]*\]' "$work/exact.json" | sed 's/^"history"://' |
    tr -d '[' | tr ']' '\n' | sed 's/^,//' | tr ',' ' ' | sed '/^ *$/d' > "$work/history"
  # mwc runs, J at a time: one output file each
  n=0
  for s in $seconds; do
    for seed in $seeds; do
      for u in $samples; do
        "$mwc" "$g" "$seed" "$s" 1 "$u" > "$work/mwc.$s.$seed.$u" 2>/dev/null &
        n=$((n + 1))
        if [ "$n" -ge "$jobs" ]; then wait -n || true; n=$((n - 1)); fi
      done
    done
  done
  wait
  printf '%-22s' "$name"
  for t in $moments; do
    ew=$(awk -v t="$t" '$1 <= t { w = $2 } END { printf "%.0f\n", w + 0 }' "$work/history")
    s=$(awk -v t="$t" 'BEGIN { s = int(t); if (s < t) s++; if (s < 1) s = 1; print s }')
    # the heaviest of mwc's runs of s seconds, and the time its run found it
    read -r mw mt < <(cat "$work"/mwc."$s".* | awk 'NF >= 7 && ($5 == "h" || $5 == "x") { if ($2 + 0 > w + 0 || w == "") { w = $2; at = $3 } else if ($2 + 0 == w + 0 && $3 + 0 < at + 0) at = $3 } END { printf "%.0f %s\n", w + 0, at + 0 }')
    mark=" "
    if [ "$ew" -lt "$mw" ]; then
      if awk -v t="$t" -v at="$mt" 'BEGIN { exit !(at > t) }'; then mark="?"; else mark="<"; fi
    fi
    printf ' %15s' "$ew/$mw$mark"
  done
  echo
done
