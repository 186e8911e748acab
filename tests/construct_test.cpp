// Construction workspace and clique construction.
#include <gtest/gtest.h>

#include <cstdlib>

#include "construct/construct.h"
#include "construct/workspace.h"
#include "graph/graph.h"
#include "tests/test_util.h"

namespace {

void start(const std::string& text, int64_t min_bms, int64_t max_bms) {
  load_text(text);
  workspace.min_bms_count = min_bms;
  workspace.max_bms_count = max_bms;
  init();
  srandom(1);
}

bool joined(Vertex a, Vertex b) {
  for (uint32_t k = 0; k < graph.degree(a); ++k)
    if (graph.list(a)[k] == b) return true;
  return false;
}

TEST(Construct, BuildsCliquesAndRestoresTheWorkspace) {
  start(read_file(data_path("bio-yeast.txt")), 1, 64);
  for (int i = 0; i < 3000; ++i) {
    const int result = construct();
    workspace.is_new_graph = false;
    const std::vector<Vertex>& s = graph.solution;
    Weight sum = 0;
    for (size_t a = 0; a < s.size(); ++a) {
      sum += graph.vertex_weight[s[a]];
      for (size_t b = 0; b < a; ++b) ASSERT_TRUE(joined(s[a], s[b]));
    }
    ASSERT_EQ(sum, graph.solution_weight);
    if (result == -1) {
      ASSERT_LE(sum, graph.best_solution_weight);
    }
    if (graph.solution_weight > graph.best_solution_weight) graph.best_solution_weight = graph.solution_weight;
  }
  for (Vertex v = 0; v <= graph.n; ++v) {
    ASSERT_EQ(workspace.is_in_candidates[v], 0);
    ASSERT_EQ(workspace.is_addv_neighbor[v], 0);
    ASSERT_EQ(workspace.cand_neighbor_weight[v], 0);
  }
  EXPECT_GT(graph.best_solution_weight, 500);
}

TEST(Construct, CachedAndRecomputedWeightsGiveTheSameCliques) {
  const std::string text = read_file(data_path("golden/g2.txt"));
  std::vector<std::vector<Vertex>> cliques[2];
  for (int fresh = 0; fresh < 2; ++fresh) {
    start(text, 1, 8);
    for (int i = 0; i < 500; ++i) {
      if (fresh) std::fill(workspace.is_computed.begin(), workspace.is_computed.end(), 0);
      construct();
      workspace.is_new_graph = false;
      cliques[fresh].push_back(graph.solution);
    }
  }
  EXPECT_EQ(cliques[0], cliques[1]);
}

TEST(Construct, IsolatedStartVertexMakesTwoDrawsOnly) {
  start("p edge 1 0\nv 1 5\n", 1, 8);
  EXPECT_EQ(construct(), 0);
  EXPECT_EQ(graph.solution, (std::vector<Vertex>{1}));
  EXPECT_EQ(graph.solution_weight, 5);
  const int next = std::rand();
  srandom(1);
  std::rand();
  std::rand();
  EXPECT_EQ(std::rand(), next);
}

TEST(Construct, BoundCheckAbandonsAtEquality) {
  start("p edge 2 1\nv 1 5\nv 2 5\ne 1 2\n", 1, 8);
  graph.best_solution_weight = 10;
  EXPECT_EQ(construct(), -1);
  EXPECT_EQ(graph.solution.size(), 1u);
  EXPECT_EQ(graph.solution_weight, 5);
  EXPECT_EQ(workspace.is_in_candidates[1] + workspace.is_in_candidates[2], 0);
  EXPECT_EQ(workspace.cand_neighbor_weight[1] + workspace.cand_neighbor_weight[2], 0);
}

TEST(Construct, SampleCountDoublesPerPassAndWraps) {
  struct Case {
    int64_t min, max;
    std::vector<int64_t> passes;
  } cases[] = {
      {1, 8, {1, 2, 4, 8, 1, 2}},
      {3, 10, {3, 6, 3, 6}},
      {16, 8, {16, 16, 16}},
      {0, 4, {0, 0, 0}},
      {-3, 4, {-3, -6, -12}},
      {INT64_C(1) << 62, INT64_MAX, {INT64_C(1) << 62, INT64_C(1) << 62}},
      {INT64_MIN / 2, 0, {INT64_MIN / 2, INT64_MIN, INT64_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    start("p edge 1 0\nv 1 5\n", c.min, c.max);  // a pool of one: every call is a new pass
    for (int64_t expected : c.passes) {
      construct();
      workspace.is_new_graph = false;
      EXPECT_EQ(workspace.real_bms_count, expected);
    }
  }
}

TEST(Construct, EmptyGraphGivesEmptyClique) {
  start("p edge 0 0\n", 1, 8);
  EXPECT_EQ(construct(), 0);
  EXPECT_TRUE(graph.solution.empty());
  EXPECT_EQ(graph.solution_weight, 0);
}

}  // namespace
