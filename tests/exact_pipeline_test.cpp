// The whole exact run on a loaded graph: the first greedy clique, the peel
// against it and the two ways on from there (the heuristic phase on the
// peeled part as a store of its own, or the exact search straight on the
// kept vertices of the loaded store), each against brute force on random
// graphs with repeated edge lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <unistd.h>

#include "exact/from_store.h"
#include "exact/greedy_start.h"
#include "exact/pipeline.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tests/test_util.h"

namespace {

using exact::Weight;

struct Pipeline_case {
  uint32_t n;
  double density;
  Weight max_weight;
  uint64_t heuristic_max_entries;  // 0: the exact search on the kept vertices of the store
  int threads;
};

class Pipeline_random : public ::testing::TestWithParam<Pipeline_case> {};

TEST_P(Pipeline_random, EqualsBruteForce) {
  const Pipeline_case c = GetParam();
  for (uint64_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Random_graph t = random_graph({c.n, 0, c.density, 0.8, 0.1, 0, c.max_weight}, seed);
    Graph graph;
    load_text(t.text, graph);
    exact::Pipeline_options o;
    o.threads = c.threads;
    o.heuristic_max_entries = c.heuristic_max_entries;
    // the exact search under every combination of its switches, by the seed
    o.settings = exact::switches_off(uint32_t(seed % (uint64_t(1) << exact::switch_count())));
    // and the heuristic phase with other sample counts and constructions
    if (seed % 3 == 1) {
      o.heuristic.min_samples = -1;
      o.heuristic.row_max_vertices = 0;
    } else if (seed % 3 == 2) {
      o.heuristic.min_samples = o.heuristic.max_samples = 0;
      o.heuristic.start_draws = 0;
      o.heuristic.score_divisor = 1;
      o.heuristic.hub_row_min_degree = 0;
    }
    const exact::Pipeline_result r = exact::solve_graph(std::move(graph), o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.upper_bound, r.weight);
    EXPECT_EQ(r.weight, brute_force(t));
    Weight sum = 0;
    for (size_t i = 0; i < r.clique.size(); ++i) {
      sum += t.weight[size_t(r.clique[i])];
      for (size_t j = 0; j < i; ++j) EXPECT_TRUE(t.adj[size_t(r.clique[i])][size_t(r.clique[j])]);
    }
    EXPECT_EQ(sum, r.weight);
    EXPECT_TRUE(std::is_sorted(r.clique.begin(), r.clique.end()));
    for (size_t i = 1; i < r.history.size(); ++i) EXPECT_GT(r.history[i].weight, r.history[i - 1].weight);
    if (r.weight > 0) {
      ASSERT_FALSE(r.history.empty());
      EXPECT_EQ(r.history.back().weight, r.weight);
    }
  }
}

// The heuristic phase's local search runs on the peeled part as a store of
// its own (numbered anew) and the exact search's beside the branch and
// bound on the kernel (numbered anew again): on graphs where their cliques
// win, each must come back in the input's numbers. The fringe of light
// vertices makes the peel and the kernel renumber.
TEST(Pipeline, LocalSearchCliquesMapBack) {
  int found = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Random_graph t = random_graph({40, 4, 0.7, 0.2, 0, 1, 300}, seed);
    Graph graph;
    load_text(t.text, graph);
    exact::Pipeline_options o;
    o.threads = 1;
    o.seed = seed;
    // few and poor tries, so that the local searches find the heavy cliques
    o.heuristic.min_samples = o.heuristic.max_samples = 0;
    o.heuristic.start_draws = 0;
    o.settings.check_every = 1;
    o.settings.local_heuristic_moves = seed % 2 ? 3000 : 0;
    o.settings.local_first_moves = seed % 2 ? 0 : 3000;
    const exact::Pipeline_result r = exact::solve_graph(std::move(graph), o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.weight, brute_force(t));
    Weight sum = 0;
    for (size_t i = 0; i < r.clique.size(); ++i) {
      ASSERT_GE(r.clique[i], 1);
      ASSERT_LE(r.clique[i], int64_t(t.n));
      sum += t.weight[size_t(r.clique[i])];
      for (size_t j = 0; j < i; ++j) EXPECT_TRUE(t.adj[size_t(r.clique[i])][size_t(r.clique[j])]);
    }
    EXPECT_EQ(sum, r.weight);
    found += r.local_found > 0;
  }
  EXPECT_GE(found, 1);  // the path taken (deterministic: one thread, no deadline)
}

INSTANTIATE_TEST_SUITE_P(Table, Pipeline_random,
                         ::testing::Values(Pipeline_case{12, 0.3, 9, uint64_t(1) << 23, 1},
                                           Pipeline_case{12, 0.3, 9, 0, 1},
                                           Pipeline_case{30, 0.15, 100, 0, 1},
                                           Pipeline_case{30, 0.15, 100, uint64_t(1) << 23, 3},
                                           Pipeline_case{30, 0.6, 3, 0, 3},
                                           Pipeline_case{40, 0.5, 1000, uint64_t(1) << 23, 1},
                                           Pipeline_case{40, 0.5, 1000, 0, 4},
                                           Pipeline_case{25, 0.9, 0, 0, 1}));

// The peel keeps exactly the vertices that the rule, applied until nothing
// changes, leaves; the part it keeps as a store holds every edge among them
// with its repeats, their weights and their input numbers.
TEST(Pipeline, PeelAndPart) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Random_graph t = random_graph({35, 0, 0.12, 0.8, 0.1, 0, 20}, seed);
    Graph graph;
    load_text(t.text, graph);
    const Weight W = 25 + Weight(seed % 20);
    // reference: recompute every sum over the vertices left, until stable
    std::vector<bool> left(t.n + 1, true);
    for (bool changed = true; changed;) {
      changed = false;
      for (uint32_t v = 1; v <= t.n; ++v) {
        if (!left[v]) continue;
        Weight s = t.weight[v];
        const Vertex* l = graph.list(v);
        for (uint32_t e = 0; e < graph.adj_len[v]; ++e) s += left[l[e]] ? t.weight[l[e]] : 0;
        if (s <= W) left[v] = false, changed = true;
      }
    }
    const exact::Peel peel = exact::peel_store(graph, W);
    uint32_t count = 0;
    uint64_t entries = 0;
    for (uint32_t v = 1; v <= t.n; ++v) {
      EXPECT_EQ(bool(peel.kept[v]), bool(left[v])) << "vertex " << v;
      if (!left[v]) continue;
      ++count;
      const Vertex* l = graph.list(v);
      for (uint32_t e = 0; e < graph.adj_len[v]; ++e) entries += left[l[e]];
    }
    EXPECT_EQ(peel.vertices, count);
    EXPECT_EQ(peel.entries, entries);

    const Graph part = exact::store_part(graph, peel);
    ASSERT_EQ(part.n, count);
    for (Vertex i = 1; i <= part.n; ++i) {
      const Vertex v = Vertex(part.input_number(i));
      ASSERT_TRUE(left[v]);
      EXPECT_EQ(part.vertex_weight[i], t.weight[v]);
      // the same neighbors with the same multiplicities, as input numbers
      std::vector<int64_t> got, want;
      for (uint32_t e = 0; e < part.adj_len[i]; ++e) got.push_back(part.input_number(part.list(i)[e]));
      for (uint32_t e = 0; e < graph.adj_len[v]; ++e)
        if (left[graph.list(v)[e]]) want.push_back(graph.list(v)[e]);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << "vertex " << v;
      Weight nw = 0;
      for (int64_t u : want) nw += t.weight[size_t(u)];
      EXPECT_EQ(part.vertex_neighbor_weight[i], nw);
    }
    // the CSR of the kept vertices is the CSR of the part
    const exact::Store_csr a = exact::csr_from_store(graph, &peel.kept);
    const exact::Store_csr b = exact::csr_from_store(part);
    EXPECT_EQ(a.graph.offsets, b.graph.offsets);
    EXPECT_EQ(a.graph.neighbors, b.graph.neighbors);
    EXPECT_EQ(a.graph.weights, b.graph.weights);
    EXPECT_EQ(a.input_vertex, b.input_vertex);
  }
}

// The exact run on a store loaded without reverse positions is the run on
// the full store: the same CSR of the loaded graph, and the same result,
// tries and branch nodes on every way through the run (a peeled part, the
// kept vertices of the store, and the heuristic phase on the whole store,
// which gets its reverse positions then), with repeated edges and loops.
TEST(Pipeline, StoreWithoutReversePositionsGivesTheSameRun) {
  struct Case {
    uint32_t n;
    double density, repeat;
    Weight max_weight;
    uint64_t heuristic_max_entries;
  } cases[] = {
      {30, 0.3, 0.3, 50, uint64_t(1) << 23},
      {30, 0.3, 0.3, 50, 0},
      {25, 0.9, 0.2, 0, uint64_t(1) << 23},   // every weight 0: no first clique, nothing peeled
      {20, 0.95, 0.4, 1, uint64_t(1) << 23},  // nothing peeled
  };
  for (const Case& c : cases)
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE("n " + std::to_string(c.n) + " seed " + std::to_string(seed));
      const Random_graph t = random_graph({c.n, 2, c.density, 0.9, c.repeat, 0, c.max_weight}, seed);
      std::string text = t.text;
      for (uint32_t v = 1; v <= c.n; v += 3) text += "e " + std::to_string(v) + " " + std::to_string(v) + "\n";
      const std::string path = temp_file(text);
      Graph full, light;
      ASSERT_EQ(load_graph(path, full).status, Load_status::ok);
      Load_options options;
      options.reverse_positions = false;
      ASSERT_EQ(load_graph(path, light, options).status, Load_status::ok);
      unlink(path.c_str());
      ASSERT_FALSE(light.has_reverse_positions());

      const exact::Store_csr a = exact::csr_from_store(full), b = exact::csr_from_store(light);
      EXPECT_EQ(a.graph.offsets, b.graph.offsets);
      EXPECT_EQ(a.graph.neighbors, b.graph.neighbors);
      EXPECT_EQ(a.graph.weights, b.graph.weights);

      exact::Pipeline_options o;
      o.threads = 1;
      o.seed = seed;
      o.heuristic_max_entries = c.heuristic_max_entries;
      const exact::Pipeline_result x = exact::solve_graph(std::move(full), o);
      const exact::Pipeline_result y = exact::solve_graph(std::move(light), o);
      ASSERT_TRUE(x.ok && y.ok) << x.error << y.error;
      EXPECT_EQ(x.weight, brute_force(t));
      EXPECT_EQ(y.weight, x.weight);
      EXPECT_EQ(y.clique, x.clique);
      EXPECT_EQ(y.proven, x.proven);
      EXPECT_EQ(y.upper_bound, x.upper_bound);
      EXPECT_EQ(y.graph_edges, x.graph_edges);
      EXPECT_EQ(y.heuristic_weight, x.heuristic_weight);
      EXPECT_EQ(y.heuristic_tries, x.heuristic_tries);
      EXPECT_EQ(y.kernel_vertices, x.kernel_vertices);
      EXPECT_EQ(y.kernel_edges, x.kernel_edges);
      EXPECT_EQ(y.nodes, x.nodes);
    }
}

// The greedy clique is a clique, grown from a vertex of highest degree by
// the candidates of highest degree; a repeated edge counts once as a
// candidate.
TEST(Pipeline, GreedyStart) {
  Graph graph;
  // 1 is the hub; {1, 2, 3, 4} is the clique the degrees lead to, {1, 5, 6}
  // is heavier but its vertices have lower degree
  load_text(
      "p edge 7 11\nv 1 1\nv 2 1\nv 3 1\nv 4 1\nv 5 50\nv 6 50\nv 7 1\n"
      "e 1 2\ne 1 3\ne 1 4\ne 2 3\ne 2 4\ne 3 4\ne 1 5\ne 1 6\ne 5 6\ne 2 7\ne 2 1\n",
      graph);
  std::vector<Vertex> clique;
  EXPECT_EQ(exact::greedy_start(graph, 1, clique), 4);
  std::sort(clique.begin(), clique.end());
  EXPECT_EQ(clique, (std::vector<Vertex>{1, 2, 3, 4}));
  // from more starts the heavier one is found (5 and 6 have degree 2)
  EXPECT_EQ(exact::greedy_start(graph, 7, clique), 101);
  Graph empty;
  load_text("p edge 0 0\n", empty);
  EXPECT_EQ(exact::greedy_start(empty, 4, clique), 0);
  EXPECT_TRUE(clique.empty());
}

}  // namespace

namespace {

// A limit beyond the clock's range is no limit, never a wrapped deadline in
// the past (1e10 seconds in nanoseconds does not fit the clock's integer).
TEST(Pipeline, DeadlineAfterSaturates) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now(), max = Clock::time_point::max();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Clock::time_point from;
    double seconds;
    Clock::time_point expected;
  } cases[] = {
      {now, 0, now},
      {now, -5, now},
      {now, 1.5, now + std::chrono::milliseconds(1500)},
      {now, 1e6, now + std::chrono::seconds(1000000)},
      {now, 1e10, max},
      {now, 1e308, max},
      {now, inf, max},
      {max - std::chrono::seconds(1), 2, max},
      {max - std::chrono::seconds(2), 1, max - std::chrono::seconds(1)},
      {max, 1e-9, max},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(exact::deadline_after(c.from, c.seconds), c.expected);
  }
}

}  // namespace
