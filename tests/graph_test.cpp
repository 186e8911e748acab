// Graph store and graph file reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "graph/graph.h"
#include "graph/reader.h"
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

}  // namespace
