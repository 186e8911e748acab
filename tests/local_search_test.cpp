// The local search (local/): every move against the state recomputed from
// the graph, on random graphs with repeated edges and isolated vertices;
// the optimum where brute force or the fixtures give it; slices, offered
// cliques and the stop flag; and the mwc-local program.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "local/local_search.h"
#include "reduce/reduce.h"
#include "test_util.h"

namespace {

// Settings that reach every path quickly: restarts, samples and the
// setting aside, the state checked after every move.
Local_settings checked_settings() {
  Local_settings s;
  s.restart_after = 40;
  s.sample_above = 6;
  s.samples = 4;
  s.check_every = 16;
  s.verify_every_move = true;
  return s;
}

struct Random_case {
  uint32_t n, isolated;
  double density, repeat;
  Weight max_weight;
  bool set_aside;
  uint32_t delete_every;  // vertices deleted from the store before the search (0: none)
};

class Local_random : public ::testing::TestWithParam<Random_case> {};

// After every move the state is the one recomputed from the graph, and the
// best clique is the optimum; an offered clique and a non-clique in the
// middle of the run keep the state right.
TEST_P(Local_random, MovesKeepTheStateAndFindTheOptimum) {
  const Random_case c = GetParam();
  bool narrowed = false;  // some run set vertices aside and numbered the rest anew
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random_graph t = random_graph({c.n, c.isolated, c.density, c.density, c.repeat, 1, c.max_weight}, seed);
    Graph graph;
    load_text(t.text, graph);
    // a store with vertices deleted, as a reduction leaves it
    for (Vertex v = 1; c.delete_every != 0 && v <= t.n; v += c.delete_every) {
      delete_vertex(graph, v, [](Vertex) {});
      t.weight[v] = 0;
      for (Vertex u = 1; u <= t.n; ++u) t.adj[u][v] = t.adj[v][u] = false;
    }
    Local_settings s = checked_settings();
    s.set_aside = c.set_aside;
    Local_search ls(graph, s, seed);
    // a pair that is no edge, before the first move
    Vertex u = 0, v = 0;
    for (Vertex a = 2; a <= t.n && u == 0; ++a)
      for (Vertex b = a + 1; b <= t.n; ++b)
        if (!t.adj[a][b] && (c.delete_every == 0 || ((a - 1) % c.delete_every != 0 && (b - 1) % c.delete_every != 0))) {
          u = a, v = b;
          break;
        }
    if (u != 0) {
      EXPECT_FALSE(ls.offer({u, v}));
    }
    ASSERT_EQ(ls.verify_state(), "");
    Local_stop stop = ls.run({1500, -1});
    ASSERT_NE(stop, Local_stop::fault) << ls.verify_state();
    // an edge offered in the middle (ignored when it goes through a vertex
    // set aside)
    for (Vertex b = 3; b <= t.n; ++b)
      if (t.adj[2][b]) {
        EXPECT_TRUE(ls.offer({2, b}));
        break;
      }
    if (c.delete_every != 0) {
      EXPECT_FALSE(ls.offer({1}));  // deleted
    }
    ASSERT_EQ(ls.verify_state(), "");
    stop = ls.run({3000, -1});
    ASSERT_NE(stop, Local_stop::fault) << ls.verify_state();
    EXPECT_EQ(ls.best_weight(), brute_force(t));
    ASSERT_FALSE(ls.history().empty());
    EXPECT_EQ(ls.history().back().weight, ls.best_weight());
    narrowed = narrowed || ls.searched() < graph.remaining_vertex.size();
  }
  EXPECT_EQ(narrowed, c.set_aside);
}

INSTANTIATE_TEST_SUITE_P(Table, Local_random,
                         ::testing::Values(Random_case{8, 0, 0.5, 0.0, 5, true, 0},
                                           Random_case{20, 3, 0.3, 0.2, 100, true, 0},
                                           Random_case{20, 3, 0.3, 0.2, 100, false, 0},
                                           Random_case{30, 0, 0.6, 0.3, 10, false, 0},
                                           Random_case{30, 5, 0.9, 0.1, 1000, true, 0},
                                           Random_case{30, 2, 0.8, 0.2, 100, true, 4},
                                           Random_case{30, 2, 0.8, 0.2, 100, false, 3},
                                           Random_case{40, 0, 0.15, 0.5, 50, false, 0},
                                           Random_case{40, 10, 0.5, 0.0, 1, true, 0},
                                           Random_case{12, 12, 0.0, 0.0, 9, true, 0}));

// The fixtures with proven optima: the search finds each in a fixed number
// of moves (deterministic for a seed).
TEST(Local_search, FindsTheKnownOptima) {
  const std::pair<const char*, Weight> cases[] = {
      {"MANN_a9.txt", 372},   {"johnson16-2-4.txt", 548}, {"brock200_4.txt", 2107},
      {"sanr400_0.5.txt", 1835}, {"p_hat700-1.txt", 1441}, {"wdp-in201.txt", 81557742},
      {"kidney-061.txt", 756350509064},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Graph graph;
    load_text(read_file(data_path(std::string("exact/") + c.first)), graph);
    Local_search ls(graph, Local_settings(), 1);
    for (int64_t moves = 100000; moves <= 3000000 && ls.best_weight() < c.second; moves += 100000)
      ls.run({moves, -1});
    EXPECT_EQ(ls.best_weight(), c.second);
    EXPECT_EQ(ls.verify_state(), "");
  }
}

// Slices give the run of one call; an offered heavier clique becomes the
// best (marked offered); the stop flag ends a run at once.
TEST(Local_search, SlicesOffersAndStop) {
  const Random_graph t = random_graph({60, 2, 0.7, 0.7, 0.1, 1, 200}, 7);
  Graph graph;
  load_text(t.text, graph);
  Local_search whole(graph, Local_settings(), 3), sliced(graph, Local_settings(), 3);
  whole.run({20000, -1});
  for (int64_t m = 1000; m <= 20000; m += 1000) sliced.run({m, -1});
  EXPECT_EQ(sliced.moves(), whole.moves());
  EXPECT_EQ(sliced.best(), whole.best());
  EXPECT_EQ(sliced.clique(), whole.clique());
  ASSERT_EQ(sliced.history().size(), whole.history().size());

  // a fresh search, offered the best clique before it has moved
  Local_search offered(graph, Local_settings(), 5);
  EXPECT_TRUE(offered.offer(whole.best()));
  EXPECT_EQ(offered.best_weight(), whole.best_weight());
  ASSERT_EQ(offered.history().size(), 1u);
  EXPECT_TRUE(offered.history()[0].offered);
  EXPECT_FALSE(offered.offer({1, 1}));
  EXPECT_FALSE(offered.offer({0}));
  EXPECT_FALSE(offered.offer({61}));
  EXPECT_EQ(offered.best_weight(), whole.best_weight());
  EXPECT_EQ(offered.verify_state(), "");

  const std::atomic<bool> stop{true};
  Local_search stopped(graph, Local_settings(), 1);
  EXPECT_EQ(stopped.run({-1, -1}, &stop), Local_stop::stopped);
  EXPECT_EQ(stopped.moves(), 0);
}

// Lists read in place (each vertex's list split into a first and a second
// part, or the first alone) give the moves of the search on the graph,
// whether the lists are copied when vertices are set aside or read as they
// are with those vertices passed over; the state is checked after every
// move and the optimum found.
TEST(Local_search, ListsReadInPlaceMoveAsTheGraph) {
  struct Shape {
    uint32_t n;
    double density;
    Weight max_weight;
    bool second;
  };
  const Shape shapes[] = {{30, 0.3, 100, true}, {40, 0.7, 20, true}, {40, 0.5, 1000, false}, {25, 0.9, 5, true}};
  bool narrowed = false;  // some run set vertices aside
  for (const Shape& c : shapes) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("n " + std::to_string(c.n) + " seed " + std::to_string(seed));
      const Random_graph t = random_graph({c.n, 2, c.density, c.density, 0.0, 1, c.max_weight}, seed);
      Graph graph;
      load_text(t.text, graph);
      std::vector<Weight> weight, nw;
      std::vector<uint64_t> first_begin{0}, second_begin{0};
      std::vector<uint32_t> first, second;
      for (Vertex v = 1; v <= graph.n; ++v) {
        weight.push_back(graph.vertex_weight[v]);
        nw.push_back(graph.vertex_neighbor_weight[v]);
        const uint32_t d = graph.adj_len[v], half = c.second ? d / 2 : d;
        for (uint32_t i = 0; i < d; ++i) (i < half ? first : second).push_back(graph.list(v)[i] - 1);
        first_begin.push_back(first.size());
        second_begin.push_back(second.size());
      }
      Local_lists lists;
      lists.n = graph.n;
      lists.weight = weight.data();
      lists.neighbor_weight = nw.data();
      lists.first_begin = first_begin.data();
      lists.first = first.data();
      if (c.second) {
        lists.second_begin = second_begin.data();
        lists.second = second.data();
      }
      Local_settings s = checked_settings();
      s.copy_lists_percent = 100;
      Local_search on_graph(graph, s, seed);
      s.copy_lists_percent = 0;
      Local_search in_place(lists, s, seed);
      s.copy_lists_percent = 100;
      Local_search copied(lists, s, seed);
      for (int64_t moves = 500; moves <= 3000; moves += 500) {
        for (Local_search* ls : {&on_graph, &in_place, &copied}) ASSERT_NE(ls->run({moves, -1}), Local_stop::fault) << ls->verify_state();
        if (moves == 1500) {
          for (Local_search* ls : {&on_graph, &in_place, &copied}) ls->offer({1, 2});
        }
      }
      EXPECT_EQ(on_graph.best_weight(), brute_force(t));
      for (const Local_search* ls : {&in_place, &copied}) {
        EXPECT_EQ(ls->moves(), on_graph.moves());
        EXPECT_EQ(ls->restarts(), on_graph.restarts());
        EXPECT_EQ(ls->best(), on_graph.best());
        EXPECT_EQ(ls->clique(), on_graph.clique());
        EXPECT_EQ(ls->searched(), on_graph.searched());
        ASSERT_EQ(ls->history().size(), on_graph.history().size());
        for (size_t i = 0; i < ls->history().size(); ++i) {
          EXPECT_EQ(ls->history()[i].weight, on_graph.history()[i].weight);
          EXPECT_EQ(ls->history()[i].moves, on_graph.history()[i].moves);
        }
      }
      narrowed = narrowed || in_place.searched() < graph.remaining_vertex.size();
    }
  }
  EXPECT_TRUE(narrowed);
}

// Nothing to search, and graphs where setting vertices aside leaves none:
// the best clique is then the optimum.
TEST(Local_search, EmptyAndExhausted) {
  Graph empty;
  load_text("p edge 0 0\n", empty);
  Local_search none(empty);
  EXPECT_EQ(none.run({100, -1}), Local_stop::empty);
  EXPECT_TRUE(none.best().empty());

  Graph isolated;
  load_text("p edge 3 0\nv 1 4\nv 2 9\nv 3 2\n", isolated);
  Local_search ls(isolated);
  EXPECT_EQ(ls.run({-1, -1}), Local_stop::optimal);
  EXPECT_EQ(ls.best_weight(), 9);
  EXPECT_EQ(ls.best(), std::vector<Vertex>{2});

  Graph triangle;
  load_text("p edge 4 4\nv 1 1\nv 2 2\nv 3 3\nv 4 1\ne 1 2\ne 2 3\ne 1 3\ne 3 4\n", triangle);
  Local_search t(triangle);
  EXPECT_EQ(t.run({-1, -1}), Local_stop::optimal);
  EXPECT_EQ(t.best_weight(), 6);
}

// The program: the clique and its history, JSON, and the exit statuses.
TEST(Local_program, OutputAndStatuses) {
  const std::string graph = data_path("exact/brock200_4.txt");
  Run_output r = run_program(MWC_LOCAL_BINARY, {graph, "--moves", "300000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "best 2107");
  EXPECT_NE(r.out.find("\nimproved "), std::string::npos);
  r = run_program(MWC_LOCAL_BINARY, {graph, "--moves=300000", "--seed", "2", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"weight\":2107,\"clique\":[", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\"proven\":false"), std::string::npos);
  EXPECT_NE(r.out.find("\"history\":[["), std::string::npos);
  r = run_program(MWC_LOCAL_BINARY, {graph, "--time", "0.2"});
  EXPECT_EQ(r.status, 0) << r.err;

  // a gzip graph gives the clique of its text (the lines after the first
  // two hold seconds)
  const auto first_lines = [](const std::string& out) {
    return out.substr(0, out.find('\n', out.find('\n') + 1));
  };
  const Run_output plain = run_program(MWC_LOCAL_BINARY, {data_path("bio-yeast.txt"), "--moves", "20000"});
  const Run_output gz = run_program(MWC_LOCAL_BINARY, {data_path("gzip/bio-yeast.txt.gz"), "--moves", "20000"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(gz.status, 0) << gz.err;
  EXPECT_EQ(first_lines(gz.out), first_lines(plain.out));
  EXPECT_EQ(plain.out.rfind("optimum 629\n", 0), 0u) << plain.out;

  // a graph where setting aside leaves no vertex: proven
  const std::string triangle = temp_file("p edge 4 4\nv 1 1\nv 2 2\nv 3 3\nv 4 1\ne 1 2\ne 2 3\ne 1 3\ne 3 4\n");
  r = run_program(MWC_LOCAL_BINARY, {triangle, "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"weight\":6,\"clique\":[1,2,3],\"proven\":true,", 0), 0u) << r.out;
  r = run_program(MWC_LOCAL_BINARY, {triangle});
  EXPECT_EQ(r.out.rfind("optimum 6\n1 2 3\n", 0), 0u) << r.out;
  std::remove(triangle.c_str());

  // SIGINT stops the search: the result as at the limit, status 128 + 2
  Run_options interrupted;
  interrupted.signals = {{SIGINT, 1.0}};
  r = run_program(MWC_LOCAL_BINARY, {graph, "--time", "600"}, interrupted);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "best 2107");

  r = run_program(MWC_LOCAL_BINARY, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: mwc-local GRAPH", 0), 0u) << r.out;
  EXPECT_EQ(run_program(MWC_LOCAL_BINARY, {}).status, 2);
  EXPECT_EQ(run_program(MWC_LOCAL_BINARY, {graph, "--time", "-1"}).status, 2);
  EXPECT_EQ(run_program(MWC_LOCAL_BINARY, {graph, "--threads", "2"}).status, 2);
  r = run_program(MWC_LOCAL_BINARY, {"/nonexistent/graph.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mwc-local: cannot open graph file /nonexistent/graph.txt: No such file or directory\n");
  // seconds in decimal only; names and values escaped as in every message
  r = run_program(MWC_LOCAL_BINARY, {graph, "--time", "0x10"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--time \"0x10\" is not a number of seconds"), std::string::npos) << r.err;
  r = run_program(MWC_LOCAL_BINARY, {graph, "--tim\xff"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown option \"--tim\\xff\""), std::string::npos) << r.err;
  const std::string bad = temp_file("p edge 2 1\nv 1 1\nv 2 1\ne 1 3\n");
  r = run_program(MWC_LOCAL_BINARY, {bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  std::remove(bad.c_str());
}

}  // namespace
