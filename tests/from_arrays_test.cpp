// The graph store built from arrays: the same store as the file reader
// gives for the same graph, and the reader's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "graph/from_arrays.h"
#include "graph/graph.h"
#include "tests/test_util.h"

namespace {

// Builds a graph with graph_from_arrays and checks the store and the report it returns. Vertices
// are numbered from 0 in the arrays, and the ends lie flat, two to an edge, so a count of ends is
// passed and not a count of edges. One test compares the store with what load_text makes of the
// same graph, one takes the smallest inputs, and one goes through a table of refusals, each
// expecting an exact message, the vertex at fault or -1, and a graph that is still empty.
TEST(FromArrays, GivesTheStoreTheFileReaderGives) {
  // a loop (dropped) and a repeated edge (kept twice), as in a file
  const std::vector<int64_t> weights{10, 20, 30, 5};
  const std::vector<int64_t> ends{0, 1, 1, 2, 2, 2, 0, 2, 2, 3, 1, 3, 0, 1};
  Graph from_arrays, from_file;
  const From_arrays_report r = graph_from_arrays(4, weights.data(), ends.data(), ends.size(), from_arrays);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.loops_dropped, 1u);
  load_text("p edge 4 7\nv 1 10\nv 2 20\nv 3 30\nv 4 5\ne 1 2\ne 2 3\ne 3 3\ne 1 3\ne 3 4\ne 2 4\ne 1 2\n",
            from_file);
  expect_same_graph(from_arrays, from_file);
}

TEST(FromArrays, NoWeightsMeansWeightOneAndNoEdgesIsFine) {
  // The same object serves both calls below, so the second one also shows that a graph of 3
  // vertices is replaced by an empty one.
  Graph g;
  ASSERT_EQ(graph_from_arrays(3, nullptr, nullptr, 0, g).error, "");
  // The store counts vertices from 1: slot 0 holds weight 0 and belongs to no vertex.
  EXPECT_EQ(g.vertex_weight, (std::vector<Weight>{0, 1, 1, 1}));
  EXPECT_EQ(g.remaining_vertex.size(), 3u);
  ASSERT_EQ(graph_from_arrays(0, nullptr, nullptr, 0, g).error, "");
  EXPECT_EQ(g.n, 0u);
}

TEST(FromArrays, RefusesWhatTheFileReaderRefuses) {
  const int64_t big = int64_t(1) << 61;
  struct Case {
    uint64_t n;
    std::vector<int64_t> weights, ends;
    const char* error;
    int64_t vertex;
  };
  // The last two rows keep within the earlier limits. Two weights of 2^60 add up to exactly 2^61,
  // which is allowed, but vertex 0 with its neighbor counted twice comes to 3 x 2^60.
  const Case cases[] = {
      {3, {1, -2, 3}, {}, "vertex 1: negative weight -2 (weights must be 0 or more)", 1},
      {2, {1, big + 1}, {}, "vertex 1: weight 2305843009213693953 is above 2^61", 1},
      {2, {big, 1}, {}, "the vertex weights add up to more than 2^61", -1},
      {3, {1, 1, 1}, {0, 3}, "edge 0: vertex 3 outside 0..2", -1},
      {3, {1, 1, 1}, {0, 1, -1, 2}, "edge 1: vertex -1 outside 0..2", -1},
      {3, {1, 1, 1}, {0, 1, 2}, "an odd number of edge ends (3)", -1},
      {0, {}, {0, 0}, "edge 0: vertex 0 outside 0..-1", -1},
      // w(0) + nw(0) counts the edge twice
      {2, {big / 2, big / 2}, {0, 1, 0, 1}, "vertex 0 and its neighbors weigh more than 2^61 together", 0},
      // 3 x (the other neighbors of 1) = 3 x 2^60 > 2^61
      {3, {0, 0, big / 2}, {0, 1, 0, 1, 0, 1, 1, 2}, "edge 0 1 given 3 times: 3 x the weight of the other "
                                                     "neighbors of 1 is above 2^61", 1},
  };
  for (const Case& c : cases) {
    Graph g;
    const From_arrays_report r =
        graph_from_arrays(c.n, c.weights.empty() ? nullptr : c.weights.data(), c.ends.data(), c.ends.size(), g);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.vertex, c.vertex) << c.error;
    EXPECT_EQ(g.n, 0u) << c.error;
  }
}

}  // namespace
