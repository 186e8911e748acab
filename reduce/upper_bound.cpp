// Vertex upper bound: a weight that no clique through v can exceed.
//
// With p the heaviest neighbor of v (the first one in list order among
// equals), a clique through v and p weighs at most w(v) + w(p) + C, C being
// the weight of the common neighbors of v and p, and one through v without
// p at most w(v) + nw(v) - w(p). The bound is the larger of the two.
#include "reduce/reduce.h"

Weight upper_bound(const Graph& g, Reduction_work& r, Vertex v) {
  const Weight* wt = g.vertex_weight.data();
  const Vertex* lv = g.list(v);
  const uint32_t dv = g.adj_len[v];
  if (dv == 0) return wt[v];

  Vertex p = lv[0];
  for (uint32_t k = 1; k < dv; ++k)
    if (wt[lv[k]] > wt[p]) p = lv[k];

  // Mark the longer list, scan the shorter one (the pivot's on a tie). Only
  // slots about to be read are cleared, never the whole array.
  const Vertex* scan = g.list(p);
  uint32_t ds = g.adj_len[p];
  const Vertex* mark = lv;
  uint32_t dm = dv;
  if (dv < ds) {
    std::swap(scan, mark);
    std::swap(ds, dm);
  }
  // When the marked list is a hub's, asking each scanned entry's own list
  // for the marked list's owner can cost less than marking; the value is the
  // same. The owner itself is in the scanned list but not in its own list,
  // so it adds nothing and is not asked.
  const Vertex other = scan == lv ? p : v;
  uint64_t ask_cost = 0;
  for (uint32_t k = 0; k < ds && ask_cost < dm; ++k)
    if (scan[k] != other) ask_cost += g.adj_len[scan[k]];
  if (ask_cost < dm) {
    Weight common = 0;
    for (uint32_t k = 0; k < ds; ++k) {
      if (scan[k] == other) continue;
      const Vertex* lx = g.list(scan[k]);
      const uint32_t dx = g.adj_len[scan[k]];
      for (uint32_t i = 0; i < dx; ++i)
        if (lx[i] == other) {
          common += wt[scan[k]];
          break;
        }
    }
    const Weight with_p = wt[v] + wt[p] + common;
    const Weight without_p = wt[v] + g.vertex_neighbor_weight[v] - wt[p];
    return with_p > without_p ? with_p : without_p;
  }
  uint8_t* hit = r.hit_in_common_neighbor.data();
  for (uint32_t k = 0; k < ds; ++k) hit[scan[k]] = 0;
  for (uint32_t k = 0; k < dm; ++k) hit[mark[k]] = 1;
  Weight common = 0;
  for (uint32_t k = 0; k < ds; ++k)
    if (hit[scan[k]]) common += wt[scan[k]];

  const Weight with_p = wt[v] + wt[p] + common;
  const Weight without_p = wt[v] + g.vertex_neighbor_weight[v] - wt[p];
  return with_p > without_p ? with_p : without_p;
}
