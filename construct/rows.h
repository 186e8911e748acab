// Adjacency rows as bitsets, for growing cliques in small dense graphs.
#pragma once

#include "construct/rng.h"
#include "construct/workspace.h"
#include "graph/graph.h"

// True when the graph is small and dense enough for rows (and no list
// repeats a neighbor); builds them into the workspace then.
bool build_rows(const Graph& g, Construction_workspace& w);

// The growth steps of a construction from s, whose neighbors are the
// candidates in w.candidates, on rows: the same candidate order, values and
// draws as the list-walking steps. Returns as construct() does.
int grow_with_rows(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight, Vertex s);
