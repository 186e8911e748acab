// Kernel extraction: see kernel.h.
#include "graph/kernel.h"

#include <cassert>

// Copies the vertices of g that still have neighbors into a compact graph, leaving g untouched. A
// first pass picks which old slot fills each new one, a second copies per-vertex data and sums
// list starts, and a third renames entries. The third needs every start known, since twins point
// into later lists too.
Graph extract_kernel(const Graph& g) {
  // old_of[i] is the slot whose vertex becomes i; holes are filled from the top
  std::vector<Vertex> old_of(size_t(g.n) + 1);
  for (Vertex v = 0; v <= g.n; ++v) old_of[v] = v;
  size_t slots = size_t(g.n) + 1;
  for (size_t i = 1; i < slots;) {
    if (g.adj_len[old_of[i]] == 0) {
      // The slot taken from the top may be empty too, so i stays put and is tested again: with n =
      // 5 and slots 2 and 5 empty, slot 2 gets 5, then 4, and k is 3.
      old_of[i] = old_of[--slots];
    } else {
      ++i;
    }
  }
  const Vertex k = Vertex(slots - 1);
  std::vector<Vertex> new_of(size_t(g.n) + 1, 0);
  for (Vertex i = 1; i <= k; ++i) new_of[old_of[i]] = i;

  Graph kernel;
  kernel.n = k;
  const size_t kslots = size_t(k) + 1;
  kernel.vertex_weight.assign(kslots, 0);
  kernel.vertex_neighbor_weight.assign(kslots, 0);
  kernel.adj_begin.assign(kslots + 1, 0);
  kernel.adj_len.assign(kslots, 0);
  kernel.has_repeated.assign(kslots, 0);
  kernel.input_vertex.assign(kslots, 0);
  for (Vertex i = 1; i <= k; ++i) {
    const Vertex o = old_of[i];
    kernel.vertex_weight[i] = g.vertex_weight[o];
    // Still right unchanged: vertices left out are in no list.
    kernel.vertex_neighbor_weight[i] = g.vertex_neighbor_weight[o];
    kernel.adj_len[i] = g.adj_len[o];
    kernel.adj_begin[i + 1] = kernel.adj_begin[i] + g.adj_len[o];
    // Without the flags, assume repeats.
    kernel.has_repeated[i] = o < g.has_repeated.size() ? g.has_repeated[o] : 1;
    const int64_t input = g.input_number(o);
    kernel.input_vertex[i] = input == int64_t(i) ? 0 : input;
  }
  kernel.adj_len_loaded = kernel.adj_len;
  const size_t entries = kernel.adj_begin[kslots];
  kernel.adj.resize(entries);
  const bool twins = g.twin.size() == g.adj.size();
  kernel.twin.resize(twins ? entries : 0);
  for (Vertex i = 1; i <= k; ++i) {
    const Vertex o = old_of[i];
    const Vertex* l = g.list(o);
    const uint32_t base = kernel.adj_begin[i];
    for (uint32_t e = 0; e < g.adj_len[o]; ++e) {
      const Vertex u = l[e];
      // By symmetry u's list holds o, so u was kept.
      assert(new_of[u] != 0);
      kernel.adj[base + e] = new_of[u];
      if (twins) {
        // the reverse entry keeps its index inside the other end's list
        const uint32_t reverse = g.twin[g.adj_begin[o] + e] - g.adj_begin[u];
        assert(reverse < g.adj_len[u]);
        // Reverse entry at 17 in a list starting at 15 has offset 2; a new start of 9 gives 11.
        kernel.twin[base + e] = kernel.adj_begin[new_of[u]] + reverse;
      }
    }
  }
  kernel.remaining_vertex.fill(k);
  return kernel;
}
