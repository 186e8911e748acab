#!/usr/bin/env bash
# Whole-run figures of mwc on generated graphs: the time and peak memory of
# loading and checking a file, and the tries per second and best weight of a
# search. Each figure is the median of several runs. See bench/README.md.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: tools/bench/runs.sh [BUILD_DIR] [options]
       tools/bench/runs.sh [BUILD_DIR] --vs-plain [--graphs LIST] [--times LIST]
                           [--load-graphs LIST] [--repeat R] [--keep DIR] [--no-build]

  BUILD_DIR        build folder (default: build in the repository); mwc and
                   mwc-gen are built there first (configured as Release when
                   the folder has no CMake cache yet)
  --sizes LIST     edge counts, comma-separated, e.g. 1e5,1e6 (default 1e5,1e6,1e7)
  --repeat R       runs of each measurement; the median is shown (default 3)
  --time T         time limit of the search runs, in seconds (default 10)
  --keep DIR       write the graphs to DIR and keep them; graphs already
                   there are used again (default: a temporary folder, removed)
  --no-build       use the binaries in BUILD_DIR as they are
  -h, --help       this text

  --vs-plain       runs mwc-plain (the search without the speed work, built
                   from tools/bench/plain) beside mwc, A B A B ..., on the
                   same file and arguments, and reports ratios:
    --graphs LIST    search graphs by name (default: all of them, see below)
    --times LIST     time limits of the search runs (default 5,60)
    --load-graphs LIST  graphs for load and check (default powerlaw-1e7)
  Each search pair gives the ratio of tries per processor second (both
  programs make the same tries, so it is a pure speed ratio); each load pair
  the ratio of wall seconds and of peak memory of "FILE 1 -1 1 64". The
  tables show medians over the R pairs.
  Graphs (mwc-gen, seed 1, default weights):
    powerlaw-120k   powerlaw 120000 1500000 2.2
    powerlaw-1m     powerlaw 1000000 5000000 2.5
    rmat-17         rmat 17 740000 0.57 0.19 0.19
    rmat-20         rmat 20 15700000 0.57 0.19 0.19
    dense-150       uniform 150 10058        (density 0.9)
    dense-400       uniform 400 75810        (density 0.95)
    dense-1000      uniform 1000 249750      (density 0.5)
    powerlaw-1e7    powerlaw 1000000 10000000 2.3

For each edge count M two graphs are made with mwc-gen: powerlaw with
N = M/10 vertices and exponent 2.3, and rmat with 2^SCALE nearest M/15,
a, b, c = 0.57, 0.19, 0.19 (default weights, seed 1). Then, R times each:
  load:   mwc FILE 1 -1 1 64   wall seconds, peak resident memory
  search: mwc FILE 1 T 1 64    tries per second = (TRIES - 1) / T, best weight
EOF
}

die() {
  echo "runs.sh: $*" >&2
  exit 2
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$repo/build"
sizes="1e5,1e6,1e7"
repeat=3
tlimit=10
keep=""
do_build=1
vs_plain=0
graph_names="powerlaw-120k,powerlaw-1m,rmat-17,rmat-20,dense-150,dense-400,dense-1000"
time_list="5,60"
load_names="powerlaw-1e7"

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes | --repeat | --time | --keep | --graphs | --times | --load-graphs)
      [ $# -ge 2 ] || die "$1 needs a value"
      case "$1" in
        --graphs) graph_names=$2 ;;
        --times) time_list=$2 ;;
        --load-graphs) load_names=$2 ;;
        --sizes) sizes=$2 ;;
        --repeat) repeat=$2 ;;
        --time) tlimit=$2 ;;
        --keep) keep=$2 ;;
      esac
      shift 2
      ;;
    --sizes=*) sizes=${1#*=}; shift ;;
    --repeat=*) repeat=${1#*=}; shift ;;
    --time=*) tlimit=${1#*=}; shift ;;
    --keep=*) keep=${1#*=}; shift ;;
    --no-build) do_build=0; shift ;;
    --vs-plain) vs_plain=1; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; die "unknown option $1" ;;
    *) build=$1; shift ;;
  esac
done

[[ $repeat =~ ^[1-9][0-9]*$ ]] || die "--repeat wants a positive integer, not \"$repeat\""
[[ $tlimit =~ ^[1-9][0-9]*$ ]] || die "--time wants a positive whole number of seconds, not \"$tlimit\""
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian package: time)"

# Edge counts: 1e5, 2.5e6 or plain integers.
edge_counts=()
IFS=',' read -r -a size_list <<<"$sizes"
for s in "${size_list[@]}"; do
  [[ $s =~ ^[0-9]+(\.[0-9]+)?([eE][0-9]+)?$ ]] || die "bad size \"$s\" (e.g. 1e6 or 250000)"
  m=$(awk -v s="$s" 'BEGIN { printf "%.0f", s + 0 }')
  [ "$m" -ge 100 ] || die "size $s is below 100 edges"
  edge_counts+=("$m")
done
[ ${#edge_counts[@]} -gt 0 ] || die "no sizes"

# Build.
if [ "$do_build" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "configuring $build (Release)" >&2
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  if [ "$vs_plain" = 1 ]; then
    echo "building mwc, mwc-plain and mwc-gen in $build" >&2
    cmake --build "$build" -j"$(nproc)" --target mwc mwc-plain mwc-gen >/dev/null
  else
    echo "building mwc and mwc-gen in $build" >&2
    cmake --build "$build" -j"$(nproc)" --target mwc mwc-gen >/dev/null
  fi
fi
mwc="$build/mwc"
gen="$build/tools/gen/mwc-gen"
[ -x "$mwc" ] || die "no $mwc"
[ -x "$gen" ] || die "no $gen"
plain="$build/tools/bench/plain/mwc-plain"
[ "$vs_plain" = 0 ] || [ -x "$plain" ] || die "no $plain"
if [ -f "$build/CMakeCache.txt" ]; then
  cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  type=$(cache_value CMAKE_BUILD_TYPE)
  [ "$type" = Release ] || echo "runs.sh: warning: $build is a '$type' build, not Release" >&2
  [ "$(cache_value MWC_SANITIZE)" != ON ] || echo "runs.sh: warning: $build has sanitizers on" >&2
  [ "$(cache_value MWC_ASSERT)" != ON ] || echo "runs.sh: warning: $build has assertions on" >&2
fi

scratch=$(mktemp -d /tmp/mwc-runs-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  graphs=$(cd "$keep" && pwd)
else
  graphs="$scratch"
fi

# Median of the numbers given as arguments (mean of the middle two for an
# even count).
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { printf "%.6f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Field of a /usr/bin/time -v report, by the text before ": ".
time_field() {
  awk -v key="$2" '{ sub(/^[ \t]+/, "") }
    index($0, key ": ") == 1 { print substr($0, length(key) + 3) }' "$1"
}

cpu_seconds() {
  awk -v u="$(time_field "$1" "User time (seconds)")" -v s="$(time_field "$1" "System time (seconds)")" \
    'BEGIN { print u + s }'
}

peak_mib() {
  awk -v k="$(time_field "$1" "Maximum resident set size (kbytes)")" 'BEGIN { printf "%.1f", k / 1024 }'
}

# Runs mwc under /usr/bin/time; the report goes to $scratch/time, the output
# to $scratch/out, the wall seconds (to the millisecond; the report has only
# hundredths) to $wall. Stops the script if the run fails or the clique does
# not verify.
timed_run() {
  local status=0 t0 t1 program=${program:-$mwc}
  t0=$(date +%s%N)
  /usr/bin/time -v -o "$scratch/time" "$program" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  if [ "$status" != 0 ] || ! grep -qx "solution verified." "$scratch/out"; then
    echo "runs.sh: $(basename "$program") $* failed (status $status):" >&2
    head -5 "$scratch/out" "$scratch/err" >&2
    exit 1
  fi
}

# Makes the graph unless it is there already (from an earlier --keep run).
make_graph() {
  local file=$1
  shift
  if [ -s "$file" ]; then
    echo "using $file" >&2
    return
  fi
  echo "generating $(basename "$file"): mwc-gen $*" >&2
  "$gen" "$@" -o "$file.part" || { rm -f "$file.part"; exit 1; }
  mv "$file.part" "$file"
}

# --vs-plain: mwc beside mwc-plain.
if [ "$vs_plain" = 1 ]; then
  graph_args() {
    case "$1" in
      powerlaw-120k) echo powerlaw 120000 1500000 2.2 ;;
      powerlaw-1m) echo powerlaw 1000000 5000000 2.5 ;;
      rmat-17) echo rmat 17 740000 0.57 0.19 0.19 ;;
      rmat-20) echo rmat 20 15700000 0.57 0.19 0.19 ;;
      dense-150) echo uniform 150 10058 ;;
      dense-400) echo uniform 400 75810 ;;
      dense-1000) echo uniform 1000 249750 ;;
      powerlaw-1e7) echo powerlaw 1000000 10000000 2.3 ;;
      *) return 1 ;;
    esac
  }
  IFS=',' read -r -a search_graphs <<<"$graph_names"
  IFS=',' read -r -a limits <<<"$time_list"
  IFS=',' read -r -a load_graphs <<<"$load_names"
  for g in "${search_graphs[@]}" "${load_graphs[@]}"; do
    [ -z "$g" ] || graph_args "$g" >/dev/null || die "unknown graph \"$g\""
  done
  for T in "${limits[@]}"; do
    [[ $T =~ ^[1-9][0-9]*$ ]] || die "--times wants whole numbers of seconds, not \"$T\""
  done
  # Tries per processor second of the run just made: (TRIES - 1) / T after
  # the time limit; after mark x, TRIES over the search's share of the CPU
  # seconds (the run's less those of a load-and-check run of the same file).
  rate_of() {
    local T=$1 load_cpu=$2 mark tries
    read -r _ _ _ _ mark tries _ <"$scratch/out"
    if [ "$mark" = x ]; then
      awk -v t="$tries" -v c="$(cpu_seconds "$scratch/time")" -v l="$load_cpu" \
        'BEGIN { s = c - l; if (s >= 0.05) printf "%.1f", t / s; else print "nan" }'
    else
      awk -v t="$tries" -v T="$T" 'BEGIN { printf "%.1f", (t - 1) / T }'
    fi
  }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b == "nan" || b == 0) print "nan"; else printf "%.4f", a / b }'; }
  finite() { local x; for x in "$@"; do [ "$x" = nan ] || echo "$x"; done; }
  med() { local v; v=$(finite "$@"); [ -n "$v" ] && median $v || echo nan; }

  search_rows=() load_rows=()
  for g in "${search_graphs[@]}"; do
    [ -n "$g" ] || continue
    file="$graphs/$g.txt"
    make_graph "$file" $(graph_args "$g")
    # CPU seconds of loading and checking, for runs that end with mark x
    program=$mwc timed_run "$file" 1 -1 1 64
    cpu_a=$(cpu_seconds "$scratch/time")
    program=$plain timed_run "$file" 1 -1 1 64
    cpu_b=$(cpu_seconds "$scratch/time")
    for T in "${limits[@]}"; do
      ra=() rb=() rr=() wa="" wb=""
      for ((r = 1; r <= repeat; ++r)); do
        echo "  $g T=$T pair $r/$repeat" >&2
        program=$mwc timed_run "$file" 1 "$T" 1 64
        a=$(rate_of "$T" "$cpu_a")
        wa=$(awk 'NR == 1 { print $2 }' "$scratch/out")
        program=$plain timed_run "$file" 1 "$T" 1 64
        b=$(rate_of "$T" "$cpu_b")
        wb=$(awk 'NR == 1 { print $2 }' "$scratch/out")
        ra+=("$a") rb+=("$b") rr+=("$(ratio "$a" "$b")")
      done
      search_rows+=("$(printf '%-15s %5s %12s %12s %8s %9s %9s' "$g" "$T" \
        "$(printf %.0f "$(med "${ra[@]}")")" "$(printf %.0f "$(med "${rb[@]}")")" \
        "$(printf %.2f "$(med "${rr[@]}")")" "$wa" "$wb")")
    done
  done
  for g in "${load_graphs[@]}"; do
    [ -n "$g" ] || continue
    file="$graphs/$g.txt"
    make_graph "$file" $(graph_args "$g")
    sa=() sb=() st=() ma=() mb=() mr=()
    for ((r = 1; r <= repeat; ++r)); do
      echo "  $g load pair $r/$repeat" >&2
      program=$mwc timed_run "$file" 1 -1 1 64
      a=$wall
      x=$(peak_mib "$scratch/time")
      program=$plain timed_run "$file" 1 -1 1 64
      b=$wall
      y=$(peak_mib "$scratch/time")
      sa+=("$a") sb+=("$b") st+=("$(ratio "$a" "$b")") ma+=("$x") mb+=("$y") mr+=("$(ratio "$x" "$y")")
    done
    load_rows+=("$(printf '%-15s %9s %9s %7s %10s %10s %7s' "$g" \
      "$(printf %.3f "$(med "${sa[@]}")")" "$(printf %.3f "$(med "${sb[@]}")")" "$(printf %.3f "$(med "${st[@]}")")" \
      "$(printf %.1f "$(med "${ma[@]}")")" "$(printf %.1f "$(med "${mb[@]}")")" "$(printf %.3f "$(med "${mr[@]}")")")")
  done

  echo
  echo "mwc beside mwc-plain, medians of $repeat pairs (A B A B ...); $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ ${#search_rows[@]} -gt 0 ]; then
    echo "search, mwc FILE 1 T 1 64: tries per processor second"
    printf '%-15s %5s %12s %12s %8s %9s %9s\n' graph T mwc mwc-plain ratio weight plain_wt
    printf '%s\n' "${search_rows[@]}"
  fi
  if [ ${#load_rows[@]} -gt 0 ]; then
    echo "load and check, mwc FILE 1 -1 1 64: wall seconds and peak MiB"
    printf '%-15s %9s %9s %7s %10s %10s %7s\n' graph mwc_s plain_s ratio mwc_MiB plain_MiB ratio
    printf '%s\n' "${load_rows[@]}"
  fi
  if [ -n "$keep" ]; then echo "graphs kept in $graphs"; fi
  exit 0
fi

rows=()
early=0
for m in "${edge_counts[@]}"; do
  n=$((m / 10))
  scale=$(awk -v x="$m" 'BEGIN { x /= 15; s = 0; while (s < 30 && 2 ^ (s + 1) <= x) s++;
    if (x * x > 2 ^ (2 * s + 1)) s++; print s }')
  for model in powerlaw rmat; do
    file="$graphs/$model-$m.txt"
    if [ "$model" = powerlaw ]; then
      make_graph "$file" powerlaw "$n" "$m" 2.3
    else
      make_graph "$file" rmat "$scale" "$m" 0.57 0.19 0.19
    fi
    read -r _ _ gn gm _ < <(grep -m1 '^p ' "$file")
    mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1e6 }')

    load_wall=() load_mem=() load_cpu=()
    for ((r = 1; r <= repeat; ++r)); do
      echo "  $model-$m load $r/$repeat" >&2
      timed_run "$file" 1 -1 1 64
      load_wall+=("$wall")
      load_mem+=("$(peak_mib "$scratch/time")")
      load_cpu+=("$(cpu_seconds "$scratch/time")")
    done
    load_cpu_median=$(median "${load_cpu[@]}")

    rates=() weights=() search_mem=() marks=""
    for ((r = 1; r <= repeat; ++r)); do
      echo "  $model-$m search $r/$repeat" >&2
      timed_run "$file" 1 "$tlimit" 1 64
      read -r _ weight _ _ mark tries _ <"$scratch/out"
      if [ "$mark" = x ]; then
        # Ended before the limit: tries per CPU second of the search, that
        # is of the run less the load-and-check run.
        # Both CPU times come in hundredths: below 0.05 s the difference
        # says nothing, and the run gives no rate.
        rate=$(awk -v t="$tries" -v c="$(cpu_seconds "$scratch/time")" -v l="$load_cpu_median" \
          'BEGIN { s = c - l; if (s >= 0.05) printf "%.0f", t / s }')
        marks="x"
        early=1
      else
        rate=$(awk -v t="$tries" -v T="$tlimit" 'BEGIN { printf "%.0f", (t - 1) / T }')
      fi
      [ -z "$rate" ] || rates+=("$rate")
      weights+=("$weight")
      search_mem+=("$(peak_mib "$scratch/time")")
    done
    wmin=$(printf '%s\n' "${weights[@]}" | sort -g | head -1)
    wmax=$(printf '%s\n' "${weights[@]}" | sort -g | tail -1)
    rate="n/a"
    [ ${#rates[@]} -eq 0 ] || rate=$(printf '%.0f' "$(median "${rates[@]}")")
    [ -z "$marks" ] || rate="$rate*"
    rows+=("$(printf '%-17s %9s %10s %8s %8s %9s %10s %9s %-15s %9s' \
      "$model-$m" "$gn" "$gm" "$mb" "$(printf %.3f "$(median "${load_wall[@]}")")" \
      "$(printf %.1f "$(median "${load_mem[@]}")")" \
      "$rate" "$(printf %.0f "$(median "${weights[@]}")")" "$wmin..$wmax" "$(printf %.1f "$(median "${search_mem[@]}")")")")
  done
done

echo
echo "mwc, median of $repeat runs each; search runs with a ${tlimit} s time limit; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-17s %9s %10s %8s %8s %9s %10s %9s %-15s %9s\n' \
  graph vertices edges file_MB load_s load_MiB tries/s weight "weight range" search_MiB
printf '%s\n' "${rows[@]}"
if [ "$early" = 1 ]; then
  echo "* some search runs ended early (mark x: the reductions deleted every vertex); for those,"
  echo "  tries per second = TRIES / (CPU seconds of the run - median CPU seconds of the load runs),"
  echo "  the median over the runs where that difference is at least 0.05 s (n/a: none was)"
fi
if [ -n "$keep" ]; then echo "graphs kept in $graphs"; fi
