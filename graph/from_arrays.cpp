// The graph store from arrays in memory: the checks of the graph file
// reader on numbers that come from a caller instead of a file, then the
// same layout (Graph::assign), so that a graph handed over in memory and
// the same graph written to a file give the same search.
#include "graph/from_arrays.h"

#include <new>
#include <vector>

#include "io/numbers.h"

namespace {

// Edge ends are kept in 32-bit list positions.
constexpr uint64_t kMaxEdges = (uint64_t(1) << 31) - 1;

struct Builder {
  uint64_t n;
  Graph& graph;
  From_arrays_report report;
  bool reverse_positions;

  bool fail(const std::string& what, int64_t vertex = -1) {
    report.error = what;
    report.vertex = vertex;
    graph = Graph();
    return false;
  }

  std::string vertex_name(int64_t v) const { return "vertex " + std::to_string(v); }

  bool weights_fit(const int64_t* weights, std::vector<Weight>& out) {
    out.assign(size_t(n) + 1, 1);
    out[0] = 0;
    if (weights == nullptr) return true;  // n <= 2^31, far below kMaxWeightSum
    Weight total = 0;
    for (uint64_t v = 0; v < n; ++v) {
      const int64_t w = weights[v];
      if (w < 0)
        return fail(vertex_name(int64_t(v)) + ": negative weight " + std::to_string(w) +
                        " (weights must be 0 or more)",
                    int64_t(v));
      if (w > kMaxWeightSum)
        return fail(vertex_name(int64_t(v)) + ": weight " + std::to_string(w) + " is above 2^61", int64_t(v));
      total += w;  // each term at most 2^61 and the total checked at every step: no wrap
      if (total > kMaxWeightSum) return fail("the vertex weights add up to more than 2^61");
      out[v + 1] = w;
    }
    return true;
  }

  bool edges_fit(const int64_t* ends, size_t end_count, std::vector<Vertex>& out) {
    if (end_count % 2 != 0) return fail("an odd number of edge ends (" + std::to_string(end_count) + ")");
    reserve_huge(out, end_count);
    const int64_t top = int64_t(n);
    for (size_t i = 0; i < end_count; i += 2) {
      const int64_t u = ends[i], v = ends[i + 1];
      if (u < 0 || u >= top || v < 0 || v >= top) {
        const int64_t bad = (u < 0 || u >= top) ? u : v;
        return fail("edge " + std::to_string(i / 2) + ": vertex " + std::to_string(bad) + " outside 0.." +
                    std::to_string(top - 1));
      }
      if (u == v) {
        ++report.loops_dropped;
        continue;
      }
      if (out.size() / 2 >= kMaxEdges) return fail("more than 2^31 - 1 edges");
      out.push_back(Vertex(u + 1));
      out.push_back(Vertex(v + 1));
    }
    return true;
  }

  // After a failed assign: the first vertex whose weight and neighbor
  // weights add up to more than 2^61 (the lists are laid out by then).
  int64_t heavy_vertex() const {
    for (Vertex v = 1; v <= graph.n; ++v) {
      Weight sum = 0;
      const Vertex* l = graph.list(v);
      for (uint32_t k = 0; k < graph.adj_len[v]; ++k) {
        sum += graph.vertex_weight[l[k]];
        if (sum > kMaxWeightSum - graph.vertex_weight[v]) return int64_t(v) - 1;
      }
    }
    return -1;
  }

  // Repeated edges must not let a construction's sums exceed 2^61, as the
  // file reader requires (Graph::repeated_edges_fit).
  bool repeats_fit() {
    Vertex v, u;
    uint32_t m;
    if (graph.repeated_edges_fit(v, u, m)) return true;
    return fail("edge " + std::to_string(v - 1) + " " + std::to_string(u - 1) + " given " + std::to_string(m) +
                    " times: " + std::to_string(m) + " x the weight of the other neighbors of " +
                    std::to_string(u - 1) + " is above 2^61",
                int64_t(u) - 1);
  }

  bool run(const int64_t* weights, const int64_t* ends, size_t end_count) {
    if (n > kMaxVertexCount)
      return fail("vertex count " + std::to_string(n) + " is above " + std::to_string(kMaxVertexCount));
    std::vector<Weight> w;
    if (!weights_fit(weights, w)) return false;
    std::vector<Vertex> pairs;
    if (!edges_fit(ends, end_count, pairs)) return false;
    if (!graph.assign(Vertex(n), std::move(w), pairs, reverse_positions)) {
      const int64_t v = heavy_vertex();
      return fail(vertex_name(v) + " and its neighbors weigh more than 2^61 together", v);
    }
    std::vector<Vertex>().swap(pairs);
    graph.find_repeated_neighbors();
    return repeats_fit();
  }
};

}  // namespace

From_arrays_report graph_from_arrays(uint64_t n, const int64_t* weights, const int64_t* ends, size_t end_count,
                                     Graph& graph, bool reverse_positions) {
  Builder b{n, graph, From_arrays_report(), reverse_positions};
  try {
    b.run(weights, ends, end_count);
  } catch (const std::bad_alloc&) {
    b.fail("out of memory while building the graph");
  }
  return b.report;
}
