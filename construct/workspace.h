// Construction workspace: the arrays one clique construction works on, sized
// once by init() for a graph and kept, with their invariants, from try to
// try, together with the construction's settings and the clique it built.
//
// Invariants whenever no construction runs:
//  1. every is_in_candidates flag is 0;
//  2. every is_neighbor_of_added flag is 0;
//  3. every cand_neighbor_weight is 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "construct/settings.h"
#include "graph/graph.h"

// A position a lazy choice looks at: the bound of its score, its place in
// the order of looking, the position.
struct Choice_bound {
  Weight score;
  uint32_t order;
  uint64_t position;
};

struct Construction_workspace {
  Construction_settings settings;
  std::vector<Vertex> start_vertices;  // start-vertex pool
  uint64_t pool_used = 0;              // pool entries used as start in this round
  std::vector<Vertex> candidates;
  std::vector<uint8_t> is_in_candidates;
  std::vector<Weight> cand_neighbor_weight;
  // Per-start-vertex cache, parallel to the adjacency layout: slot
  // adj_begin[s] + k holds the initial cand_neighbor_weight of the k-th
  // neighbor of s, computed when N(s) had cached_length[s] entries. Lists
  // only shrink, and nothing but a change of N(s) changes those values, so
  // the cache of s is valid exactly while adj_len[s] == cached_length[s].
  // Slots are written before they are read, so the array is left
  // uninitialised: pages of vertices never used as start stay untouched.
  std::unique_ptr<Weight[]> adjacency_cand_neighbor_weight;
  std::vector<uint32_t> cached_length;  // kNotCached: nothing cached
  std::vector<uint8_t> is_neighbor_of_added;  // scratch of a growth step
  // Forward lists (see initial_weights.cpp), built once the walks they would
  // save have cost as much as building them.
  std::vector<uint32_t> fwd_begin;
  std::vector<Vertex> fwd;
  bool fwd_built = false;
  uint64_t walk_spent = 0;   // list entries walked for initial weights so far
  uint64_t walk_budget = 0;  // walk_spent beyond which the lists are built
  // Adjacency rows (rows.cpp): row v at rows[v * row_words], one bit a
  // vertex; candidate set and scratch set as bits.
  bool use_rows = false;
  size_t row_words = 0;
  std::vector<uint64_t> rows, cand_bits, removed_bits;
  // the candidates that left in a growth step
  std::vector<Vertex> removed;
  // Rows of hubs: hub_row[v] is the row's number in hub_rows, kNoRow
  // before the first use, kNeverRow for a vertex that gets none.
  std::vector<uint32_t> hub_row;
  std::vector<uint64_t> hub_rows;  // reserved once for the budget
  static constexpr uint32_t kNoRow = UINT32_MAX, kNeverRow = UINT32_MAX - 1;
  // Lazy growth steps (construct.cpp): cand_neighbor_weight[v] is up to
  // date there only when fresh_at[v] == epoch.
  std::vector<uint32_t> fresh_at;
  // what a lazy choice walks, in candidates' mean list lengths: running mean x 16
  uint64_t lazy_counts_16 = 32;
  std::vector<Choice_bound> choice_bounds;  // room for the longest list, or the sample count
  uint32_t epoch = 1;
  void next_epoch() {
    if (++epoch == 0) {
      std::fill(fresh_at.begin(), fresh_at.end(), 0);
      epoch = 1;
    }
  }
  int64_t samples = 0;       // candidates compared per growth step in this round
  bool is_new_graph = true;  // set by the search after a reduction pass
  bool no_repeats = false;   // no list holds a neighbor twice
  // Lists that repeat a neighbor, counted: for such a vertex v, entries
  // counted_begin[v] .. counted_begin[v + 1] of `counted` hold each
  // neighbor once, in order of first appearance, with how often it stood
  // in N(v) when init ran. Lists lose only whole vertices, so the count of a
  // remaining neighbor stays right; a deleted one stays here but is never
  // a candidate. Kept for the lists that shrink to at most half by it (an
  // empty range for the others); empty when no list repeats a neighbor.
  struct Counted_entry {
    Vertex vertex;
    uint32_t times;
  };
  std::vector<uint32_t> counted_begin;
  std::vector<Counted_entry> counted;
  // copies of a vertex that left the candidates in a growth step's filter,
  // 0 outside one (sized only when some list repeats a neighbor)
  std::vector<uint32_t> copies_left;

  // The clique of the last construction, in order of addition.
  std::vector<Vertex> solution;
  Weight solution_weight = 0;

  static constexpr uint32_t kNotCached = UINT32_MAX;
  bool is_cached(const Graph& g, Vertex s) const { return cached_length[s] == g.adj_len[s]; }
};

// Calls f(y, times) for the neighbors y of v, times being how often y
// stands in N(v): over the counted list or the list itself (times 1 for
// every entry), whichever is shorter. Vertices deleted since init may come
// up with a counted list; callers look only at candidates.
template <class F>
inline void for_each_counted(const Graph& g, const Construction_workspace& w, Vertex v, F&& f) {
  const uint32_t len = g.adj_len[v];
  if (!w.counted_begin.empty()) {
    const uint32_t b = w.counted_begin[v], e = w.counted_begin[v + 1];
    if (e != b && e - b < len) {
      for (const Construction_workspace::Counted_entry* x = w.counted.data() + b; x != w.counted.data() + e; ++x)
        f(x->vertex, x->times);
      return;
    }
  }
  const Vertex* l = g.list(v);
  for (uint32_t k = 0; k < len; ++k) f(l[k], uint32_t(1));
}
// Entries for_each_counted walks for v.
inline uint32_t counted_length(const Graph& g, const Construction_workspace& w, Vertex v) {
  const uint32_t len = g.adj_len[v];
  if (w.counted_begin.empty()) return len;
  const uint32_t c = w.counted_begin[v + 1] - w.counted_begin[v];
  return c != 0 && c < len ? c : len;
}

// Sizes the workspace for `g`, with the given settings; samples starts at
// min_samples.
void init(Construction_workspace& w, const Graph& g, const Construction_settings& settings);
