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

// The remaining vertices of `g`, numbered densely in ascending input order,
// with their remaining edges (repeats merged).
Store_csr csr_from_store(const Graph& g);

}  // namespace exact
