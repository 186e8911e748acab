// Kernel of a graph for a known clique weight: what mwc-reduce computes and
// writes.
#pragma once

#include <cstdio>

#include "graph/graph.h"
#include "io/output_file.h"

// Sets best_solution_weight = bound and runs reduction passes, as the search
// would choose them by size (the queue-driven pass up to 100000 remaining
// vertices, the full pass above), until a pass deletes nothing. Afterwards
// every deleted vertex lies in no clique heavier than bound.
void reduce_to_bound(Weight bound);

// Renumbers the reduced graph densely for writing: compact() numbers the
// vertices with neighbours 1..k, then the remaining vertices left without
// any neighbour (each heavier than the bound, so a clique of its own) get
// k + 1, k + 2, ... in ascending input order, with empty lists, their weights
// and their input numbers in linear_vertice_map. What is valid afterwards is
// what compact.h lists, for 1..graph.n.
void renumber_kernel();

// Writes vertices 1..graph.n of the store in the input format: one line
// "c v NEW INPUT" per vertex, the problem line "p edge N M" (M distinct
// edges), N lines "v i w", and every edge once as "e u v" with u < v
// (u ascending, v in list order). Write errors are the Writer's file's to
// report (at its commit).
void write_graph(Writer& w);
