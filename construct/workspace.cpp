// Construction workspace: sized once for the loaded graph.
#include "construct/workspace.h"

#include "construct/initial_weights.h"

Construction_workspace workspace;

void init() {
  Construction_workspace& w = workspace;
  const size_t slots = size_t(graph.n) + 1;
  // read and written at random places during every construction
  reserve_huge(w.cand_neighbor_weight, slots);
  reserve_huge(w.is_in_candidates, slots);
  reserve_huge(w.is_addv_neighbor, slots);
  w.cand_neighbor_weight.assign(slots, 0);
  w.is_in_candidates.assign(slots, 0);
  w.is_computed.assign(slots, 0);
  w.is_addv_neighbor.assign(slots, 0);
  w.adjacency_cand_neighbor_weight.reset(new Weight[graph.adj.size() + 1]);
  w.candidates.clear();
  w.start_vertices.clear();
  w.start_vertices.reserve(slots);
  w.untest_pointer = 0;
  w.real_bms_count = w.min_bms_count;
  w.fwd_built = false;
  w.walk_spent = 0;
  w.walk_budget = uint64_t(double(graph.adj.size()) * forward_list_budget);
}
