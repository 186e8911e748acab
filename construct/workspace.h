// Construction workspace: the arrays one clique construction works on, sized
// once by init() and kept, with their invariants, from try to try.
//
// Invariants whenever no construction runs:
//  1. every is_in_candidates flag is 0;
//  2. every is_addv_neighbor flag is 0;
//  3. every cand_neighbor_weight is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graph/graph.h"

struct Construction_workspace {
  std::vector<Vertex> start_vertices;  // start-vertex pool
  uint64_t untest_pointer = 0;         // pool entries used in this pass
  std::vector<Vertex> candidates;
  std::vector<uint8_t> is_in_candidates;
  std::vector<Weight> cand_neighbor_weight;
  // Per-start-vertex cache, parallel to the adjacency layout: slot
  // adj_begin[s] + k holds the initial cand_neighbor_weight of the k-th
  // neighbour of s. Valid while is_computed[s] is 1; a reduction that shrinks
  // N(s) clears is_computed[s] (nothing else can change those values).
  // Slots are written before they are read, so the array is left
  // uninitialised: pages of vertices never used as start stay untouched.
  std::unique_ptr<Weight[]> adjacency_cand_neighbor_weight;
  std::vector<uint8_t> is_computed;
  std::vector<uint8_t> is_addv_neighbor;
  // Forward lists (see initial_weights.cpp), built once the walks they would
  // save have cost as much as building them.
  std::vector<uint32_t> fwd_begin;
  std::vector<Vertex> fwd;
  bool fwd_built = false;
  uint64_t walk_spent = 0;   // list entries walked for initial weights so far
  uint64_t walk_budget = 0;  // walk_spent beyond which the lists are built
  int64_t real_bms_count = 0;
  int64_t min_bms_count = 0, max_bms_count = 0;
  int64_t start_bms_count = 1;
  int32_t t = 2;
  bool is_new_graph = true;
};

extern Construction_workspace workspace;

// Sizes the workspace for the loaded graph; real_bms_count = min_bms_count.
void init();

// Called by the reduction for every vertex whose list loses an entry.
inline void invalidate_cache(Vertex u) {
  if (u < workspace.is_computed.size()) workspace.is_computed[u] = 0;
}
