// The exact search's CSR graph from the graph store (the one place that
// knows the store's layout; see from_store.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "exact/exact.h"
#include "graph/graph.h"

namespace exact {

struct Store_csr {
  Csr_graph graph;
  std::vector<int64_t> input_vertex;  // CSR vertex -> input vertex number
  std::vector<uint32_t> store_vertex;  // CSR vertex -> vertex of the store
};

// The remaining vertices of `g` (those with kept[v] != 0 when `kept` is
// given), numbered densely in ascending input order, with their remaining
// edges among them (repeats merged).
Store_csr csr_from_store(const Graph& g, const std::vector<uint8_t>* kept = nullptr);

// The vertices of g that may lie in a clique heavier than W: a vertex whose
// weight plus its neighbors' is no more than W lies in none, and deleting it
// lowers its neighbors' sums (repeatedly, in linear time). kept[v] is 1 for
// the others (n + 1 entries); `entries` is their list entries among each
// other. The graph is not changed: on a large graph this is far lighter than
// the search's own reductions, which move list entries one by one.
struct Peel {
  std::vector<uint8_t> kept;
  uint32_t vertices = 0;  // kept
  uint64_t entries = 0;
};
Peel peel_store(const Graph& g, Weight W);

// The kept vertices of g as a graph of their own, with the edges among them,
// numbered 1..k in ascending vertex order; input_vertex maps each to its
// input number.
Graph store_part(const Graph& g, const Peel& peel);

}  // namespace exact
