#!/usr/bin/env bash
# Whole runs of mwc-gen and mwc-convert, the figures of tools/gen/README.md
# and tools/convert/README.md: wall seconds and peak memory (/usr/bin/time),
# medians of --repeat runs, each program writing to a file.
#
#   bench/tool_runs.sh [--build DIR] [--repeat N]
#
# mwc-gen: uniform 10^6 vertices / 10^7 edges, powerlaw 10^6 / 10^7 (2.3),
# rmat 20 / 10^7 and rmat 20 / 15.7 * 10^6 (0.57 0.19 0.19), seed 1; then
# powerlaw and rmat / 10^7 streamed (--stream), as text and as binary files.
# mwc-convert: an edge list of 10^7 random lines on 10^6 vertices (the
# uniform graph's edges, 0-based "u v" lines), ids kept and --renumber, and
# the same list gzip-compressed (gzip -6). Defaults: --build build,
# --repeat 3. Prints the machine (cores, processor) and the load first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
repeat=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tool_runs.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
gen="$build/tools/gen/mwc-gen"
convert="$build/tools/convert/mwc-convert"
for p in "$gen" "$convert"; do
  [ -x "$p" ] || { echo "tool_runs.sh: $p not built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "tool_runs.sh: needs /usr/bin/time (Debian: time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mwc-tools-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uptime | sed 's/.*load/load/')"
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# NAME COMMAND...: median wall seconds and peak MiB of R runs
timed() {
  local name=$1
  shift
  : > "$work/walls"
  : > "$work/peaks"
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null
    read -r wall kb < "$work/time"
    echo "$wall" >> "$work/walls"
    echo "$kb" >> "$work/peaks"
  done
  printf '%-40s %8.2f %9.0f\n' "$name" "$(median < "$work/walls")" "$(median < "$work/peaks" | awk '{print $1 / 1024}')"
}

printf '%-40s %8s %9s\n' run wall_s peak_MiB
timed "gen uniform 1e6 1e7" "$gen" uniform 1000000 10000000 --seed 1 -o "$work/uniform.txt"
timed "gen powerlaw 1e6 1e7 2.3" "$gen" powerlaw 1000000 10000000 2.3 --seed 1 -o "$work/out.txt"
timed "gen rmat 20 1e7" "$gen" rmat 20 10000000 0.57 0.19 0.19 --seed 1 -o "$work/out.txt"
timed "gen rmat 20 15.7e6" "$gen" rmat 20 15700000 0.57 0.19 0.19 --seed 1 -o "$work/out.txt"
timed "gen powerlaw 1e6 1e7 2.3 --stream" "$gen" powerlaw 1000000 10000000 2.3 --stream --seed 1 -o "$work/out.txt"
timed "gen rmat 20 1e7 --stream" "$gen" rmat 20 10000000 0.57 0.19 0.19 --stream --seed 1 -o "$work/out.txt"
timed "gen powerlaw 1e6 1e7 2.3 --stream, binary" "$gen" powerlaw 1000000 10000000 2.3 --stream --seed 1 -o "$work/out.mwcb"
timed "gen rmat 20 1e7 --stream, binary" "$gen" rmat 20 10000000 0.57 0.19 0.19 --stream --seed 1 -o "$work/out.mwcb"

awk '$1 == "e" {print $2 - 1, $3 - 1}' "$work/uniform.txt" > "$work/edges.txt"
gzip -6 -c "$work/edges.txt" > "$work/edges.txt.gz"
echo "edge list: $(wc -l < "$work/edges.txt") lines, $(($(stat -c %s "$work/edges.txt") / 1000000)) MB; gzip -6: $(($(stat -c %s "$work/edges.txt.gz") / 1000000)) MB"
timed "convert edge list, ids kept" "$convert" "$work/edges.txt" "$work/out.txt"
timed "convert edge list, --renumber" "$convert" --renumber "$work/edges.txt" "$work/out.txt"
timed "convert edge list .gz, ids kept" "$convert" "$work/edges.txt.gz" "$work/out.txt"
