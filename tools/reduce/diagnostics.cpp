// Size and emptiness reports on the reduced graph.
#include "tools/reduce/diagnostics.h"

#include "graph/graph.h"

// Halves the summed list lengths because an edge sits in both ends' lists (a triangle: 6 / 2 = 3);
// the emptiness scan ignores the remaining set and tests every numbered slot.
void output_graph_size(const Graph& g, std::ostream& out) {
  uint64_t ends = 0;
  for (Vertex v : g.remaining_vertex.vertices) ends += g.adj_len[v];
  out << "p edge " << g.remaining_vertex.size() << ' ' << ends / 2 << '\n' << std::flush;
}

bool exist_empty_node(const Graph& g, std::ostream& out) {
  if (g.adj_len.size() < 2) return false;
  bool found = false;
  // Vertices are numbered from 1, so slot 0 belongs to none.
  for (size_t i = 1; i < g.adj_len.size(); ++i) {
    if (g.adj_len[i] != 0) continue;
    out << "empty: " << i << ' ';
    found = true;
  }
  if (found) out << '\n' << std::flush;
  return found;
}
