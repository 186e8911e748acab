#!/usr/bin/env bash
# The two graphs of 10^9 edges the bounded-memory runs are measured on,
# written by mwc-gen as binary graph files, each timed once (wall seconds,
# peak memory by /usr/bin/time): they take minutes and about 9.7 GB of disk
# each.
#
#   bench/gen_big.sh DIR [--build DIR] [--threads T] [--text]
#
# DIR/rmat26.mwcb:   rmat 26 1073741824 0.57 0.19 0.19 --seed 1 --stream
# DIR/powerlaw1e8.mwcb: powerlaw 100000000 1000000000 2.3 --seed 1 --stream
# --text also times each graph written as text (about 20 GB), removed as
# soon as it is measured. Defaults: --build build, all cores.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
threads=()
text=0
dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --threads) threads=(--threads "$2"); shift 2 ;;
    --text) text=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "gen_big.sh: unknown argument $1" >&2; exit 2 ;;
    *) dir=$1; shift ;;
  esac
done
[ -n "$dir" ] || { echo "gen_big.sh: name the folder for the files" >&2; exit 2; }
gen="$build/tools/gen/mwc-gen"
[ -x "$gen" ] || { echo "gen_big.sh: $gen not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "gen_big.sh: needs /usr/bin/time (Debian: time)" >&2; exit 1; }
mkdir -p "$dir"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uptime | sed 's/.*load/load/')"

# NAME OUTPUT MODEL...: one timed run
timed() {
  local name=$1 out=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$dir/.time" "$gen" "$@" --seed 1 --stream "${threads[@]}" -o "$out"
  read -r wall kb < "$dir/.time"
  rm -f "$dir/.time"
  printf '%-32s %8.1f s %8.0f MiB %8.2f GB  (%s)\n' "$name" "$wall" "$((kb / 1024))" \
    "$(stat -c %s "$out" | awk '{print $1 / 1e9}')" "$(uptime | sed 's/.*load/load/')"
}

rmat=(rmat 26 1073741824 0.57 0.19 0.19)
powerlaw=(powerlaw 100000000 1000000000 2.3)
timed "rmat 26, 2^30 edges, binary" "$dir/rmat26.mwcb" "${rmat[@]}"
timed "powerlaw 1e8, 1e9 edges, binary" "$dir/powerlaw1e8.mwcb" "${powerlaw[@]}"
if [ "$text" = 1 ]; then
  timed "rmat 26, 2^30 edges, text" "$dir/rmat26.txt" "${rmat[@]}"
  rm -f "$dir/rmat26.txt"
  timed "powerlaw 1e8, 1e9 edges, text" "$dir/powerlaw1e8.txt" "${powerlaw[@]}"
  rm -f "$dir/powerlaw1e8.txt"
fi
