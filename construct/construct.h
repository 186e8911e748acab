// Clique construction: builds one clique per try.
#pragma once

#include "construct/rng.h"
#include "construct/workspace.h"
#include "graph/graph.h"

// Builds one clique of `g` into w.solution and w.solution_weight, drawing
// from `rng`; best_weight is the weight to beat. Returns 0 when the
// candidate set ran empty, -1 when the bound check abandoned the clique
// (w.solution then holds the clique built so far).
int construct(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight);
