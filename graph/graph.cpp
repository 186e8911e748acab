// Graph store: remaining-vertex set, the flat adjacency layout and entry
// deletion. See graph.h for the invariants.
#include "graph/graph.h"

#include <sys/mman.h>

#include <cassert>

void advise_huge_pages(void* p, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (uintptr_t(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

void Remaining_vertex::fill(Vertex n) {
  vertices.clear();
  vertices.reserve(size_t(n) + 1);
  index_in_vertices.assign(size_t(n) + 1, 0);
  for (Vertex i = 1; i <= n; ++i) {
    vertices.push_back(i);
    index_in_vertices[i] = i - 1;
  }
}

void Remaining_vertex::remove(Vertex v) {
  const uint32_t p = index_in_vertices[v];
  assert(p < vertices.size() && vertices[p] == v);
  const Vertex w = vertices.back();
  index_in_vertices[w] = p;
  vertices[p] = w;
  vertices.pop_back();
}

bool Graph::assign(Vertex count, std::vector<Weight> weights,
                         const std::vector<Vertex>& edge_ends) {
  assert(weights.size() == size_t(count) + 1);
  assert(edge_ends.size() < (uint64_t(1) << 32));
  n = count;
  const size_t slots = size_t(n) + 1;
  vertex_weight = std::move(weights);
  reserve_huge(adj_len, slots);
  reserve_huge(adj_begin, slots + 1);
  reserve_huge(vertex_neighbor_weight, slots);
  adj_len.assign(slots, 0);
  for (Vertex x : edge_ends) ++adj_len[x];
  adj_begin.assign(slots + 1, 0);
  for (size_t v = 0; v < slots; ++v) adj_begin[v + 1] = adj_begin[v] + adj_len[v];
  adj_len_loaded = adj_len;

  // Lists in file order: an edge {u, v} appends v to N(u), then u to N(v).
  reserve_huge(adj, edge_ends.size());
  reserve_huge(twin, edge_ends.size());
  adj.assign(edge_ends.size(), 0);
  twin.assign(edge_ends.size(), 0);
  {
    std::vector<uint32_t> cursor(adj_begin.begin(), adj_begin.end() - 1);
    const Vertex* e = edge_ends.data();
    const size_t ends = edge_ends.size();
    // The writes land at random places of two large arrays: prefetch the
    // cursors two strides ahead and the list slots they point to one ahead.
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i + 1 < ends; i += 2) {
      if (i + 2 * kAhead + 1 < ends) {
        __builtin_prefetch(&cursor[e[i + 2 * kAhead]], 1);
        __builtin_prefetch(&cursor[e[i + 2 * kAhead + 1]], 1);
      }
      if (i + kAhead + 1 < ends) {
        const uint32_t a = cursor[e[i + kAhead]], b = cursor[e[i + kAhead + 1]];
        __builtin_prefetch(&adj[a], 1);
        __builtin_prefetch(&adj[b], 1);
        __builtin_prefetch(&twin[a], 1);
        __builtin_prefetch(&twin[b], 1);
      }
      const Vertex u = e[i], v = e[i + 1];
      assert(u != v && u >= 1 && u <= n && v >= 1 && v <= n);
      const uint32_t pu = cursor[u]++, pv = cursor[v]++;
      adj[pu] = v;
      adj[pv] = u;
      twin[pu] = pv;
      twin[pv] = pu;
    }
  }
  // Neighbour weights in one sequential pass over the lists. Every term is
  // at most kMaxWeightSum and so is the running sum, so nothing wraps.
  vertex_neighbor_weight.assign(slots, 0);
  for (Vertex v = 1; v <= n; ++v) {
    Weight sum = 0;
    const Vertex* l = list(v);
    for (uint32_t k = 0; k < adj_len[v]; ++k) {
      sum += vertex_weight[l[k]];
      if (sum > kMaxWeightSum - vertex_weight[v]) return false;
    }
    vertex_neighbor_weight[v] = sum;
  }
  input_vertex.assign(slots, 0);
  remaining_vertex.fill(n);
  return true;
}

void Graph::find_repeated_neighbours() {
  has_repeated.assign(size_t(n) + 1, 0);
  std::vector<Vertex> seen_at(size_t(n) + 1, 0);  // last list that held the vertex
  for (Vertex v = 1; v <= n; ++v) {
    const Vertex* l = list(v);
    for (uint32_t k = 0; k < adj_len[v]; ++k) {
      if (seen_at[l[k]] == v) has_repeated[v] = 1;
      seen_at[l[k]] = v;
    }
  }
}

void Graph::delete_entry(Vertex u, Vertex x, uint32_t reverse) {
  const uint32_t begin = adj_begin[u];
  const uint32_t len = adj_len[u];
  uint32_t p;
  if (has_repeated[u] && has_repeated[x]) {
    // x may occur in N(u) more than once: the first occurrence goes
    p = begin;
    while (adj[p] != x) {
      ++p;
      assert(p < begin + len);
    }
  } else {
    // x occurs once in N(u), so the reverse entry's twin is that occurrence
    p = twin[reverse];
    assert(p >= begin && p < begin + len && adj[p] == x);
  }
  const uint32_t last = begin + len - 1;
  if (p != last) {
    adj[p] = adj[last];
    twin[p] = twin[last];
    twin[twin[p]] = p;
  }
  adj_len[u] = len - 1;
}
