// The kernel as a graph of its own (dense renumbering), and the reduced-graph
// diagnostics of mwc-reduce.
#include <gtest/gtest.h>

#include <sstream>

#include "graph/graph.h"
#include "graph/kernel.h"
#include "reduce/reduce.h"
#include "tests/test_util.h"
#include "tools/reduce/diagnostics.h"

namespace {

using Lists = std::vector<std::vector<Vertex>>;

std::string graph_text(const std::vector<Weight>& w, const std::vector<std::pair<int, int>>& edges) {
  std::string s = "p edge " + std::to_string(w.size()) + " " + std::to_string(edges.size()) + "\n";
  for (size_t i = 0; i < w.size(); ++i) s += "v " + std::to_string(i + 1) + " " + std::to_string(w[i]) + "\n";
  for (auto [u, v] : edges) s += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  return s;
}

// N(1) .. N(n) as they stand.
Lists lists(const Graph& graph) {
  Lists l;
  for (Vertex v = 1; v <= graph.n; ++v) l.emplace_back(graph.list(v), graph.list(v) + graph.adj_len[v]);
  return l;
}

// Deletes v as a reduction would.
void empty_list(Graph& graph, Vertex v) { delete_vertex(graph, v, [](Vertex) {}); }

struct Compact_case {
  const char* what;
  std::vector<Weight> w;
  std::vector<std::pair<int, int>> edges;
  std::vector<Vertex> emptied;      // lists emptied before the kernel is taken
  std::vector<int64_t> map;         // input_vertex of the kernel
  Lists after;                      // N(1) .. N(k) of the kernel
};

TEST(Kernel, WorkedCases) {
  const Compact_case cases[] = {
      {"every vertex has a neighbor: nothing moves",
       {1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {},
       {0, 0, 0, 0, 0}, {{2, 4}, {1, 3}, {2, 4}, {3, 1}}},
      // only N(2) empty: 5 becomes 2 and every list that held 5 holds 2, in place
      {"one hole is filled from the top",
       {1, 2, 3, 4, 5}, {{1, 5}, {5, 3}, {3, 4}, {5, 4}}, {},
       {0, 0, 5, 0, 0}, {{2}, {1, 3, 4}, {2, 4}, {3, 2}}},
      // slot 2 first receives the empty list of 5, which is dropped at once;
      // then 4 moves into slot 2
      {"the list moved into a hole is empty too",
       {1, 2, 3, 4, 5}, {{1, 3}, {3, 4}, {1, 4}}, {},
       {0, 0, 4, 0}, {{3, 2}, {3, 1}, {1, 2}}},
      {"a deleted vertex leaves a hole like a vertex without neighbors",
       {1, 2, 3, 4, 5}, {{1, 2}, {2, 3}, {3, 5}, {5, 4}, {4, 1}}, {2},
       {0, 0, 5, 0, 0}, {{4}, {3, 4}, {2}, {2, 1}}},
      // N(1) = 3, 3 holds the moved vertex twice: both entries are renamed
      {"a repeated edge renames every entry",
       {1, 2, 3}, {{1, 3}, {3, 1}}, {},
       {0, 0, 3}, {{2, 2}, {1, 1}}},
      {"the top slot empty: dropped without moving anything",
       {1, 2, 3}, {{1, 2}}, {},
       {0, 0, 0}, {{2}, {1}}},
      {"no list left", {1, 2, 3}, {}, {}, {0}, {}},
  };
  for (const Compact_case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    load_text(graph_text(c.w, c.edges), graph);
    for (Vertex v : c.emptied) empty_list(graph, v);
    const Lists lists_before = lists(graph);
    const Graph kernel = extract_kernel(graph);
    const size_t k = c.after.size();
    EXPECT_EQ(kernel.n, k);
    EXPECT_EQ(kernel.adj_len.size(), k + 1);
    EXPECT_EQ(kernel.adj_begin.size(), k + 2);
    EXPECT_EQ(kernel.adj_begin.back(), kernel.adj.size());
    EXPECT_EQ(kernel.input_vertex, c.map);
    EXPECT_EQ(lists(kernel), c.after);
    EXPECT_EQ(kernel.remaining_vertex.size(), k);
    // the vertex now numbered v brought its weights
    ASSERT_EQ(kernel.vertex_weight.size(), k + 1);
    for (size_t v = 1; v <= k; ++v) {
      const size_t from = size_t(kernel.input_number(Vertex(v)));
      EXPECT_EQ(kernel.vertex_weight[v], graph.vertex_weight[from]) << "vertex " << v;
      EXPECT_EQ(kernel.vertex_neighbor_weight[v], graph.vertex_neighbor_weight[from]) << "vertex " << v;
    }
    EXPECT_EQ(lists(graph), lists_before);  // the graph it came from is left as it was
  }
}

TEST(Kernel, KernelOfAKernelKeepsInputNumbers) {
  // triangle 1 2 4 and 3 alone: 4 moves into slot 3
  Graph graph;
  load_text(graph_text({1, 2, 3, 4}, {{1, 2}, {2, 4}, {4, 1}}), graph);
  Graph kernel = extract_kernel(graph);
  ASSERT_EQ(kernel.input_vertex, (std::vector<int64_t>{0, 0, 0, 4}));
  // now vertex 1 goes: slot 3 (input 4) moves into slot 1 and keeps input 4
  empty_list(kernel, 1);
  const Graph second = extract_kernel(kernel);
  EXPECT_EQ(second.input_vertex, (std::vector<int64_t>{0, 4, 0}));
  EXPECT_EQ(lists(second), (Lists{{2}, {1}}));
  EXPECT_EQ(second.vertex_weight[1], 4);
}

TEST(Kernel, AfterReductionListsStaySymmetric) {
  // a reduction pass on the real graph leaves holes all over; afterwards
  // every entry is a vertex 1..k, the lists agree with each other and each
  // entry's twin is still the reverse entry
  Graph input;
  ASSERT_NO_FATAL_FAILURE(load_text(read_file(data_path("bio-yeast.txt")), input));
  Reduction_work work;
  size_reduction_work(work, input.n);
  simplify_iterative(input, work, 300);
  const size_t remaining = input.remaining_vertex.size();
  ASSERT_GT(remaining, 10u);
  uint64_t ends = 0;
  for (Vertex v : input.remaining_vertex.vertices) ends += input.adj_len[v];
  const Graph graph = extract_kernel(input);
  ASSERT_EQ(graph.n, remaining);  // no vertex is left without neighbors here
  const Lists l = lists(graph);
  uint64_t ends_after = 0;
  for (Vertex v = 1; v <= graph.n; ++v) {
    ends_after += l[v - 1].size();
    for (Vertex u : l[v - 1]) {
      ASSERT_GE(u, 1u);
      ASSERT_LE(u, graph.n);
      EXPECT_EQ(std::count(l[u - 1].begin(), l[u - 1].end(), v), std::count(l[v - 1].begin(), l[v - 1].end(), u));
    }
    for (uint64_t p = graph.adj_begin[v]; p < graph.adj_begin[v] + graph.adj_len[v]; ++p) {
      const uint64_t q = graph.twin[p];
      const Vertex u = graph.adj[p];
      ASSERT_TRUE(q >= graph.adj_begin[u] && q < graph.adj_begin[u] + graph.adj_len[u]) << v << " " << u;
      EXPECT_EQ(graph.adj[q], v);
      EXPECT_EQ(graph.twin[q], p);
    }
  }
  EXPECT_EQ(ends_after, ends);
}

TEST(Diagnostics, GraphSize) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Vertex> deleted;
    std::string expected;
  } cases[] = {
      {"triangle", graph_text({1, 1, 1}, {{1, 2}, {2, 3}, {3, 1}}), {}, "p edge 3 3\n"},
      {"nothing remains", "p edge 0 0\n", {}, "p edge 0 0\n"},
      {"a repeated edge line counts twice", graph_text({1, 1, 1}, {{1, 2}, {2, 1}, {2, 3}}), {}, "p edge 3 3\n"},
      {"only remaining vertices count", graph_text({1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 1}, {3, 4}}), {4},
       "p edge 3 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    load_text(c.text, graph);
    for (Vertex v : c.deleted) delete_vertex(graph, v, [](Vertex) {});
    std::ostringstream out;
    output_graph_size(graph, out);
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(Diagnostics, EmptyNodes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"vertices 2 and 5 without neighbors", graph_text({1, 1, 1, 1, 1}, {{1, 3}, {3, 4}}),
       "empty: 2 empty: 5 \n"},
      {"every vertex has a neighbor", graph_text({1, 1}, {{1, 2}}), ""},
      {"no vertex", "p edge 0 0\n", ""},
      {"a single vertex", graph_text({1}, {}), "empty: 1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    load_text(c.text, graph);
    std::ostringstream out;
    EXPECT_EQ(exist_empty_node(graph, out), !c.expected.empty());
    EXPECT_EQ(out.str(), c.expected);
  }
}

}  // namespace
