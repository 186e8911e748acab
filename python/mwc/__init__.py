"""Maximum weight cliques of large sparse graphs, in this process.

    clique, weight = mwc.max_weight_clique(G, weight="weight")

takes the same arguments and gives the same answer as networkx's
max_weight_clique, from a solver written for graphs of millions of
vertices: a heuristic search for a heavy clique, reductions that delete
every vertex that cannot lie in a heavier one, and a branch and bound on
what is left. Without a time limit the clique is a proven optimum; with one
it is the best found by then (mwc.solve says which, and gives the bound).

mwc.solve_arrays takes the graph as integer arrays (numpy or any buffer)
without networkx; mwc.read loads a graph file in any format mwc-convert
reads.
"""

import math as _math
import operator as _operator
from array import array as _array
from itertools import chain as _chain

from . import _mwc

Graph = _mwc.Graph

__all__ = ["Graph", "Result", "max_weight_clique", "read", "solve", "solve_arrays"]


class Result:
    """The outcome of a solve.

    clique       the clique: G's nodes (networkx), 0-based indices
                 (solve_arrays) or the file's vertex numbers (read)
    weight       its weight, an int
    proven       True when no clique of the graph weighs more
    upper_bound  no clique weighs more than this (== weight when proven)
    seconds      wall-clock seconds of the solve
    history      every raise of the best weight: (seconds, weight) pairs,
                 seconds since the solve began, weights rising
    """

    __slots__ = ("clique", "weight", "proven", "upper_bound", "seconds", "history")

    def __init__(self, clique, weight, proven, upper_bound, seconds, history=()):
        self.clique = clique
        self.weight = weight
        self.proven = proven
        self.upper_bound = upper_bound
        self.seconds = seconds
        self.history = list(history)

    def __repr__(self):
        return (f"Result(clique={self.clique!r}, weight={self.weight}, proven={self.proven}, "
                f"upper_bound={self.upper_bound}, seconds={self.seconds:.3f})")


_MISSING = object()


def _settings(time_limit, threads, seed):
    if time_limit is not None:
        if isinstance(time_limit, bool):
            raise TypeError("time_limit must be a number of seconds or None")
        try:
            time_limit = float(time_limit)
        except OverflowError:  # an integer beyond every float, and so beyond the clock: no limit
            time_limit = _math.inf if time_limit > 0 else -_math.inf
        if not time_limit >= 0:  # NaN too
            raise ValueError(f"time_limit must be 0 or more, not {time_limit}")
    if threads is None:
        threads = 0  # all cores
    else:
        threads = _operator.index(threads)
        if threads < 1 or threads > 4096:
            raise ValueError(f"threads must be 1 to 4096 or None, not {threads}")
    seed = _operator.index(seed)
    if seed < 0 or seed >= 2**64:
        raise ValueError(f"seed must be 0 to 2^64 - 1, not {seed}")
    return time_limit, threads, seed


def _built(built, name=None):
    """The graph of a (graph, error, vertex) triple, or the error raised; name
    maps a 0-based vertex to the words that name it in the message."""
    graph, error, vertex = built
    if graph is not None:
        return graph
    prefix = f"vertex {vertex}"
    if name is not None and vertex >= 0 and error.startswith(prefix):
        error = name(vertex) + error[len(prefix):]
    raise ValueError(error)


_INT64_MAX = 2**63 - 1


def _int64_array(values):
    """A list of ints as array('q'); None when some value is not an int or
    does not fit in 64 bits."""
    try:
        return _array("q", values)
    except (TypeError, OverflowError):
        return None


def _from_networkx(G, weight):
    """The graph of a networkx graph in the solver's store, and its nodes in
    the order of the store's vertices."""
    if G.is_directed():
        import networkx
        raise networkx.NetworkXNotImplemented("not implemented for directed type")
    if weight is None:
        nodes = list(G)
        weights = None
    else:
        data = list(G.nodes(data=weight, default=_MISSING))
        nodes = [u for u, _ in data]
        values = [w for _, w in data]
        weights = _int64_array(values)
        if weights is None:
            for u, w in data:
                if w is _MISSING:
                    raise ValueError(f"node {u!r} has no {weight!r} attribute")
                try:
                    w = _operator.index(w)
                except TypeError:
                    raise ValueError(f"node {u!r}: weight {w!r} is not an integer") from None
                if w < 0:
                    raise ValueError(f"node {u!r}: negative weight {w} (weights must be 0 or more)")
                if w > _INT64_MAX:
                    raise ValueError(f"node {u!r}: weight {w} is above 2^61")
            raise AssertionError("weights that array('q') refuses, but none found")
    adj = G._adj if isinstance(getattr(G, "_adj", None), dict) else G.adj
    lists = [adj[u] for u in nodes]
    index = {u: i for i, u in enumerate(nodes)}
    degrees = _array("q", map(len, lists))
    neighbors = _array("q", map(index.__getitem__, _chain.from_iterable(lists)))
    graph = _built(_mwc.from_adjacency(degrees, neighbors, weights), lambda v: f"node {nodes[v]!r}")
    return graph, nodes


def _run(graph, consume, unit, labels, time_limit, threads, seed, progress=None):
    time_limit, threads, seed = _settings(time_limit, threads, seed)
    if progress is not None and not callable(progress):
        raise TypeError("progress must be a callable taking (best, upper_bound), or None")
    r = _mwc.solve(graph, consume, unit, time_limit, threads, seed, progress)
    clique = r["clique"]
    if labels is None:
        clique = list(clique)
    elif labels == "index":
        clique = [v - 1 for v in clique]
    else:
        clique = [labels[v - 1] for v in clique]
    return Result(clique, r["weight"], r["proven"], r["upper_bound"], r["seconds"], r["history"])


def solve(G, weight="weight", *, time_limit=None, threads=None, seed=1, progress=None):
    """Solves G and returns a Result (clique, weight, proven, upper_bound,
    seconds, history).

    G is a networkx graph (undirected; any hashable node labels) or an
    mwc.Graph from mwc.read. weight names the node attribute that holds the
    weights (non-negative ints); None gives every node weight 1. A graph
    from mwc.read has its file's weights (weight="weight") or 1 (None).
    time_limit: seconds of wall clock, None for no limit (the result is then
    proven). threads: None for all cores. seed: the search's generator.
    progress: None, or a callable that is called as progress(best, upper_bound)
    in the calling thread, about ten times a second while either changes
    (the bound is 0 until the exact search has one); an exception it raises
    stops the solve and is raised from solve.
    """
    if isinstance(G, Graph):
        if weight is not None and weight != "weight":
            raise ValueError("a graph from mwc.read has its file's weights: weight must be 'weight' or None")
        return _run(G, False, weight is None, None, time_limit, threads, seed, progress)
    graph, nodes = _from_networkx(G, weight)
    return _run(graph, True, False, nodes, time_limit, threads, seed, progress)


def max_weight_clique(G, weight="weight", *, time_limit=None, threads=None, seed=1):
    """(clique, weight) as networkx.max_weight_clique(G, weight) gives them:
    a list of G's nodes and an int. See solve for the arguments."""
    r = solve(G, weight, time_limit=time_limit, threads=threads, seed=seed)
    return r.clique, r.weight


def _buffer(values, what, pairs=False):
    """values as an object with the buffer protocol: itself when it has it,
    else an array('q') (pairs: flattened) of its ints."""
    try:
        memoryview(values).release()
        return values
    except TypeError:
        pass
    if pairs:
        flat = []
        for i, e in enumerate(values):
            try:
                u, v = e
            except (TypeError, ValueError):
                raise ValueError(f"edge {i}: {e!r} is not a pair of vertices") from None
            flat.append(u)
            flat.append(v)
        values = flat
    else:
        values = list(values)
    out = _int64_array(values)
    if out is None:
        for i, x in enumerate(values):
            where = f"edge {i // 2}" if pairs else f"vertex {i}"
            try:
                x = _operator.index(x)
            except TypeError:
                raise ValueError(f"{where}: {x!r} is not an integer") from None
            if pairs and not -_INT64_MAX <= x <= _INT64_MAX:
                raise ValueError(f"{where}: vertex {x} out of range")
            if not pairs and x < 0:
                raise ValueError(f"{where}: negative weight {x} (weights must be 0 or more)")
            if not pairs and x > _INT64_MAX:
                raise ValueError(f"{where}: weight {x} is above 2^61")
        raise AssertionError(f"{what} that array('q') refuses, but none found")
    return out


def solve_arrays(n, edges, weights=None, *, time_limit=None, threads=None, seed=1, progress=None):
    """Solves the graph on vertices 0..n-1 with the given edges and returns
    a Result whose clique lists 0-based vertex indices.

    edges: an (m, 2) integer array (numpy or any buffer), a flat one of 2m
    vertex numbers, or a sequence of pairs; loops are left out, a repeated
    edge is harmless. weights: n non-negative integers (an array, buffer or
    sequence), or None for weight 1 each. Needs no networkx or numpy.
    """
    n = _operator.index(n)
    edges = _buffer(edges, "edges", pairs=True)
    if weights is not None:
        weights = _buffer(weights, "weights")
    graph = _built(_mwc.from_arrays(n, edges, weights))
    return _run(graph, True, False, "index", time_limit, threads, seed, progress)


def read(path, format=None, weights=None):
    """Loads a graph file into an mwc.Graph, which solve and
    max_weight_clique take in place of a networkx graph.

    Any file mwc-convert reads, read as it reads it (tools/convert/README.md):
    format is "edgelist", "mtx", "metis", "dimacs" or "solver" (the solver's
    own "p edge N M" / "v V W" / "e U V" format); None guesses it from the
    file name as mwc-convert does (.mtx, .graph or .metis, .clq or .dimacs),
    and a file of any other name by its first lines: a problem line "p ..."
    followed by "v" lines is in the solver's format (by "e" or "n" lines,
    DIMACS), numbers are an edge list. weights as mwc-convert's --weights: None (the file's
    own weights when it has them, else (v mod 200) + 1), "own", "mod200",
    "unit" or "file:PATH". Cliques are then given as the vertex numbers
    mwc-convert writes for the file (1 to n; the ids of a 0-based edge list
    plus one).

    Raises OSError when the file cannot be opened, ValueError (with the
    file and line) when it is malformed and MemoryError when it does not fit. A file in the solver's format read
    with a warning (not read to its end, or its edge count differs from the
    problem line's) keeps it in graph.warning.
    """
    import os
    path = os.fspath(path)
    if path != "-":
        with open(path, "rb"):  # OSError (FileNotFoundError, PermissionError, ...) when it cannot be read
            pass
    return _mwc.read(path, "" if format is None else format, "" if weights is None else weights)
