"""Times the hand-over of a graph to the solver: a networkx graph, and
numpy edge arrays, turned into the solver's graph store (the conversion,
not the search). Medians of --repeat runs, each figure measured side by side
with the others in one process.

    PYTHONPATH=BUILD/python /usr/bin/python3 python/bench/handover.py [--repeat 5] [--solve]

--solve also times whole solves of the same graphs (hand-over and search)
and how long a SIGINT raised 0.5 s into a solve of the largest one takes
to come back as KeyboardInterrupt.
"""

import argparse
import gc
import random
import signal
import statistics
import threading
import time

import networkx as nx
import numpy as np

import mwc


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


def median_of(repeat, f):
    return statistics.median(timed(f) for _ in range(repeat))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--solve", action="store_true")
    args = ap.parse_args()

    rng = np.random.default_rng(1)
    # networkx: 10^6 edges on 10^5 nodes with string labels and weights
    t = time.perf_counter()
    n_nx, m_nx = 100_000, 1_000_000
    G = nx.gnm_random_graph(n_nx, m_nx, seed=1)
    G = nx.relabel_nodes(G, {i: f"v{i}" for i in G})
    r = random.Random(1)
    for u in G:
        G.nodes[u]["weight"] = r.randint(1, 200)
    print(f"networkx graph of {G.number_of_nodes()} nodes, {G.number_of_edges()} edges built in "
          f"{time.perf_counter() - t:.1f} s")

    # arrays: 10^7 edges on 10^6 vertices
    n, m = 1_000_000, 10_000_000
    edges = rng.integers(0, n, size=(m, 2), dtype=np.int64)
    edges32 = edges.astype(np.int32)
    weights = rng.integers(1, 200, size=n, dtype=np.int64)

    figures = [
        ("networkx, 10^6 edges, weight='weight'", lambda: mwc._from_networkx(G, "weight")),
        ("networkx, 10^6 edges, weight=None", lambda: mwc._from_networkx(G, None)),
        ("arrays, 10^7 edges, int64 (m, 2)", lambda: mwc._mwc.from_arrays(n, edges, weights)),
        ("arrays, 10^7 edges, int32 (m, 2)", lambda: mwc._mwc.from_arrays(n, edges32, weights)),
    ]
    for name, f in figures:
        f()  # warm-up: first-touch page faults of the allocator
    results = {name: [] for name, _ in figures}
    for _ in range(args.repeat):  # interleaved, so that noise hits every figure alike
        for name, f in figures:
            results[name].append(timed(f))
    print(f"hand-over, median of {args.repeat} (min .. max), seconds:")
    for name, _ in figures:
        times = results[name]
        print(f"  {name:40s} {statistics.median(times):6.3f}  ({min(times):.3f} .. {max(times):.3f})")

    if args.solve:
        for name, f in [
            ("solve, networkx 10^6 edges", lambda: mwc.solve(G)),
            ("solve_arrays, 10^7 edges", lambda: mwc.solve_arrays(n, edges, weights)),
        ]:
            res = []
            def run():
                res.append(f())
            s = median_of(args.repeat, run)
            print(f"  {name:40s} {s:6.3f}  weight {res[-1].weight} proven {res[-1].proven}")
        # A full collection of the cyclic garbage collector walks every object of
        # the networkx graph (about a second here) in whichever thread allocates:
        # in the timer's thread it would hold back the signal itself.
        gc.collect()
        gc.freeze()
        latencies = []
        for _ in range(args.repeat):
            sent = []

            def interrupt():
                sent.append(time.monotonic())
                signal.raise_signal(signal.SIGINT)

            timer = threading.Timer(0.5, interrupt)
            started = time.monotonic()
            timer.start()
            try:
                mwc.solve_arrays(n, edges, weights)
                print(f"  the solve ended {time.monotonic() - started:.3f} s after its start, before the signal")
            except KeyboardInterrupt:
                latencies.append(time.monotonic() - sent[0])
            timer.join()
        if latencies:
            print(f"  SIGINT 0.5 s into solve_arrays on 10^7 edges: KeyboardInterrupt after "
                  f"{statistics.median(latencies):.3f} s (median of {len(latencies)}, max {max(latencies):.3f})")


if __name__ == "__main__":
    main()
