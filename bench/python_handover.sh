#!/usr/bin/env bash
# The Python package's figures (python/README.md "Speed"): the hand-over of
# a networkx graph of 10^6 edges and of numpy arrays of 10^7 edges to the
# solver, and with --solve whole solves and the answer to a SIGINT, by
# python/bench/handover.py against the package of a build folder.
#
#   bench/python_handover.sh [--build DIR] [--repeat N] [--solve]
#
# Defaults: --build build, --repeat 5; the interpreter is the one the
# package was built for (PYTHON=... to name another of the same version).
# Needs python3-networkx and python3-numpy. Prints the machine (cores,
# processor), the load and the versions first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --repeat) args+=(--repeat "$2"); shift 2 ;;
    --solve) args+=(--solve); shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "python_handover.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -d "$build/python/mwc" ] || { echo "python_handover.sh: no Python package in $build/python (python3-dev, pybind11-dev)" >&2; exit 1; }
python=${PYTHON:-$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")}
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uptime | sed 's/.*load/load/')"
PYTHONPATH="$build/python" "$python" -c 'import sys, networkx, numpy; print("python", sys.version.split()[0], "networkx", networkx.__version__, "numpy", numpy.__version__)'
PYTHONPATH="$build/python" "$python" "$repo/python/bench/handover.py" "${args[@]}"
