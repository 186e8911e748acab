// mwc-reduce: the written kernel, its command line, and the solver run on a
// kernel mapped back to the input graph.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "graph/graph.h"
#include "reduce/reduce.h"
#include "tests/test_util.h"
#include "tools/reduce/kernel.h"

namespace {

const std::string kUsage =
    "usage: mwc-reduce GRAPH BOUND [OUT]   (BOUND: weight of a known clique, 0 or more)\n";

// triangle 4 5 6 (30), 1 hanging on 4, 2 (50) and 3 (3) alone, 4 5 twice, a loop
std::string fixture() { return data_path("check/kernel.txt"); }

TEST(ReduceProgram, WrittenKernels) {
  struct Case {
    const char* bound;
    std::string out, err;
  } cases[] = {
      // 1 and 3 go; 2 survives alone and is written after the renumbered
      // triangle; 4 5 written once
      {"20",
       "c v 1 6\nc v 2 5\nc v 3 4\nc v 4 2\np edge 4 3\nv 1 10\nv 2 10\nv 3 10\nv 4 50\n"
       "e 1 2\ne 1 3\ne 2 3\n",
       "p edge 4 4\n"},
      // nothing goes: the two vertices without neighbors come last
      {"0",
       "c v 1 1\nc v 2 6\nc v 3 5\nc v 4 4\nc v 5 2\nc v 6 3\np edge 6 4\n"
       "v 1 1\nv 2 10\nv 3 10\nv 4 10\nv 5 50\nv 6 3\ne 1 4\ne 2 3\ne 2 4\ne 3 4\n",
       "p edge 6 5\n"},
      // the triangle is not heavier than 30: only 2 is left
      {"30", "c v 1 2\np edge 1 0\nv 1 50\n", "p edge 1 0\n"},
      {"50", "p edge 0 0\n", "p edge 0 0\n"},
      {"9223372036854775807", "p edge 0 0\n", "p edge 0 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    const Run_output r = run_program(MWC_REDUCE_BINARY, {fixture(), c.bound});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ReduceProgram, OutputFileThatIsTheInputIsRefused) {
  const std::string text = read_file(fixture());
  const std::string path = temp_file(text);
  const Run_output r = run_program(MWC_REDUCE_BINARY, {path, "30", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "mwc-reduce: output " + path + " is the same file as input " + path + ": refusing to overwrite it\n");
  EXPECT_EQ(read_file(path), text);
  unlink(path.c_str());
}

TEST(ReduceProgram, Errors) {
  const std::string bad = data_path("check/bad_vertex.txt");
  auto bad_bound = [](const std::string& b) {
    return "mwc-reduce: BOUND \"" + b + "\" is not a non-negative 64-bit integer\n" + kUsage;
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, "mwc-reduce: expected 2 or 3 arguments, got 0\n" + kUsage},
      {{fixture()}, 2, "mwc-reduce: expected 2 or 3 arguments, got 1\n" + kUsage},
      {{fixture(), "1", "out", "more"}, 2, "mwc-reduce: expected 2 or 3 arguments, got 4\n" + kUsage},
      {{fixture(), "-1"}, 2, bad_bound("-1")},
      {{fixture(), "+1"}, 2, bad_bound("+1")},
      {{fixture(), ""}, 2, bad_bound("")},
      {{fixture(), "12x"}, 2, bad_bound("12x")},
      {{fixture(), " 12"}, 2, bad_bound(" 12")},
      {{fixture(), "9223372036854775808"}, 2, bad_bound("9223372036854775808")},
      {{"/nonexistent/graph.txt", "1"}, 1,
       "mwc-reduce: cannot open graph file /nonexistent/graph.txt: No such file or directory\n"},
      {{bad, "1"}, 1, "mwc-reduce: " + bad + ":3: vertex number 3 outside 1..2\n"},
      {{fixture(), "20", "/nonexistent/dir/out.txt"}, 1,
       "p edge 4 4\nmwc-reduce: cannot create /nonexistent/dir/out.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Run_output r = run_program(MWC_REDUCE_BINARY, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ReduceProgram, WriteErrorIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const Run_output r = run_program(MWC_REDUCE_BINARY, {fixture(), "0", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "p edge 6 5\nmwc-reduce: cannot write /dev/full: No space left on device\n");
}

// Renumbering in process: vertices left without neighbors by the reduction
// come after the kernel's, with their weights.
TEST(Kernel, VerticesWithoutNeighborsKeepTheirWeights) {
  // 1 and 2 alone and heavy, 3 alone and light, 4 5 a heavy edge: the
  // kernel moves 5 into slot 1 and 4 into slot 2
  Graph input;
  load_text("p edge 5 1\nv 1 100\nv 2 200\nv 3 10\nv 4 60\nv 5 70\ne 4 5\n", input);
  reduce_to_bound(input, 50);
  const Graph graph = renumber_kernel(input);
  ASSERT_EQ(graph.n, 4u);
  EXPECT_EQ(graph.input_vertex, (std::vector<int64_t>{0, 5, 4, 1, 2}));
  EXPECT_EQ(std::vector<Weight>(graph.vertex_weight.begin() + 1, graph.vertex_weight.begin() + 5),
            (std::vector<Weight>{70, 60, 100, 200}));
  for (Vertex v = 3; v <= 4; ++v) EXPECT_EQ(graph.adj_len[v], 0u);
  EXPECT_EQ(graph.adj_len.size(), 5u);
  EXPECT_EQ(graph.adj_begin.size(), 6u);
}

// A graph file read as text, independently of the loader.
struct Text_graph {
  int64_t n = 0, m = 0;  // from the problem line
  std::map<int64_t, int64_t> input_of;  // "c v NEW INPUT" lines
  std::vector<Weight> weight;
  std::set<std::pair<int64_t, int64_t>> edges;  // lower end first
  int64_t edge_lines = 0;

  bool adjacent(int64_t a, int64_t b) const { return edges.count({std::min(a, b), std::max(a, b)}) > 0; }
};

Text_graph read_text_graph(const std::string& path) {
  Text_graph g;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string tag, kind;
    f >> tag;
    if (tag == "c" && (f >> kind) && kind == "v") {
      int64_t v, input;
      f >> v >> input;
      g.input_of[v] = input;
    } else if (tag == "p") {
      f >> kind >> g.n >> g.m;
      g.weight.assign(size_t(g.n) + 1, -1);
      break;
    }
  }
  std::string tag;
  int64_t a, b;
  while (in >> tag >> a >> b) {
    if (tag == "v") {
      g.weight[size_t(a)] = b;
    } else if (a != b) {
      g.edges.insert({std::min(a, b), std::max(a, b)});
      ++g.edge_lines;
    }
  }
  return g;
}

struct Solver_result {
  Weight weight = -1;
  std::vector<int64_t> vertices;
};

Solver_result run_solver(const std::string& path) {
  const Run_output r = run_program(MWC_BINARY, {path, "1", "2", "1", "64"});
  EXPECT_EQ(r.status, 0) << r.err;
  Solver_result s;
  const std::string key = "the best found clique has weight ";
  const size_t at = r.out.find(key);
  if (at == std::string::npos) {
    ADD_FAILURE() << r.out;
    return s;
  }
  std::istringstream rest(r.out.substr(at + key.size()));
  rest >> s.weight;
  int64_t v;
  while (rest >> v) s.vertices.push_back(v);
  return s;
}

// mwc-reduce GRAPH BOUND, then the solver on the kernel: the kernel is the
// input graph induced on the written vertices, and the solver's clique, taken
// back through the "c v" lines, is a clique of the input of the same weight.
TEST(ReduceProgram, SolverOnTheKernelFindsCliquesOfTheInput) {
  struct Case {
    std::string graph;
    const char* bound;
    Weight optimum;
  } cases[] = {
      {"check/kernel.txt", "20", 50},  // the optimum is the vertex left without neighbors
      {"bio-yeast.txt", "600", 629},
      {"bio-yeast.txt", "0", 629},
      {"facebook.txt", "7000", 7656},
      {"facebook.txt", "7655", 7656},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph + " " + c.bound);
    const std::string input_path = data_path(c.graph);
    const std::string kernel_path = temp_file("");
    const Run_output r = run_program(MWC_REDUCE_BINARY, {input_path, c.bound, kernel_path});
    ASSERT_EQ(r.status, 0) << r.err;
    const Text_graph input = read_text_graph(input_path);
    const Text_graph kernel = read_text_graph(kernel_path);

    // every written vertex once, mapped to distinct input vertices of the same weight
    ASSERT_EQ(int64_t(kernel.input_of.size()), kernel.n);
    std::set<int64_t> kept;
    for (int64_t v = 1; v <= kernel.n; ++v) {
      ASSERT_EQ(kernel.input_of.count(v), 1u) << v;
      const int64_t x = kernel.input_of.at(v);
      ASSERT_TRUE(x >= 1 && x <= input.n) << x;
      EXPECT_TRUE(kept.insert(x).second) << "input vertex " << x << " written twice";
      EXPECT_EQ(kernel.weight[size_t(v)], input.weight[size_t(x)]) << v;
    }
    // edges: each once, and exactly the input's edges between kept vertices
    EXPECT_EQ(kernel.edge_lines, int64_t(kernel.edges.size()));
    EXPECT_EQ(kernel.m, kernel.edge_lines);
    std::set<std::pair<int64_t, int64_t>> mapped;
    for (auto [a, b] : kernel.edges) {
      const int64_t x = kernel.input_of.at(a), y = kernel.input_of.at(b);
      mapped.insert({std::min(x, y), std::max(x, y)});
    }
    std::set<std::pair<int64_t, int64_t>> induced;
    for (auto e : input.edges)
      if (kept.count(e.first) && kept.count(e.second)) induced.insert(e);
    EXPECT_TRUE(mapped == induced) << mapped.size() << " edges written, " << induced.size() << " induced";
    // with BOUND 0 nothing of positive weight may go
    if (std::string(c.bound) == "0") {
      EXPECT_EQ(int64_t(kept.size()), std::count_if(input.weight.begin() + 1, input.weight.end(),
                                                     [](Weight w) { return w > 0; }));
    }

    const Solver_result s = run_solver(kernel_path);
    unlink(kernel_path.c_str());
    EXPECT_EQ(s.weight, c.optimum);
    Weight sum = 0;
    std::vector<int64_t> clique;
    for (int64_t v : s.vertices) {
      ASSERT_EQ(kernel.input_of.count(v), 1u) << v;
      clique.push_back(kernel.input_of.at(v));
      sum += input.weight[size_t(clique.back())];
    }
    EXPECT_EQ(sum, s.weight);
    for (size_t i = 0; i < clique.size(); ++i)
      for (size_t j = i + 1; j < clique.size(); ++j)
        EXPECT_TRUE(input.adjacent(clique[i], clique[j])) << clique[i] << " " << clique[j];
  }
}

}  // namespace
