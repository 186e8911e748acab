// Dense renumbering: fills every empty slot with the highest slot's list.
#include "reduce/compact.h"

#include <utility>

#include "graph/graph.h"

namespace {

// Gives slot i the whole list, weights and input number of the top slot t,
// then drops slot t, which now holds the empty list slot i had.
void move_top_into(Graph_store& g, size_t i, size_t t, bool with_repeated) {
  std::swap(g.adj_begin[i], g.adj_begin[t]);
  std::swap(g.adj_len[i], g.adj_len[t]);
  std::swap(g.adj_len_loaded[i], g.adj_len_loaded[t]);
  if (with_repeated) {
    std::swap(g.has_repeated[i], g.has_repeated[t]);
    g.has_repeated.pop_back();
  }
  const int64_t input = g.linear_vertice_map[t];
  g.linear_vertice_map[i] = input != 0 ? input : int64_t(t);
  g.vertex_weight[i] = g.vertex_weight[t];
  g.vertex_neighbor_weight[i] = g.vertex_neighbor_weight[t];
  g.adj_begin.pop_back();
  g.adj_len.pop_back();
  g.adj_len_loaded.pop_back();
}

// The vertex in slot i came from slot t: for each entry u of N(i), the first
// entry t of N(u) becomes i. A repeated edge puts u into N(i) as often as t
// is in N(u), so in the end every entry t of N(u) is renamed, and renaming
// the reverse entry (twin) of each entry of N(i) gives the same lists without
// scanning N(u). The scan remains for a twin that does not point into N(u).
void rename_in_neighbours(Graph_store& g, Vertex i, Vertex t) {
  const uint64_t begin = g.adj_begin[i];
  const bool twins = g.twin.size() == g.adj.size();
  for (uint64_t p = begin; p < begin + g.adj_len[i]; ++p) {
    const Vertex u = g.adj[p];
    const uint64_t ub = g.adj_begin[u], ue = ub + g.adj_len[u];
    if (twins) {
      const uint64_t q = g.twin[p];
      if (q >= ub && q < ue && g.adj[q] == t) {
        g.adj[q] = i;
        continue;
      }
    }
    for (uint64_t q = ub; q < ue; ++q) {
      if (g.adj[q] == t) {
        g.adj[q] = i;
        break;
      }
    }
  }
}

}  // namespace

void compact() {
  Graph_store& g = graph;
  // adj_begin ends with a mark one past the last slot; it is put back at the end
  if (g.adj_begin.size() == g.adj_len.size() + 1) g.adj_begin.pop_back();
  const bool with_repeated = g.has_repeated.size() == g.adj_len.size();
  bool moved = false;
  size_t i = 1;
  while (i < g.adj_len.size()) {
    if (g.adj_len[i] == 0) {
      move_top_into(g, i, g.adj_len.size() - 1, with_repeated);
      moved = true;  // look at slot i again: the list it received may be empty
    } else {
      if (moved) rename_in_neighbours(g, Vertex(i), Vertex(g.adj_len.size()));
      moved = false;
      ++i;
    }
  }
  const size_t slots = g.adj_len.size();
  g.linear_vertice_map.resize(slots, 0);
  g.adj_begin.push_back(g.adj.size());
  g.n = slots > 0 ? Vertex(slots - 1) : 0;
}
