// The remaining graph as a graph of its own: the kernel that reductions
// leave, for writing out or for another search, while the graph it came from
// stays valid.
//
// Vertices with a non-empty list get the numbers 1..k: every hole (a deleted
// vertex, or a remaining one without neighbors) is filled by the highest
// slot still unplaced, so vertices that are not moved keep their numbers.
// Every list keeps its order, with its entries renamed. input_vertex maps
// each kernel vertex to the input vertex number it stands for (0 when that
// is its own number), through any earlier renumbering of `g`.
#pragma once

#include "graph/graph.h"

Graph extract_kernel(const Graph& g);
