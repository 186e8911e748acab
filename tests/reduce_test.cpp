// Upper bound and the two reduction passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "graph/graph.h"
#include "reduce/reduce.h"
#include "tests/test_util.h"

namespace {

std::string graph_text(const std::vector<Weight>& w, const std::vector<std::pair<int, int>>& edges) {
  std::string s = "p edge " + std::to_string(w.size()) + " " + std::to_string(edges.size()) + "\n";
  for (size_t i = 0; i < w.size(); ++i) s += "v " + std::to_string(i + 1) + " " + std::to_string(w[i]) + "\n";
  for (auto [u, v] : edges) s += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  return s;
}

void load(Graph& graph, Reduction_work& reduction, const std::string& text) {
  load_text(text, graph);
  size_reduction_work(reduction, graph.n);
}

TEST(UpperBound, Cases) {
  struct Case {
    const char* what;
    std::vector<Weight> w;
    std::vector<std::pair<int, int>> edges;
    Weight bound;  // of vertex 1
  } cases[] = {
      {"no neighbor", {7}, {}, 7},
      {"only the pivot", {7, 4}, {{1, 2}}, 11},
      {"weightless neighbors", {7, 0, 0}, {{1, 2}, {1, 3}}, 7},
      // N(1) = 2, 3, 4 weighing 9, 9, 1; 2 is the pivot (first of the heaviest):
      // common with N(2) = {3, 4} gives 1 + 9 + 10; pivot 3 would give 19
      {"first heaviest is the pivot", {1, 9, 9, 1}, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}}, 20},
      // a repeated edge puts the common neighbor 3 twice into the scanned list
      {"repeated common neighbor", {1, 9, 5}, {{1, 2}, {1, 3}, {2, 3}, {2, 3}, {1, 3}}, 20},
      {"without the pivot is larger", {1, 9, 8, 8}, {{1, 2}, {1, 3}, {1, 4}}, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    Reduction_work reduction;
    load(graph, reduction, graph_text(c.w, c.edges));
    EXPECT_EQ(upper_bound(graph, reduction, 1), c.bound);
  }
}

TEST(UpperBound, StaleMarksDoNotCount) {
  Graph graph;
  Reduction_work reduction;
  load(graph, reduction, graph_text({1, 9, 5, 5}, {{1, 2}, {1, 3}, {2, 4}}));
  reduction.hit_in_common_neighbor.assign(5, 1);  // left over from earlier calls
  // N(1) = 2, 3 and N(2) = 1, 4 share nothing: A = 10, B = 1 + 14 - 9 = 6
  EXPECT_EQ(upper_bound(graph, reduction, 1), 10);
}

TEST(Simplify, PathCollapsesInStackOrder) {
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({1, 10, 1}, {{1, 2}, {2, 3}}));
  best = 11;
  simplify(graph, reduction, best);
  EXPECT_TRUE(graph.remaining_vertex.empty());
  for (Vertex v = 1; v <= 3; ++v) EXPECT_EQ(graph.degree(v), 0u);
}

TEST(Simplify, LastCollectedIsDeletedFirstAndCrossingNeighborsFollow) {
  // 2 and 4 fail at once; deleting 4 makes 5 cross; 1 and 3 stay
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({5, 1, 20, 1, 5}, {{1, 3}, {4, 5}, {5, 1}}));
  best = 10;
  simplify(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 3}));
  EXPECT_EQ(graph.vertex_neighbor_weight[1], 20);
  EXPECT_EQ(std::vector<Vertex>(graph.list(1), graph.list(1) + graph.degree(1)), (std::vector<Vertex>{3}));
}

TEST(Simplify, NothingFailsNothingChanges) {
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({5, 5, 5}, {{1, 2}, {2, 3}, {1, 3}}));
  best = 9;
  simplify(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 2, 3}));
  best = 15;  // every vertex has w + nw = 15
  simplify(graph, reduction, best);
  EXPECT_TRUE(graph.remaining_vertex.empty());
}

TEST(Simplify, RepeatedEdgeLowersTwiceAndLeavesNoEntry) {
  // 2 is joined to 1 twice; only 2 fails (1 + 60 = 61)
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({30, 1, 40}, {{1, 2}, {1, 2}, {1, 3}}));
  best = 61;
  simplify(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 3}));
  EXPECT_EQ(graph.vertex_neighbor_weight[1], 40);
  EXPECT_EQ(std::vector<Vertex>(graph.list(1), graph.list(1) + graph.degree(1)), (std::vector<Vertex>{3}));
}

TEST(SimplifyIterative, EarlierNeighborWaitsLaterOneIsExaminedNow) {
  // queue 1 2 3 4: 2 falls by its bound; 1 (before it) is queued for the
  // next sweep, 3 (after it) is examined in this sweep and falls too
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({10, 1, 10, 10}, {{1, 2}, {2, 3}, {1, 4}}));
  best = 11;
  simplify_iterative(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 4}));
  EXPECT_TRUE(reduction.working_vertex.empty());
  EXPECT_EQ(reduction.index_in_working_vertex[1], 0u);  // written by the second sweep
  EXPECT_EQ(reduction.index_in_working_vertex[4], 3u);  // left from the first
  EXPECT_EQ(reduction.hit[1], 0);
}

TEST(SimplifyIterative, EmptyGraphAndNoDeletion) {
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, "p edge 0 0\n");
  simplify_iterative(graph, reduction, best);
  EXPECT_TRUE(graph.remaining_vertex.empty());
  load(graph, reduction, graph_text({5, 5}, {{1, 2}}));
  best = 9;
  simplify_iterative(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 2}));
}

TEST(SimplifyIterative, BoundEqualToBestDeletes) {
  // triangle 1 2 3 weighing 3 each plus pendant 4 on 1: bound of 4 is 3 + 3
  Graph graph;
  Reduction_work reduction;
  Weight best = 0;
  load(graph, reduction, graph_text({3, 3, 3, 3}, {{1, 2}, {2, 3}, {1, 3}, {1, 4}}));
  best = 9;
  simplify_iterative(graph, reduction, best);
  EXPECT_EQ(graph.remaining_vertex.size(), 0u);  // 9 bounds every clique here
}

}  // namespace

namespace {

// upper_bound against a plain rendering with a set for the marked list, on
// graphs where either list of a pair can be the long one.
Weight reference_bound(const Graph& graph, Vertex v) {
  const Weight* w = graph.vertex_weight.data();
  const std::vector<Vertex> nv(graph.list(v), graph.list(v) + graph.degree(v));
  if (nv.empty()) return w[v];
  Vertex p = nv[0];
  for (Vertex x : nv)
    if (w[x] > w[p]) p = x;
  const std::vector<Vertex> np(graph.list(p), graph.list(p) + graph.degree(p));
  const bool scan_v = nv.size() < np.size();
  const std::vector<Vertex>& scan = scan_v ? nv : np;
  const std::set<Vertex> marked(scan_v ? np.begin() : nv.begin(), scan_v ? np.end() : nv.end());
  Weight common = 0;
  for (Vertex x : scan) common += marked.count(x) ? w[x] : 0;
  return std::max(w[v] + w[p] + common, w[v] + graph.vertex_neighbor_weight[v] - w[p]);
}

TEST(UpperBound, AgreesWithAPlainRendering) {
  // a hub joined to everything, a dense core, and repeated edges
  std::string hub = "p edge 300 0\n";
  for (int v = 1; v <= 300; ++v) hub += "v " + std::to_string(v) + " " + std::to_string(v % 7 + (v == 1 ? 50 : 1)) + "\n";
  for (int v = 2; v <= 300; ++v) hub += "e 1 " + std::to_string(v) + "\n";
  for (int v = 2; v <= 40; ++v)
    for (int u = v + 1; u <= 40; u += v % 3 + 1) hub += "e " + std::to_string(v) + " " + std::to_string(u) + "\n";
  hub += "e 5 6\ne 5 6\ne 1 7\n";
  for (const std::string& text : {hub, read_file(data_path("golden/g2.txt")), read_file(data_path("bio-yeast.txt"))}) {
    Graph graph;
    Reduction_work reduction;
    Weight best = 0;
    load(graph, reduction, text);
    for (int round = 0; round < 2; ++round) {
      for (Vertex v : graph.remaining_vertex.vertices) ASSERT_EQ(upper_bound(graph, reduction, v), reference_bound(graph, v)) << v;
      best = 40;  // shrink the lists and look again
      simplify(graph, reduction, best);
    }
  }
}

// Deleting vertices of a multigraph leaves every list as removing, for each
// entry of the deleted vertex, the first copy left in the neighbor's list
// (the last entry taking its place) leaves it: copies of one neighbor
// behind copies of another, mixed with single entries, deleted in turn.
TEST(DeleteVertex, RepeatedEntriesLeaveAsTheFirstCopyEachTime) {
  std::vector<std::pair<int, int>> edges;
  uint64_t x = 7;
  auto next = [&x](uint64_t m) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 33) % m;
  };
  for (int k = 0; k < 40; ++k) edges.push_back({1, 2});
  for (int k = 0; k < 40; ++k) edges.push_back({k % 2 ? 3 : 4, 1});
  for (int i = 0; i < 400; ++i) {
    const int u = int(next(12)) + 1, v = int(next(12)) + 1;
    if (u == v) continue;
    for (uint64_t k = next(2) ? next(6) + 1 : 1; k > 0; --k) edges.push_back(next(2) ? std::make_pair(u, v) : std::make_pair(v, u));
  }
  Graph graph;
  load_text(graph_text(std::vector<Weight>(12, 1), edges), graph);
  std::vector<std::vector<Vertex>> lists(13);
  for (Vertex v = 1; v <= 12; ++v) lists[v].assign(graph.list(v), graph.list(v) + graph.degree(v));
  std::vector<bool> deleted(13, false);
  for (Vertex v : {Vertex(3), Vertex(2), Vertex(9), Vertex(4), Vertex(1), Vertex(6), Vertex(12)}) {
    SCOPED_TRACE(v);
    for (Vertex u : std::vector<Vertex>(lists[v])) {
      std::vector<Vertex>& l = lists[u];
      const auto at = std::find(l.begin(), l.end(), v);
      ASSERT_NE(at, l.end());
      *at = l.back();
      l.pop_back();
    }
    lists[v].clear();
    deleted[v] = true;
    delete_vertex(graph, v, [](Vertex) {});
    for (Vertex u = 1; u <= 12; ++u) {
      ASSERT_EQ(std::vector<Vertex>(graph.list(u), graph.list(u) + graph.degree(u)), lists[u]) << u;
      if (deleted[u]) continue;
      Weight sum = 0;
      for (Vertex y : lists[u]) sum += graph.vertex_weight[y];
      EXPECT_EQ(graph.vertex_neighbor_weight[u], sum) << u;
    }
  }
}

}  // namespace
