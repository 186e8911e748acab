// Strict verifier: binary search, the clique check against the file's edges
// and the weight check against the graph store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "graph/graph.h"
#include "tests/test_util.h"
#include "tools/check/verify_strict.h"

namespace {

TEST(BinarySearch, PositionOrLength) {
  struct Case {
    std::vector<int64_t> list;
    int64_t value;
    size_t expected;
  } cases[] = {
      {{}, 4, 0},
      {{4, 6, 9}, 4, 0},
      {{4, 6, 9}, 6, 1},
      {{4, 6, 9}, 9, 2},
      {{4, 6, 9}, 1, 3},
      {{4, 6, 9}, 5, 3},
      {{4, 6, 9}, 10, 3},
      {{4, 6, 9, 11}, 11, 3},
      // repeated entries: the first probe that hits decides
      {{4, 4, 6}, 4, 1},
      {{4, 4, 4, 4}, 4, 2},
      {{1, 4, 4}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " " + std::to_string(c.value));
    EXPECT_EQ(binary_search(c.list, c.value), c.expected);
  }
}

struct Verdict {
  bool passed;
  std::string err;              // the report
  std::vector<int64_t> clique;  // as the verifier left it
};

// Loads `store_text` into the graph store, then verifies the claim against
// `file_text` (the same graph when empty).
Verdict run_verify(const std::string& store_text, std::vector<int64_t> clique, Weight claimed,
                   const std::string& file_text = "") {
  Graph graph;
  load_text(store_text, graph);
  const std::string path = temp_file(file_text.empty() ? store_text : file_text);
  const Strict_verdict v = verify_strict(path, graph, clique, claimed);
  unlink(path.c_str());
  EXPECT_TRUE(v.kind == Strict_verdict::passed || v.kind == Strict_verdict::failed);
  return {v.kind == Strict_verdict::passed, v.report, clique};
}

std::string not_adjacent(int64_t a, int64_t b) {
  return "wrong answer: violate clique property\nvertcies " + std::to_string(a) + " and " + std::to_string(b) +
         " are not adjacent.\n";
}

// Vertices 1..9 weighing 1..9.
std::string nine(const std::string& edge_lines) {
  std::string s = "p edge 9 0\n";
  for (int v = 1; v <= 9; ++v) s += "v " + std::to_string(v) + " " + std::to_string(v) + "\n";
  return s + edge_lines;
}

TEST(StrictVerify, Verdicts) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<int64_t> clique;
    Weight claimed;
    bool passed;
    std::string err;
  } cases[] = {
      {"triangle", nine("e 1 2\ne 2 3\ne 1 3\n"), {3, 1, 2}, 6, true, ""},
      {"first missing pair in sorted order", nine("e 4 6\ne 6 9\n"), {9, 4, 6}, 19, false, not_adjacent(4, 9)},
      {"a vertex listed twice", nine("e 4 6\ne 6 4\ne 4 4\n"), {4, 6, 4}, 14, false, not_adjacent(4, 4)},
      {"repeated and reversed edges set the same cells", nine("e 2 1\ne 3 2\ne 1 3\ne 3 1\ne 1 2\n"), {1, 2, 3},
       6, true, ""},
      {"a loop sets only the diagonal", nine("e 1 1\ne 1 2\ne 2 2\n"), {1, 2}, 3, true, ""},
      {"empty clique, weight 0", nine("e 1 2\n"), {}, 0, true, ""},
      {"empty clique, weight claimed",
       nine("e 1 2\n"), {}, 5, false,
       "wrong answer: weight.\nverified weight of best solution is 0\nbut claimed weight of best solution is 5\n"},
      {"single vertex, no edge line", nine(""), {7}, 7, true, ""},
      {"two vertices, no edge line", nine(""), {7, 8}, 15, false, not_adjacent(7, 8)},
      {"clique checked before weight", nine("e 1 2\n"), {1, 3}, 99, false, not_adjacent(1, 3)},
      {"wrong weight",
       nine("e 1 2\ne 2 3\ne 1 3\n"), {1, 2, 3}, 7, false,
       "wrong answer: weight.\nverified weight of best solution is 6\nbut claimed weight of best solution is 7\n"},
      // tokens after the first edge line's two ends are not read; later
      // groups are read whatever their tag and wherever the line breaks are
      {"tag of later groups not examined", nine("e 1 2\nx 2 3 a 1\n3\n"), {1, 2, 3}, 6, true, ""},
      {"rest of the first edge line ignored", nine("e 1 2 e 2 3\ne 1 3\n"), {1, 2, 3}, 6, false,
       not_adjacent(2, 3)},
      // lines before the first line starting with "e" are skipped, whatever they hold
      {"lines before the first edge line skipped", "c 1 3\n" + nine("x 1 3\n  e 1 2\n"), {1, 3}, 4, false,
       not_adjacent(1, 3)},
      {"blank lines before the first edge line", nine("\n \n\ne 1 2\n"), {1, 2}, 3, true, ""},
      // edges start after the vertex groups the problem line announces, as
      // the reader places them
      {"e lines before the problem line are not edges", "e 1 2\ne 1 3\n" + nine("e 2 3\n"), {1, 2}, 3, false,
       not_adjacent(1, 2)},
      {"vertex groups across line breaks", "c x\np edge 3 1\nv 1\n1 v 2 2\nv\n3 3 e 1 2\n", {1, 2}, 3, true, ""},
      {"a group that cannot be read ends the edges", nine("e 1 2\ne 2 3\ne 1 x\ne 1 3\n"), {1, 2, 3}, 6, false,
       not_adjacent(1, 3)},
      {"an edge line with one end ends the edges", nine("e 1\ne 1 2\n"), {1, 2}, 3, false, not_adjacent(1, 2)},
      {"vertex 0", nine("e 1 2\n"), {0, 1}, 1, false, "wrong answer: vertex 0 is not a vertex of the graph (1..9)\n"},
      {"vertex above n", nine("e 1 2\n"), {1, 10}, 1, false,
       "wrong answer: vertex 10 is not a vertex of the graph (1..9)\n"},
      {"negative vertex", nine(""), {-3}, 0, false, "wrong answer: vertex -3 is not a vertex of the graph (1..9)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict v = run_verify(c.text, c.clique, c.claimed);
    EXPECT_EQ(v.passed, c.passed);
    EXPECT_EQ(v.err, c.err);
  }
}

TEST(StrictVerify, SortsTheCliqueInPlace) {
  EXPECT_EQ(run_verify(nine("e 4 6\ne 6 9\n"), {9, 4, 6}, 19).clique, (std::vector<int64_t>{4, 6, 9}));
}

TEST(StrictVerify, EdgesFromTheFileWeightsFromTheStore) {
  const std::string store = nine("e 1 2\ne 2 3\ne 1 3\n");
  // the file lacks 1-3, which the store has
  EXPECT_FALSE(run_verify(store, {1, 2, 3}, 6, nine("e 1 2\ne 2 3\n")).passed);
  // the file weighs vertex 1 at 100, the store at 1
  std::string heavier = store;
  heavier.replace(heavier.find("v 1 1"), 5, "v 1 100");
  EXPECT_TRUE(run_verify(store, {1, 2, 3}, 6, heavier).passed);
}

// A claim without a weight (a plain list) is checked as a clique only; the
// verdict gives the clique's weight either way.
TEST(StrictVerify, WithoutAClaimedWeight) {
  Graph graph;
  const std::string text = nine("e 1 2\ne 2 3\ne 1 3\n");
  load_text(text, graph);
  const std::string path = temp_file(text);
  std::vector<int64_t> triangle{3, 1, 2}, pair{1, 4};
  const Strict_verdict passed = verify_strict(path, graph, triangle, 0, false);
  EXPECT_EQ(passed.kind, Strict_verdict::passed);
  EXPECT_EQ(passed.weight, 6);
  const Strict_verdict failed = verify_strict(path, graph, pair, 0, false);
  EXPECT_EQ(failed.kind, Strict_verdict::failed);
  EXPECT_EQ(failed.report, not_adjacent(1, 4));
  unlink(path.c_str());
}

TEST(StrictVerify, FileThatCannotBeOpened) {
  Graph graph;
  load_text(nine(""), graph);
  std::vector<int64_t> clique{1};
  const Strict_verdict v = verify_strict("/nonexistent/graph.txt", graph, clique, 1);
  EXPECT_EQ(v.kind, Strict_verdict::cannot_open);
  EXPECT_EQ(v.report, "");
}

TEST(StrictVerify, RealGraphOptimum) {
  // the optimum clique of bio-yeast, as the solver finds it
  const std::string text = read_file(data_path("bio-yeast.txt"));
  EXPECT_TRUE(run_verify(text, {959, 32, 674, 380, 439, 539}, 629).passed);
  const Verdict v = run_verify(text, {32, 380, 439, 539, 674, 958}, 629);
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.err, not_adjacent(32, 958));
}

}  // namespace
