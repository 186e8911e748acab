// Kernel of a graph for a known clique weight: what mwc-reduce computes and
// writes.
#pragma once

#include <cstdio>

#include "graph/graph.h"
#include "io/output_file.h"

// Runs reduction passes against the weight `bound`, as the search would
// choose them by size (the queue-driven pass up to 100000 remaining
// vertices, the full pass above), until a pass deletes nothing. Afterwards
// every deleted vertex lies in no clique heavier than bound.
void reduce_to_bound(Graph& g, Weight bound);

// The reduced graph numbered densely for writing: extract_kernel() numbers
// the vertices with neighbors 1..k, then the remaining vertices left
// without any neighbor (each heavier than the bound, so a clique of its
// own) get k + 1, k + 2, ... in ascending input order, with empty lists,
// their weights and their input numbers.
Graph renumber_kernel(const Graph& g);

// Writes vertices 1..g.n in the input format: one line
// "c v NEW INPUT" per vertex, the problem line "p edge N M" (M distinct
// edges), N lines "v i w", and every edge once as "e u v" with u < v
// (u ascending, v in list order). Write errors are the Writer's file's to
// report (at its commit).
void write_graph(const Graph& g, Writer& w);
