// Graph store and graph file reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <sstream>

#include "graph/graph.h"
#include "graph/packed_edges.h"
#include "graph/reader.h"
#include "reduce/reduce.h"
#include "tests/test_util.h"

namespace {

std::vector<Vertex> list_of(const Graph& graph, Vertex v) {
  return std::vector<Vertex>(graph.list(v), graph.list(v) + graph.degree(v));
}

TEST(RemainingVertex, RemoveMovesLastIntoPlace) {
  Remaining_vertex r;
  r.fill(4);
  EXPECT_EQ(r.vertices, (std::vector<Vertex>{1, 2, 3, 4}));
  r.remove(2);
  EXPECT_EQ(r.vertices, (std::vector<Vertex>{1, 4, 3}));
  EXPECT_EQ(r.index_in_vertices[4], 1u);
  r.remove(3);  // the last entry: only shortens
  EXPECT_EQ(r.vertices, (std::vector<Vertex>{1, 4}));
  r.remove(1);
  r.remove(4);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.size(), 0u);
}

const char* const kPath = "c a comment\n\nc another\np edge 3 2\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 2 3\n";

// Some tasks throw std::bad_alloc, on the calling thread or on helpers: it
// reaches the caller, and only once no task runs any more (a helper still
// writing into what the caller unwinds would be a use after free).
// No tasks: nothing runs and no helper is started (a count of helpers
// taken as tasks - 1 would wrap).
TEST(ParallelTasks, NoTasksRunNothing) {
  std::atomic<int> ran{0};
  run_parallel(0, 8, [&](size_t) { ++ran; });
  EXPECT_EQ(ran.load(), 0);
}

TEST(ParallelTasks, AThrowingTaskReachesTheCallerAfterEveryTaskHasEnded) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> running{0}, ran{0};
    int running_when_caught = -1;
    try {
      run_parallel(64, 8, [&](size_t i) {
        ++running;
        ++ran;
        if (i % 16 == size_t(round % 16)) {
          --running;
          throw std::bad_alloc();
        }
        usleep(200);
        --running;
      });
    } catch (const std::bad_alloc&) {
      running_when_caught = running.load();
    }
    EXPECT_EQ(running_when_caught, 0);
    EXPECT_LE(ran.load(), 64);
  }
  // and a run without a throw does every task
  std::atomic<int> done{0};
  run_parallel(100, 8, [&](size_t) { ++done; });
  EXPECT_EQ(done.load(), 100);
}

TEST(Reader, ListsWeightsAndRemainingSetAsInTheFile) {
  Graph graph;
  load_text(kPath, graph);
  EXPECT_EQ(graph.n, 3u);
  EXPECT_EQ(list_of(graph, 1), (std::vector<Vertex>{2}));
  EXPECT_EQ(list_of(graph, 2), (std::vector<Vertex>{1, 3}));
  EXPECT_EQ(list_of(graph, 3), (std::vector<Vertex>{2}));
  EXPECT_EQ(graph.vertex_neighbor_weight, (std::vector<Weight>{0, 20, 40, 20}));
  EXPECT_EQ(graph.remaining_vertex.vertices, (std::vector<Vertex>{1, 2, 3}));
  EXPECT_EQ(graph.vertex_weight, (std::vector<Weight>{0, 10, 20, 30}));
}

TEST(Reader, RepeatedEdgeLinesGiveRepeatedEntries) {
  Graph graph;
  load_text("p edge 3 3\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 1 2\ne 2 3\n", graph);
  EXPECT_EQ(list_of(graph, 1), (std::vector<Vertex>{2, 2}));
  EXPECT_EQ(list_of(graph, 2), (std::vector<Vertex>{1, 1, 3}));
  EXPECT_EQ(graph.vertex_neighbor_weight[1], 40);
  EXPECT_EQ(graph.vertex_neighbor_weight[2], 50);
}

TEST(Reader, LoopsAreLeftOut) {
  Graph graph;
  load_text("p edge 3 3\nv 1 10\nv 2 20\nv 3 30\ne 2 2\ne 1 2\n", graph);
  EXPECT_EQ(list_of(graph, 2), (std::vector<Vertex>{1}));
  EXPECT_EQ(graph.vertex_neighbor_weight[2], 10);
}

TEST(Reader, TwinsPairTheTwoEntriesOfEveryEdge) {
  Graph graph;
  load_text("p edge 4 5\nv 1 1\nv 2 1\nv 3 1\nv 4 1\ne 3 1\ne 4 2\ne 2 3\ne 4 1\ne 1 3\n", graph);
  for (Vertex u = 1; u <= 4; ++u)
    for (uint32_t k = 0; k < graph.degree(u); ++k) {
      const uint64_t e = graph.adj_begin[u] + k;
      EXPECT_EQ(graph.adj[graph.twin[e]], u);
      EXPECT_EQ(graph.twin[graph.twin[e]], e);
    }
  EXPECT_EQ(graph.has_repeated, (std::vector<uint8_t>{0, 1, 0, 1, 0}));  // 1-3 twice
}

// Layouts of the same graph that must load identically.
TEST(Reader, EquivalentLayoutsLoadTheSame) {
  const char* const layouts[] = {
      "p edge 3 2\nv 3 30\nv 1 10\nv 2 20\ne 1 2\ne 2 3\n",             // vertex lines out of order
      "p edge 3 2\nv 1 10 v 2 20\nv 3 30 e 1 2 e 2 3",                  // several groups a line, no final newline
      "p\tedge 3\nv\n1\n10\nv\n2\n20\nv\n3\n30\ne\n1\n2\ne\n2\n3\n",    // one token a line, tabs
      "c x\r\np edge 3 2\r\nv 1 10\r\nv 2 20\r\nv 3 30\r\ne 1 2\r\ne 2 3\r\n",  // CR LF
      "px edge 9\nP edge 9\np edge 3 junk\nv 1 10\nv 2 20\nv 3 30\nx 1 2\ne 2 3\n",  // look-alike lines, any edge tag
      "\n  \n\t\r\np edge 3 2\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 2 3\n",             // blank lines before the problem line
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    Graph graph;
    load_text(text, graph);
    EXPECT_EQ(graph.n, 3u);
    EXPECT_EQ(graph.vertex_weight, (std::vector<Weight>{0, 10, 20, 30}));
    EXPECT_EQ(list_of(graph, 2), (std::vector<Vertex>{1, 3}));
    EXPECT_EQ(graph.vertex_neighbor_weight, (std::vector<Weight>{0, 20, 40, 20}));
  }
}

TEST(Reader, TokensAcrossTheBufferBoundaryAreWhole) {
  // more than the reader's buffer of edge lines, so tokens straddle refills
  std::string text;
  for (int v = 1; v <= 1000; ++v) text += "v " + std::to_string(v) + " " + std::to_string(v) + "\n";
  int edges = 0;
  for (int u = 1; u <= 1000 && text.size() < (3u << 20); ++u)
    for (int v = u + 1; v <= u + 100 && v <= 1000; ++v, ++edges)
      text += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  text = "p edge 1000 " + std::to_string(edges) + "\n" + text;
  const std::string path = temp_file(text);
  Graph graph;
  const Load_report r = load_graph(path, graph);
  ASSERT_EQ(r.status, Load_status::ok) << r.error;
  EXPECT_EQ(r.warning, "");
  EXPECT_EQ(graph.adj.size(), size_t(2 * edges));
}

struct Bad_file {
  const char* text;
  const char* message;  // expected part of "FILE:LINE: message"
};

TEST(Reader, RejectsMalformedFilesWithTheLine) {
  const Bad_file cases[] = {
      {"c only comments\n", "no problem line"},
      {"", "no problem line"},
      {"p edge\n", ":1: problem line has no vertex count"},
      {"c\np edge x 3\n", ":2: vertex count \"x\" is not a number"},
      {"p edge -1\n", "negative vertex count -1"},
      {"p edge 99999999999999\n", "too large to allocate"},
      {"p edge 99999999999999999999\n", "is not a number"},
      {"p edge 2 0\nv 1 1\n", "ends after 1 of 2 vertex lines"},
      {"p edge 2 1\nv 1 1\ne 1 2\n", ":3: found \"e\" where vertex line 2 of 2 should be"},
      {"p edge 2 0\nv 1 1\nv 3 1\n", ":3: vertex number 3 outside 1..2"},
      {"p edge 2 0\nv 1 1\nv 0 1\n", "vertex number 0 outside 1..2"},
      {"p edge 2 0\nv 1 1\nv 2 w\n", ":3: weight \"w\" is not a number"},
      {"p edge 2 0\nv 1 1\nv 2 -5\n", "negative weight -5"},
      {"p edge 2 0\nv 1 1\nv 2\n", "cut short"},
      {"p edge 2 1\nv 1 1\nv 2 1\ne 1 3\n", ":4: vertex number 3 outside 1..2"},
      {"p edge 2 1\nv 1 1\nv 2 1\ne 1 2\nv 2 1\n", ":5: vertex line among the edge lines"},
      {"p edge 2 0\nv 1 2305843009213693952\nv 2 1\n", "add up to more than 2^61"},
      {"p edge 2 0\nv 1 2305843009213693953\nv 2 0\n", "above 2^61"},
      {"p edge 3 2\nv 1 1152921504606846976\nv 2 1152921504606846976\nv 3 0\ne 1 2\ne 1 2\n",
       "weigh more than 2^61"},
  };
  for (const Bad_file& c : cases) {
    SCOPED_TRACE(c.text);
    Graph graph;
    const std::string path = temp_file(c.text);
    const Load_report r = load_graph(path, graph);
    EXPECT_EQ(r.status, Load_status::bad_file);
    EXPECT_EQ(r.error.rfind(path + ":", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

TEST(Reader, UnreadableEdgeGroupEndsTheEdgesWithAWarning) {
  const char* const cases[] = {
      "p edge 3 3\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2 x\ne 2 3\n",
      "p edge 3 3\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2",
  };
  for (const char* text : cases) {
    Graph graph;
    const std::string path = temp_file(text);
    const Load_report r = load_graph(path, graph);
    ASSERT_EQ(r.status, Load_status::ok);
    EXPECT_NE(r.warning.find(path + ":6: edge line cannot be read"), std::string::npos) << r.warning;
    EXPECT_EQ(graph.adj.size(), 2u);
  }
}

TEST(Reader, FileThatCannotBeOpened) {
  Graph graph;
  EXPECT_EQ(load_graph("/nonexistent/graph.txt", graph).status, Load_status::cannot_open);
}

TEST(Reader, EmptyGraph) {
  Graph graph;
  load_text("p edge 0 0\n", graph);
  EXPECT_EQ(graph.n, 0u);
  EXPECT_TRUE(graph.remaining_vertex.empty());
  EXPECT_EQ(graph.vertex_weight.size(), 1u);
}

// Packed edge ends come back as they went in, at the extremes of the
// vertex numbers and in every order, and a store laid out from packed
// parts, plain parts among them, is the store laid out from the plain ends.
TEST(PackedEdges, RoundTripAndTheSameStoreAsPlainEnds) {
  const Vertex top = Vertex((uint64_t(1) << 31) - 1);
  std::mt19937_64 rng(7);
  std::vector<Vertex> random_ends;
  for (int i = 0; i < 2000; ++i) random_ends.push_back(Vertex(1 + rng() % 300));
  const std::vector<std::vector<Vertex>> cases = {
      {1, 2, 1, 3, 1, 4, 2, 3, 2, 9, 5, 6},  // a file's usual order
      {9, 8, 9, 2, 7, 1, 3, 9, 3, 2},        // first ends falling, second ends jumping
      {1, top, top, 1, top, top - 1, 1, 2, top, 1},
      {5, 6, 5, 6, 6, 5, 5, 6},  // repeats
      random_ends,
  };
  for (const std::vector<Vertex>& ends : cases) {
    SCOPED_TRACE(ends.size());
    std::vector<uint8_t> bytes(ends.size() / 2 * packed_edges::kMaxEdgeBytes);
    packed_edges::Packer pack;
    uint8_t* p = bytes.data();
    for (size_t i = 0; i < ends.size(); i += 2) p = pack.add(p, ends[i], ends[i + 1]);
    packed_edges::Unpacker unpack;
    const uint8_t* q = bytes.data();
    std::vector<Vertex> back(ends.size());
    for (size_t i = 0; i < ends.size(); i += 2) q = unpack.next(q, back[i], back[i + 1]);
    EXPECT_EQ(q, p);
    EXPECT_EQ(back, ends);
  }
  // the random ends without loops, as three parts: packed, plain, packed
  std::vector<Vertex> ends;
  for (size_t i = 0; i < random_ends.size(); i += 2)
    if (random_ends[i] != random_ends[i + 1]) ends.insert(ends.end(), {random_ends[i], random_ends[i + 1]});
  const size_t cut1 = ends.size() / 3 / 2 * 2, cut2 = 2 * cut1;
  std::vector<std::vector<uint8_t>> packed(2, std::vector<uint8_t>(ends.size() * packed_edges::kMaxEdgeBytes));
  auto pack_range = [&](std::vector<uint8_t>& to, size_t from, size_t end) {
    packed_edges::Packer pack;
    uint8_t* p = to.data();
    for (size_t i = from; i < end; i += 2) p = pack.add(p, ends[i], ends[i + 1]);
  };
  pack_range(packed[0], 0, cut1);
  pack_range(packed[1], cut2, ends.size());
  const std::vector<Edge_part> parts = {{nullptr, cut1, packed[0].data()},
                                        {ends.data() + cut1, cut2 - cut1},
                                        {nullptr, ends.size() - cut2, packed[1].data()}};
  for (bool reverse_positions : {true, false}) {
    std::vector<Weight> w(301, 1);
    Graph plain, from_parts;
    ASSERT_TRUE(plain.assign(300, w, ends, reverse_positions));
    ASSERT_TRUE(from_parts.assign(300, w, parts, reverse_positions));
    plain.find_repeated_neighbors();
    from_parts.find_repeated_neighbors();
    expect_same_graph(from_parts, plain);
  }
}

// A store laid out without reverse positions (the exact run's) holds what
// the full one holds but `twin`; add_reverse_positions() pairs every entry
// with one of the other end, and deletions then leave the same lists as in
// the full store, also where a list repeats a neighbor (whose copies may
// pair otherwise than in file order).
struct Light_case {
  uint32_t n;
  uint32_t edges;
  uint32_t repeat_percent;  // edge lines given again, as often as three times, either way round
  uint32_t loop_percent;    // lines joining a vertex to itself
};

class Light_store : public ::testing::TestWithParam<Light_case> {};

// Edge ends in random order with repeats; loops among the lines of the text.
struct Messy_edges {
  std::vector<Vertex> ends;
  std::string text;
};
Messy_edges messy_edges(const Light_case& c, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Messy_edges m;
  std::ostringstream lines;
  uint64_t count = 0;
  auto line = [&](Vertex u, Vertex v) {
    lines << "e " << u << ' ' << v << '\n';
    ++count;
    if (u != v) {
      m.ends.push_back(u);
      m.ends.push_back(v);
    }
  };
  for (uint32_t i = 0; i < c.edges; ++i) {
    const Vertex u = Vertex(1 + rng() % c.n), v = Vertex(1 + rng() % c.n);
    if (rng() % 100 < c.loop_percent) line(u, u);
    if (u == v) continue;
    line(u, v);
    if (rng() % 100 < c.repeat_percent)
      for (uint64_t k = 1 + rng() % 2; k-- > 0;) rng() % 2 ? line(u, v) : line(v, u);
  }
  std::ostringstream text;
  text << "p edge " << c.n << ' ' << count << '\n';
  for (Vertex v = 1; v <= c.n; ++v) text << "v " << v << ' ' << (v * 7 % 11) << '\n';
  m.text = text.str() + lines.str();
  return m;
}

void expect_same_lists(const Graph& a, const Graph& b) {
  ASSERT_EQ(a.n, b.n);
  EXPECT_TRUE(a.adj_len == b.adj_len);
  EXPECT_TRUE(a.vertex_neighbor_weight == b.vertex_neighbor_weight);
  EXPECT_TRUE(a.remaining_vertex.vertices == b.remaining_vertex.vertices);
  for (Vertex v = 1; v <= a.n; ++v) ASSERT_EQ(list_of(a, v), list_of(b, v)) << "vertex " << v;
}

TEST_P(Light_store, SameListsAndDeletionsAsTheFullStore) {
  const Light_case c = GetParam();
  const bool small = c.n <= 100;
  for (uint64_t seed = 1; seed <= (small ? 12u : 1u); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Messy_edges m = messy_edges(c, seed);
    Graph full, light;
    if (small) {
      // through the reader, which leaves the loops out
      const std::string path = temp_file(m.text);
      Load_options options;
      options.reverse_positions = false;
      ASSERT_EQ(load_graph(path, light, options).status, Load_status::ok);
      ASSERT_EQ(load_graph(path, full).status, Load_status::ok);
      unlink(path.c_str());
    } else {
      // large enough for the layout and the pairing to run on threads
      std::vector<Weight> w(size_t(c.n) + 1, 0);
      for (Vertex v = 1; v <= c.n; ++v) w[v] = v % 5;
      ASSERT_TRUE(full.assign(c.n, w, m.ends));
      ASSERT_TRUE(light.assign(c.n, w, m.ends, false));
      full.find_repeated_neighbors();
      light.find_repeated_neighbors();
    }
    ASSERT_EQ(full.adj.size(), m.ends.size());
    EXPECT_TRUE(light.twin.empty());
    EXPECT_EQ(light.has_reverse_positions(), light.adj.empty());
    EXPECT_TRUE(light.vertex_weight == full.vertex_weight);
    EXPECT_TRUE(light.adj_begin == full.adj_begin);
    EXPECT_TRUE(light.adj == full.adj);
    EXPECT_TRUE(light.has_repeated == full.has_repeated);
    expect_same_lists(light, full);

    light.add_reverse_positions();
    ASSERT_TRUE(light.has_reverse_positions());
    for (Vertex u = 1; u <= light.n; ++u)
      for (uint32_t k = 0; k < light.degree(u); ++k) {
        const uint32_t e = light.adj_begin[u] + k, t = light.twin[e];
        const Vertex x = light.adj[e];
        ASSERT_TRUE(t >= light.adj_begin[x] && t < light.adj_begin[x] + light.adj_len[x]) << u << " " << x;
        ASSERT_EQ(light.adj[t], u);
        ASSERT_EQ(light.twin[t], e);
      }

    // every vertex deleted in a random order, the lists compared as it goes
    std::vector<Vertex> order(full.remaining_vertex.vertices);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(seed));
    for (size_t i = 0; i < order.size(); ++i) {
      delete_vertex(full, order[i], [](Vertex) {});
      delete_vertex(light, order[i], [](Vertex) {});
      if (small || i % 50000 == 0 || i + 1 == order.size()) expect_same_lists(light, full);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Light_store,
                         ::testing::Values(Light_case{1, 3, 0, 100},      // loops only
                                           Light_case{8, 60, 60, 10},     // dense, repeats everywhere
                                           Light_case{40, 120, 20, 5},
                                           Light_case{90, 400, 0, 0},     // no repeats
                                           Light_case{200000, 2200000, 5, 0}));

}  // namespace
