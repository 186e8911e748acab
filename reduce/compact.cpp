// Dense renumbering: fills every empty slot with the highest slot's list.
#include "reduce/compact.h"

#include "graph/graph.h"

namespace {

// Gives slot i the whole list, weights and input number of the top slot t
// and drops slot t (its list, now the one i had, is empty).
void move_top_into(Graph_store& g, size_t i, size_t t) {
  std::swap(g.adj_begin[i], g.adj_begin[t]);
  std::swap(g.adj_len[i], g.adj_len[t]);
  std::swap(g.adj_len_loaded[i], g.adj_len_loaded[t]);
  const int64_t input = g.linear_vertice_map[t];
  g.linear_vertice_map[i] = input != 0 ? input : int64_t(t);
  g.vertex_weight[i] = g.vertex_weight[t];
  g.vertex_neighbor_weight[i] = g.vertex_neighbor_weight[t];
  g.adj_begin.pop_back();  // drops the end mark; restored in compact()
  g.adj_len.pop_back();
  g.adj_len_loaded.pop_back();
}

// The vertex in slot i came from slot t: each neighbour's first entry t
// becomes i. A repeated edge puts u into N(i) as often as t is in N(u), so
// every entry is renamed.
void rename_in_neighbours(Graph_store& g, Vertex i, Vertex t) {
  const Vertex* li = g.list(i);
  for (uint32_t k = 0; k < g.adj_len[i]; ++k) {
    Vertex* lu = g.list(li[k]);
    const uint32_t du = g.adj_len[li[k]];
    for (uint32_t j = 0; j < du; ++j) {
      if (lu[j] == t) {
        lu[j] = i;
        break;
      }
    }
  }
}

}  // namespace

void compact() {
  Graph_store& g = graph;
  if (g.adj_begin.size() == g.adj_len.size() + 1) g.adj_begin.pop_back();  // end mark
  bool moved = false;
  size_t i = 1;
  while (i < g.adj_len.size()) {
    if (g.adj_len[i] == 0) {
      move_top_into(g, i, g.adj_len.size() - 1);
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
