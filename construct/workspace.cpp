// Construction workspace: sized once for the loaded graph.
#include "construct/workspace.h"

#include <algorithm>

#include "construct/rows.h"

namespace {

// The counted lists of the vertices whose lists repeat a neighbor, kept
// where they halve the list at least: a walk over a counted list reads
// twice the bytes per entry, and most lists of a graph that repeats a few
// edges are no shorter.
void build_counted_lists(const Graph& g, Construction_workspace& w) {
  w.counted_begin.clear();
  w.counted.clear();
  w.copies_left.clear();
  if (w.no_repeats) return;
  const size_t slots = size_t(g.n) + 1;
  w.counted_begin.assign(slots + 1, 0);
  // the position of a neighbor in the counted list of `owner`
  std::vector<uint32_t> at(slots, 0);
  std::vector<Vertex> owner(slots, 0);
  for (Vertex v = 1; v <= g.n; ++v) {
    const uint32_t begin = uint32_t(w.counted.size());
    w.counted_begin[v] = begin;
    if (v >= g.has_repeated.size() || !g.has_repeated[v]) continue;
    const Vertex* l = g.list(v);
    const uint32_t d = g.adj_len[v];
    for (uint32_t k = 0; k < d; ++k) {
      const Vertex y = l[k];
      if (owner[y] == v) {
        ++w.counted[at[y]].times;
        continue;
      }
      owner[y] = v;
      at[y] = uint32_t(w.counted.size());
      w.counted.push_back({y, 1});
    }
    if (2 * (w.counted.size() - begin) > d) w.counted.resize(begin);
  }
  w.counted_begin[slots] = uint32_t(w.counted.size());
  w.counted.shrink_to_fit();
  w.copies_left.assign(slots, 0);
}

}  // namespace

void init(Construction_workspace& w, const Graph& g, const Construction_settings& settings) {
  w.settings = settings;
  const size_t slots = size_t(g.n) + 1;
  // read and written at random places during every construction
  reserve_huge(w.cand_neighbor_weight, slots);
  reserve_huge(w.is_in_candidates, slots);
  reserve_huge(w.is_neighbor_of_added, slots);
  w.cand_neighbor_weight.assign(slots, 0);
  w.is_in_candidates.assign(slots, 0);
  w.cached_length.assign(slots, Construction_workspace::kNotCached);
  w.is_neighbor_of_added.assign(slots, 0);
  w.adjacency_cand_neighbor_weight.reset(new Weight[g.adj.size() + 1]);
  w.candidates.clear();
  w.start_vertices.clear();
  w.start_vertices.reserve(slots);
  w.pool_used = 0;
  w.samples = settings.min_samples;
  w.fwd_built = false;
  w.walk_spent = 0;
  w.walk_budget = uint64_t(double(g.adj.size()) * settings.forward_list_budget);
  w.is_new_graph = true;
  w.solution.clear();
  w.solution.reserve(slots);
  w.solution_weight = 0;
  w.removed.assign(slots, 0);
  w.no_repeats = g.has_repeated.size() == slots;
  for (size_t v = 0; v < g.has_repeated.size() && w.no_repeats; ++v) w.no_repeats = !g.has_repeated[v];
  build_counted_lists(g, w);
  w.hub_row.assign(slots, Construction_workspace::kNoRow);
  w.fresh_at.assign(slots, 0);
  w.lazy_counts_16 = 32;
  {
    uint32_t longest = 0;
    for (size_t v = 0; v < slots; ++v) longest = std::max(longest, g.adj_len[v]);
    // a lazy choice looks at all of fewer candidates than the sample
    // count, or at as many draws, at most as many as candidates
    const uint64_t room = longest;
    w.choice_bounds.assign(size_t(std::min<uint64_t>(room, slots)) + 1, Choice_bound{0, 0, 0});
  }
  w.epoch = 1;
  w.hub_rows.clear();
  {
    // reserved, not touched: pages come only with the rows built
    const size_t words = (slots + 63) / 64;
    const double budget = double(g.adj.size()) * settings.hub_row_budget / 8;
    size_t rows = words == 0 ? 0 : size_t(budget / double(words));
    if (g.n < settings.hub_row_min_degree) rows = 0;
    std::vector<uint64_t>().swap(w.hub_rows);
    w.hub_rows.reserve(rows * words);
  }
  build_rows(g, w);
}
