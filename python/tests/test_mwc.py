"""The mwc package against networkx's exact max_weight_clique, its errors,
its array and file entries, and its behaviour around threads and signals."""

import array
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import textwrap
import threading
import time

import networkx as nx
import numpy as np
import pytest

import mwc

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data")


def random_graph(n, density, seed, labels):
    rng = random.Random(seed)
    names = {
        "int": lambda i: i * 7 + 3,
        "str": lambda i: f"v{i}",
        "tuple": lambda i: ("node", i % 5, str(i)),
    }[labels]
    G = nx.Graph()
    order = list(range(n))
    rng.shuffle(order)  # node order unlike the index order
    for i in order:
        G.add_node(names(i), weight=rng.randint(0, 1000))
    for i in range(n):
        for j in range(i + 1, n):
            if rng.random() < density:
                G.add_edge(names(i), names(j))
    return G


def assert_clique_of(G, clique, weight, attribute="weight"):
    assert len(set(clique)) == len(clique)
    for u in clique:
        assert u in G
    for i, u in enumerate(clique):
        for v in clique[i + 1:]:
            assert G.has_edge(u, v), (u, v)
    if attribute is None:
        assert weight == len(clique)
    else:
        assert weight == sum(G.nodes[u][attribute] for u in clique)


CASES = [(n, d, labels) for n in (1, 2, 12, 35, 60) for d in (0.05, 0.3, 0.6, 0.9)
         for labels in ("int", "str", "tuple")]


@pytest.mark.parametrize("n,density,labels", CASES)
def test_optimum_equals_networkx(n, density, labels):
    for seed in range(3):
        G = random_graph(n, density, seed * 1000 + n, labels)
        _, expected = nx.max_weight_clique(G, weight="weight")
        r = mwc.solve(G, threads=1 + seed, seed=seed + 1)
        assert r.weight == expected
        assert r.proven and r.upper_bound == expected
        assert type(r.weight) is int
        assert_clique_of(G, r.clique, r.weight)
        clique, weight = mwc.max_weight_clique(G)
        assert weight == expected and isinstance(clique, list)
        assert_clique_of(G, clique, weight)


@pytest.mark.parametrize("density", (0.2, 0.7))
def test_weight_none_is_the_largest_clique(density):
    G = random_graph(40, density, 5, "str")
    _, expected = nx.max_weight_clique(G, weight=None)
    clique, weight = mwc.max_weight_clique(G, weight=None)
    assert weight == expected
    assert_clique_of(G, clique, weight, attribute=None)


def test_other_attribute_loops_multigraph_and_empty_graph():
    G = nx.MultiGraph()
    G.add_nodes_from([("a", {"w": 5}), ("b", {"w": 4}), ("c", {"w": 3}), ("d", {"w": 11})])
    G.add_edges_from([("a", "b"), ("a", "b"), ("b", "c"), ("a", "c"), ("c", "d"), ("d", "d")])
    assert mwc.max_weight_clique(G, "w") == (["c", "d"], 14)
    assert mwc.max_weight_clique(G.subgraph(["a", "b", "c"]), "w") == (["a", "b", "c"], 12)  # a view
    assert mwc.max_weight_clique(nx.Graph()) == ([], 0)
    G = nx.Graph()
    G.add_node("alone", weight=0)
    assert mwc.solve(G).weight == 0


def test_arrays_give_the_same_optimum_in_every_layout():
    G = random_graph(50, 0.4, 11, "int")
    nodes = list(G)
    index = {u: i for i, u in enumerate(nodes)}
    weights = [G.nodes[u]["weight"] for u in nodes]
    pairs = [(index[u], index[v]) for u, v in G.edges()]
    _, expected = nx.max_weight_clique(G)
    e64 = np.array(pairs, dtype=np.int64)
    layouts = [
        (pairs, weights),
        (e64, np.array(weights)),
        (e64.astype(np.int32), np.array(weights, dtype=np.uint16)),
        (np.asfortranarray(e64), np.array(weights, dtype=np.int64)[::-1].copy()[::-1]),  # strided
        (e64[:, ::-1], array.array("l", weights)),  # reversed pairs, a non-contiguous view
        (array.array("I", e64.ravel().tolist()), array.array("q", weights)),  # flat
    ]
    for edges, w in layouts:
        r = mwc.solve_arrays(len(nodes), edges, w, threads=2)
        assert r.weight == expected and r.proven
        assert_clique_of(G, [nodes[i] for i in r.clique], r.weight)
    r = mwc.solve_arrays(len(nodes), e64)  # no weights: each weighs 1
    assert r.weight == nx.max_weight_clique(G, weight=None)[1] == len(r.clique)


def graph_with(weights):
    G = nx.path_graph(len(weights))
    for u, w in zip(G, weights):
        if w is not None:
            G.nodes[u]["weight"] = w
    return nx.relabel_nodes(G, {i: ("n", i) for i in G})


@pytest.mark.parametrize("weights,message", [
    ([1, None, 3], "node ('n', 1) has no 'weight' attribute"),
    ([1, 2, 2.5], "node ('n', 2): weight 2.5 is not an integer"),
    ([1, 2, 3.0], "node ('n', 2): weight 3.0 is not an integer"),
    (["7", 2, 3], "node ('n', 0): weight '7' is not an integer"),
    ([1, -4, 3], "node ('n', 1): negative weight -4"),
    ([2**61 + 1, 0, 0], "node ('n', 0): weight 2305843009213693953 is above 2^61"),
    ([0, 2**70, 0], "node ('n', 1): weight 1180591620717411303424 is above 2^61"),
    ([2**61, 1, 0], "the vertex weights add up to more than 2^61"),
])
def test_bad_weights_name_the_node(weights, message):
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        mwc.max_weight_clique(graph_with(weights))


def test_numpy_integer_weights_are_integers_and_directed_graphs_are_refused():
    G = graph_with([np.int64(4), np.uint8(5), np.int32(6)])
    assert mwc.max_weight_clique(G)[1] == 11
    with pytest.raises(nx.NetworkXNotImplemented):
        mwc.max_weight_clique(nx.DiGraph([(1, 2)]))


@pytest.mark.parametrize("args,kwargs,message", [
    ((3, [(0, 3)], [1, 1, 1]), {}, "edge 0: vertex 3 outside 0..2"),
    ((3, np.array([[0, 1], [-1, 2]]), None), {}, "edge 1: vertex -1 outside 0..2"),
    ((3, np.array([[0, 1, 2]]), None), {}, "edges must be an array of shape"),
    ((3, np.array([0, 1, 2]), None), {}, "edges must be an array of shape"),
    ((3, [(0, 1, 2)], None), {}, r"edge 0: \(0, 1, 2\) is not a pair"),
    ((3, [(0, 1.5)], None), {}, "edge 0: 1.5 is not an integer"),
    ((3, np.array([[0.0, 1.0]]), None), {}, "edges must be an array of integers"),
    ((3, [], np.array([1.0, 2.0, 3.0])), {}, "weights must be an array of integers"),
    ((3, [], [1, 2]), {}, "weights must be a one-dimensional array of 3 integers, not of 2"),
    ((3, [], [1, -2, 3]), {}, "vertex 1: negative weight -2"),
    ((3, [], np.array([1, -2, 3])), {}, "vertex 1: negative weight -2"),
    ((3, [], np.array([1, 2**63, 3], dtype=np.uint64)), {}, "vertex 1: weight 9223372036854775807 is above"),
    ((-1, [], None), {}, "negative vertex count -1"),
    ((2, [], None), {"time_limit": -1}, "time_limit must be 0 or more"),
    ((2, [], None), {"time_limit": float("nan")}, "time_limit must be 0 or more, not nan"),
    ((2, [], None), {"time_limit": -10**400}, "time_limit must be 0 or more, not -inf"),
    ((2, [], None), {"threads": 0}, "threads must be 1 to 4096 or None"),
    ((2, [], None), {"seed": -1}, "seed must be 0 to 2"),
])
def test_bad_arrays_and_settings(args, kwargs, message):
    with pytest.raises(ValueError, match=message):
        mwc.solve_arrays(*args, **kwargs)


def test_read_gives_a_graph_that_solves_more_than_once():
    g = mwc.read(os.path.join(DATA, "bio-yeast.txt"), format="solver")
    assert (g.n, g.m) == (1458, 1948) and g.warning is None
    first = mwc.solve(g, threads=1)
    assert (first.weight, first.proven) == (629, True)
    assert first.clique == [32, 380, 439, 539, 674, 959]  # the file's vertex numbers
    assert mwc.max_weight_clique(g, threads=2) == (first.clique, 629)
    unit = mwc.solve(g, weight=None)
    assert unit.weight == len(unit.clique) and unit.proven
    with pytest.raises(ValueError, match="weight must be 'weight' or None"):
        mwc.solve(g, weight="w")


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def test_read_takes_the_formats_and_weights_of_mwc_convert():
    with tempfile.TemporaryDirectory() as d:
        # a triangle 0 1 2 and an edge 2 3, 0-based: vertices 1..4
        edges = write(d, "g.txt", "# comment\n0 1\n1 2\n0 2\n2 3\n2 3\n")
        assert mwc.max_weight_clique(mwc.read(edges, weights="unit")) == ([1, 2, 3], 3)
        # mod200 gives vertex v the weight v + 1 here: 2 + 3 + 4 against 4 + 5
        assert mwc.max_weight_clique(mwc.read(edges)) == ([1, 2, 3], 9)
        assert mwc.read(edges).m == 4  # the repeated edge kept once
        weights = write(d, "w.txt", "0 1\n1 1\n2 1\n3 10\n")
        assert mwc.max_weight_clique(mwc.read(edges, weights="file:" + weights)) == ([3, 4], 11)
        metis = write(d, "g.graph", "3 2 010\n5 2\n6 1 3\n7 2\n")  # METIS with vertex weights
        assert mwc.max_weight_clique(mwc.read(metis)) == ([2, 3], 13)
        with pytest.raises(ValueError, match="unknown format 'csv'"):
            mwc.read(edges, format="csv")
        with pytest.raises(ValueError, match="unknown weights 'heavy'"):
            mwc.read(edges, weights="heavy")


def test_read_guesses_the_format_by_name_then_by_content():
    yeast = os.path.join(DATA, "bio-yeast.txt")
    with open(yeast) as f:
        text = f.read()
    with tempfile.TemporaryDirectory() as d:
        cases = [
            ("G.mwc", text, (1458, 1948, 629)),  # the solver's format under any name
            ("G", "c made by hand\n\np edge 3 2\nv 1 5\nv 2 6\nv 3 7\ne 1 2\ne 2 3\n", (3, 2, 13)),
            ("empty.txt", "p edge 0 0\n", (0, 0, 0)),
            ("d.txt", "c DIMACS\np edge 3 3\nn 1 4\nn 2 3\nn 3 4\ne 1 2\ne 2 3\ne 1 3\n", (3, 3, 11)),
            ("u.txt", "p edge 3 3\ne 1 2\ne 2 3\ne 1 3\n", (3, 3, 2 + 3 + 4)),  # DIMACS, mod200 weights
            ("e.txt", "# p is not first here\n1 2\n2 3\n", (3, 2, 7)),  # an edge list (mod200: 2, 3, 4)
            ("s.clq", "p edge 2 1\ne 1 2\n", (2, 1, 5)),  # the name decides: DIMACS
        ]
        for name, content, (n, m, weight) in cases:
            g = mwc.read(write(d, name, content))
            assert (g.n, g.m, mwc.max_weight_clique(g)[1]) == (n, m, weight), name
        # a file whose first line is an edge is an edge list, whatever follows
        with pytest.raises(ValueError, match=r"x\.txt:2"):
            mwc.read(write(d, "x.txt", "1 2 3\np edge 2 1\nv 1 1\n"))


def binary_graph(n, lists, weights, declared=0):
    """The binary graph file of docs/binary-format.md, 0-based lists."""
    import struct
    import zlib
    offsets = [0]
    for l in lists:
        offsets.append(offsets[-1] + len(l))
    body = struct.pack("<%dQ" % (n + 1), *offsets)
    body += struct.pack("<%dI" % offsets[-1], *[x for l in lists for x in l])
    body += struct.pack("<%dq" % n, *weights)
    head = b"\x89MWCG\r\n\x1a" + struct.pack("<IIQQQQIQI", 1, 64, n, offsets[-1] // 2, declared, 0,
                                                  zlib.crc32(body), 0, 0)
    return head + body


def test_read_takes_a_binary_graph_file_by_its_content():
    with tempfile.TemporaryDirectory() as d:
        # the triangle 1 2 3 and the edge 3 4, weights 5 6 7 8
        data = binary_graph(4, [[1, 2], [0, 2], [0, 1, 3], [2]], [5, 6, 7, 8], declared=4)
        path = os.path.join(d, "g.txt")  # any name
        with open(path, "wb") as f:
            f.write(data)
        g = mwc.read(path)
        assert (g.n, g.m, g.warning) == (4, 4, None)
        assert mwc.max_weight_clique(g) == ([1, 2, 3], 18)
        assert mwc.max_weight_clique(mwc.read(path, weights="own"))[1] == 18
        with pytest.raises(ValueError, match="weights automatic or own"):
            mwc.read(path, weights="unit")
        with open(path, "wb") as f:
            f.write(data[:-1])
        with pytest.raises(ValueError, match="binary graph file cut short"):
            mwc.read(path)
        # on a pipe, told by its first bytes all the same
        for given, expected in ((data, "4 4 18"), (data[:-1], "cut short")):
            child = subprocess.run(
                [sys.executable, "-c",
                 "import mwc\ntry:\n g = mwc.read('-')\n print(g.n, g.m, mwc.max_weight_clique(g)[1])\n"
                 "except ValueError as e:\n print(e)"],
                input=given, capture_output=True, timeout=60, env=dict(os.environ))
            assert expected in child.stdout.decode(), child.stderr.decode()


def test_the_module_shows_only_its_own_names():
    public = sorted(name for name in dir(mwc) if not name.startswith("_"))
    assert public == sorted(mwc.__all__)
    star = {}
    exec("from mwc import *", star)
    assert sorted(k for k in star if k != "__builtins__") == sorted(mwc.__all__)


def test_read_errors():
    with tempfile.TemporaryDirectory() as d:
        with pytest.raises(FileNotFoundError):
            mwc.read(os.path.join(d, "none.txt"))
        bad = write(d, "bad.txt", "p edge 2 1\nv 1 3\nv 2 -1\ne 1 2\n")
        with pytest.raises(ValueError, match=r"bad\.txt:3: negative weight -1"):
            mwc.read(bad, format="solver")
        with pytest.raises(ValueError, match=r"bad\.txt:3: negative weight -1"):
            mwc.read(bad)  # the solver's format, by its first lines
        short = write(d, "short.txt", "p edge 2 2\nv 1 3\nv 2 4\ne 1 2\n")
        assert "announces 2 edges" in mwc.read(short, format="solver").warning
        # mwc reads edges up to a line it cannot read; a graph to be solved is the whole file or none
        part = write(d, "part.txt", "p edge 4 4\nv 1 1\nv 2 1\nv 3 5\nv 4 5\ne 1 2\ne 3 x\ne 3 4\n")
        with pytest.raises(ValueError, match=r"part\.txt:7: vertex number \"x\" of an edge line is not a number"):
            mwc.read(part, format="solver")
        # names and content of files are shown escaped, whatever bytes they hold
        raw = os.path.join(d, "w\t\u00e9.txt")  # a tab and an e acute in the name
        with open(raw, "wb") as f:
            f.write(b"p edge 1 0\nv 1 \xff\n")
        with pytest.raises(ValueError, match="w\\\\t\u00e9\\.txt:2: weight \"\\\\xff\" is not a number"):
            mwc.read(raw, format="solver")


def test_read_of_zero_bytes_fails_and_an_endless_read_stops_on_sigint():
    with pytest.raises(ValueError, match=r"/dev/zero:1: NUL byte in the file"):
        mwc.read("/dev/zero")
    with tempfile.TemporaryDirectory() as d:
        fifo = os.path.join(d, "endless.txt")
        os.mkfifo(fifo)
        done = threading.Event()

        def feed():  # edges until the reader goes, at most 16 MB a second for 20 s
            stop = time.monotonic() + 20
            # mwc.read opens the file once to raise OSError before the reader
            # opens it: a write between the two finds no reader, and the
            # feeder opens it again for the reader
            while not done.is_set() and time.monotonic() < stop:
                try:
                    with open(fifo, "w") as f:
                        while not done.is_set() and time.monotonic() < stop:
                            f.write("1 2\n" * 4096)
                            time.sleep(0.001)
                except (BrokenPipeError, OSError):
                    pass

        feeder = threading.Thread(target=feed)
        feeder.start()
        timer = threading.Timer(0.5, lambda: signal.raise_signal(signal.SIGINT))
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                mwc.read(fifo)
        finally:
            done.set()
            timer.join()
            # a feeder waiting to open the file again is let through
            os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            feeder.join(timeout=60)


def hard_arrays(n=300, density=0.9, seed=1):
    """A graph whose optimum takes far longer than any test waits."""
    rng = np.random.default_rng(seed)
    iu, ju = np.triu_indices(n, 1)
    keep = rng.random(len(iu)) < density
    return n, np.stack([iu[keep], ju[keep]], axis=1), rng.integers(1, 1000, n)


def test_time_limit_gives_the_best_found_and_a_bound():
    n, edges, weights = hard_arrays()
    r = mwc.solve_arrays(n, edges, weights, time_limit=0.3, threads=2)
    assert not r.proven and r.upper_bound > r.weight > 0
    members = set(r.clique)
    present = {(int(u), int(v)) for u, v in edges}
    assert all((u, v) in present for u in members for v in members if u < v)
    assert r.weight == sum(int(weights[v]) for v in r.clique)


def test_progress_and_history_follow_the_best_weight():
    n, edges, weights = hard_arrays()
    seen = []
    r = mwc.solve_arrays(n, edges, weights, time_limit=0.5, threads=1,
                         progress=lambda best, bound: seen.append((best, bound)))
    assert seen and seen == sorted(seen, key=lambda p: p[0])
    assert all(best <= r.weight for best, _ in seen)
    assert all(bound == 0 or bound >= r.weight for _, bound in seen)
    assert r.history and r.history[-1][1] == r.weight
    assert [w for _, w in r.history] == sorted({w for _, w in r.history})
    assert all(0 <= s <= r.seconds for s, _ in r.history)

    class Enough(Exception):
        pass

    def stop(best, bound):
        raise Enough()

    with pytest.raises(Enough):
        mwc.solve_arrays(n, edges, weights, time_limit=20, threads=1, progress=stop)
    with pytest.raises(TypeError, match="progress must be a callable"):
        mwc.solve_arrays(n, edges, weights, progress=3)


def test_a_time_limit_beyond_the_clock_is_no_limit():
    # Each solve runs until the signal stops it: a limit that overflowed the
    # deadline would end it at once, before the signal.
    limits = ["1e10", "float('inf')", "1e308", "10**400"]
    script = textwrap.dedent("""
        import sys, numpy as np, mwc
        n = 300
        rng = np.random.default_rng(1)
        iu, ju = np.triu_indices(n, 1)
        keep = rng.random(len(iu)) < 0.9
        edges = np.stack([iu[keep], ju[keep]], axis=1)
        weights = rng.integers(1, 1000, n)
        for limit in sys.argv[1:]:
            print("solving", flush=True)
            try:
                mwc.solve_arrays(n, edges, weights, threads=2, time_limit=eval(limit))
                print("returned", flush=True)
            except KeyboardInterrupt:
                print("interrupted", flush=True)
    """)
    p = subprocess.Popen([sys.executable, "-c", script, *limits], stdout=subprocess.PIPE, text=True,
                         env=dict(os.environ))
    watchdog = threading.Timer(120, p.kill)  # a solve that ignores the signal fails the test, not hangs it
    watchdog.start()
    try:
        for limit in limits:
            assert p.stdout.readline() == "solving\n"
            time.sleep(0.5)
            p.send_signal(signal.SIGINT)
            assert (limit, p.stdout.readline()) == (limit, "interrupted\n")
        p.communicate(timeout=60)
        assert p.returncode == 0
    finally:
        watchdog.cancel()
        p.kill()
        p.wait()


def test_ctrl_c_ends_a_reading_without_end():
    # /dev/zero never ends and, in the solver's format, never grows the reader's memory
    script = textwrap.dedent("""
        import mwc
        for _ in range(2):
            print("reading", flush=True)
            try:
                mwc.read("/dev/zero", format="solver")
                print("returned", flush=True)
            except KeyboardInterrupt:
                print("interrupted", flush=True)
        print(mwc.solve_arrays(2, [(0, 1)], [2, 3]).weight, flush=True)  # and the module still works
    """)
    p = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True, env=dict(os.environ))
    watchdog = threading.Timer(60, p.kill)  # a reading that ignores the signal fails the test, not hangs it
    watchdog.start()
    try:
        for _ in range(2):
            assert p.stdout.readline() == "reading\n"
            time.sleep(0.5)
            p.send_signal(signal.SIGINT)
            assert p.stdout.readline() == "interrupted\n"
        out, _ = p.communicate(timeout=60)
        assert (out, p.returncode) == ("5\n", 0)
    finally:
        watchdog.cancel()
        p.kill()
        p.wait()


def test_the_solve_releases_the_gil():
    n, edges, weights = hard_arrays()
    t = threading.Thread(target=mwc.solve_arrays, args=(n, edges, weights), kwargs={"time_limit": 1, "threads": 1})
    t.start()
    spins = 0
    while t.is_alive():
        spins += 1
        time.sleep(0.001)
    t.join()
    assert spins > 100  # this thread ran while the solve did


@pytest.mark.parametrize("after", (0.05, 1.5))  # in the heuristic phase, in the exact search
def test_sigint_raises_keyboard_interrupt_within_a_second(after):
    n, edges, weights = hard_arrays()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        signal.raise_signal(signal.SIGINT)

    timer = threading.Timer(after, interrupt)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        mwc.solve_arrays(n, edges, weights, threads=2, time_limit=20)
    assert time.monotonic() - sent[0] < 1.0
    timer.join()
    assert mwc.solve_arrays(3, [(0, 1), (1, 2)], [1, 2, 3]).weight == 5  # and the next solve works


def test_ctrl_c_on_a_solve_in_another_process():
    script = textwrap.dedent("""
        import sys, time, numpy as np, mwc
        n = 300
        rng = np.random.default_rng(1)
        iu, ju = np.triu_indices(n, 1)
        keep = rng.random(len(iu)) < 0.9
        edges = np.stack([iu[keep], ju[keep]], axis=1)
        print("solving", flush=True)
        try:
            mwc.solve_arrays(n, edges, rng.integers(1, 1000, n), time_limit=20)
        except KeyboardInterrupt:
            stopped = time.monotonic()
            print("interrupted", stopped, mwc.solve_arrays(2, [(0, 1)], [2, 3]).weight, flush=True)
    """)
    p = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                         env=dict(os.environ))
    assert p.stdout.readline() == "solving\n"
    time.sleep(0.5)
    sent = time.monotonic()
    p.send_signal(signal.SIGINT)
    out, _ = p.communicate(timeout=60)
    word, stopped, weight = out.split()
    assert (word, weight, p.returncode) == ("interrupted", "5", 0)
    assert float(stopped) - sent < 1.0  # one monotonic clock for both processes


def test_memory_that_runs_out_raises_memory_error():
    # Each in a fresh process, under an address space limit stepping from
    # too little to plenty above what the process holds: mwc.read of a file
    # large enough for the parallel parse, then a solve with more threads
    # than the limit leaves room for. Each gives the graph or the result, or
    # raises MemoryError; the process lives on.
    script = textwrap.dedent("""
        import resource, sys, mwc
        path, extra = sys.argv[1], int(sys.argv[2])
        def limited(call):
            with open("/proc/self/status") as f:
                vm = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) << 10
            resource.setrlimit(resource.RLIMIT_AS, (vm + (extra << 20), resource.RLIM_INFINITY))
            try:
                return call()
            except MemoryError:
                return None
            finally:
                resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        g = limited(lambda: mwc.read(path, format="solver"))
        print("read", "MemoryError" if g is None else (g.n, g.m))
        if g is None:
            g = mwc.read(path, format="solver")
        r = limited(lambda: mwc.solve(g, threads=200).weight)
        print("solve", "MemoryError" if r is None else r)
    """)
    n, m = 150000, 1200000
    rng = np.random.default_rng(5)
    ends = rng.integers(1, n + 1, size=(m, 2))
    ends = ends[ends[:, 0] != ends[:, 1]]
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "large.txt")
        with open(path, "w") as f:  # over 16 MB: read in parallel pieces
            f.write(f"p edge {n} {len(ends)}\n")
            f.write("".join(f"v {v} {v % 200 + 1}\n" for v in range(1, n + 1)))
            f.write("\n".join(f"e {u} {v}" for u, v in ends.tolist()) + "\n")
        assert os.path.getsize(path) > 16 << 20
        full = mwc.read(path, format="solver")
        right = [f"read {(full.n, full.m)}", f"solve {mwc.solve(full, threads=1).weight}"]
        seen = set()
        for extra in range(0, 200, 8):  # MiB
            for _ in range(2):
                p = subprocess.run([sys.executable, "-c", script, path, str(extra)], capture_output=True,
                                   text=True, timeout=600, env=dict(os.environ))
                assert p.returncode == 0, (extra, p.stderr)
                lines = p.stdout.splitlines()
                assert len(lines) == 2, (extra, p.stdout, p.stderr)
                for line, good in zip(lines, right):
                    assert line in (good, line.split()[0] + " MemoryError"), (extra, line)
                seen.update(lines)
    assert "read MemoryError" in seen and right[0] in seen, seen
