// Dense renumbering and the reduced-graph diagnostics.
#include <gtest/gtest.h>

#include <sstream>

#include "graph/graph.h"
#include "reduce/compact.h"
#include "reduce/diagnostics.h"
#include "reduce/reduce.h"
#include "tests/test_util.h"

namespace {

using Lists = std::vector<std::vector<Vertex>>;

std::string graph_text(const std::vector<Weight>& w, const std::vector<std::pair<int, int>>& edges) {
  std::string s = "p edge " + std::to_string(w.size()) + " " + std::to_string(edges.size()) + "\n";
  for (size_t i = 0; i < w.size(); ++i) s += "v " + std::to_string(i + 1) + " " + std::to_string(w[i]) + "\n";
  for (auto [u, v] : edges) s += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  return s;
}

// N(1) .. N(n) as they stand.
Lists lists() {
  Lists l;
  for (Vertex v = 1; v < graph.adj_len.size(); ++v) l.emplace_back(graph.list(v), graph.list(v) + graph.adj_len[v]);
  return l;
}

// Deletes v as a reduction would.
void empty_list(Vertex v) { delete_vertex(v, [](Vertex) {}); }

struct Compact_case {
  const char* what;
  std::vector<Weight> w;
  std::vector<std::pair<int, int>> edges;
  std::vector<Vertex> emptied;      // lists emptied before compact()
  std::vector<int64_t> map;         // linear_vertice_map afterwards
  Lists after;                      // N(1) .. N(k) afterwards
};

TEST(Compact, WorkedCases) {
  const Compact_case cases[] = {
      {"every vertex has a neighbour: nothing moves",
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
      {"a deleted vertex leaves a hole like a vertex without neighbours",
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
    load_text(graph_text(c.w, c.edges));
    for (Vertex v : c.emptied) empty_list(v);
    const std::vector<Weight> w_before = graph.vertex_weight;
    const std::vector<Weight> nw_before = graph.vertex_neighbor_weight;
    compact();
    const size_t k = c.after.size();
    EXPECT_EQ(graph.n, k);
    EXPECT_EQ(graph.adj_len.size(), k + 1);
    EXPECT_EQ(graph.adj_len_loaded.size(), k + 1);
    EXPECT_EQ(graph.adj_begin.size(), k + 2);
    EXPECT_EQ(graph.adj_begin.back(), graph.adj.size());
    EXPECT_EQ(graph.linear_vertice_map, c.map);
    EXPECT_EQ(lists(), c.after);
    // the vertex now numbered v brought its weights; the arrays keep their
    // length and nothing above k + 1 changes (slot k + 1 may keep the weights
    // of an empty list it received last)
    ASSERT_EQ(graph.vertex_weight.size(), w_before.size());
    ASSERT_EQ(graph.vertex_neighbor_weight.size(), nw_before.size());
    for (size_t v = 1; v < w_before.size(); ++v) {
      if (v == k + 1) continue;
      const size_t from = v <= k && c.map[v] != 0 ? size_t(c.map[v]) : v;
      EXPECT_EQ(graph.vertex_weight[v], w_before[from]) << "vertex " << v;
      EXPECT_EQ(graph.vertex_neighbor_weight[v], nw_before[from]) << "vertex " << v;
    }
  }
}

TEST(Compact, SecondRenumberingKeepsInputNumbers) {
  // triangle 1 2 4 and 3 alone: 4 moves into slot 3
  load_text(graph_text({1, 2, 3, 4}, {{1, 2}, {2, 4}, {4, 1}}));
  compact();
  ASSERT_EQ(graph.linear_vertice_map, (std::vector<int64_t>{0, 0, 0, 4}));
  // now vertex 1 goes: slot 3 (input 4) moves into slot 1 and keeps input 4
  empty_list(1);
  compact();
  EXPECT_EQ(graph.linear_vertice_map, (std::vector<int64_t>{0, 4, 0}));
  EXPECT_EQ(lists(), (Lists{{2}, {1}}));
  EXPECT_EQ(graph.vertex_weight[1], 4);
}

TEST(Compact, AfterReductionListsStaySymmetric) {
  // a reduction pass on the real graph leaves holes all over; afterwards
  // every entry is a vertex 1..k, the lists agree with each other and each
  // entry's twin is still the reverse entry
  ASSERT_NO_FATAL_FAILURE(load_text(read_file(data_path("bio-yeast.txt"))));
  graph.best_solution_weight = 300;
  simplify_iterative();
  const size_t remaining = graph.remaining_vertex.size();
  ASSERT_GT(remaining, 10u);
  uint64_t ends = 0;
  for (Vertex v : graph.remaining_vertex.vertices) ends += graph.adj_len[v];
  compact();
  ASSERT_EQ(graph.n, remaining);  // no vertex is left without neighbours here
  const Lists l = lists();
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
    load_text(c.text);
    for (Vertex v : c.deleted) delete_vertex(v, [](Vertex) {});
    std::ostringstream out;
    output_graph_size(out);
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(Diagnostics, EmptyNodes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"vertices 2 and 5 without neighbours", graph_text({1, 1, 1, 1, 1}, {{1, 3}, {3, 4}}),
       "empty: 2 empty: 5 \n"},
      {"every vertex has a neighbour", graph_text({1, 1}, {{1, 2}}), ""},
      {"no vertex", "p edge 0 0\n", ""},
      {"a single vertex", graph_text({1}, {}), "empty: 1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_text(c.text);
    std::ostringstream out;
    EXPECT_EQ(exist_empty_node(out), !c.expected.empty());
    EXPECT_EQ(out.str(), c.expected);
  }
}

}  // namespace
