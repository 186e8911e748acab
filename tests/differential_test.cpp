// Differential runs: mwc against mwc-plain, the search as first designed
// without the speed work, on generated graphs of every mwc-gen model. For
// one file, seed, sample counts and try limit both must print the same
// output, the time field aside.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graph/reader.h"
#include "tests/test_util.h"

namespace {

struct Graph_case {
  std::string name;
  std::vector<std::string> gen_args;  // mwc-gen arguments, without -o
  // The edge lines written back to front, and every fifth one repeated
  // next to its first copy: lists in another order, with repeated entries.
  bool shuffle = false;
};

struct Run_case {
  std::string seed, min_samples, max_samples;
  int64_t tries;
};

const std::vector<Run_case>& run_cases() {
  static const std::vector<Run_case> runs{
      {"1", "1", "64", 3000}, {"7", "1", "1024", 1500}, {"-3", "0", "4", 2500}, {"5", "-1", "8", 400},
      {"2", "3", "10", 2000}};
  return runs;
}

void PrintTo(const Graph_case& c, std::ostream* os) { *os << c.name; }

// Edge lines back to front, every fifth given twice.
std::string reorder_edges(const std::string& text) {
  std::istringstream in(text);
  std::string line, head, problem;
  std::vector<std::string> edges;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == 'e')
      edges.push_back(line);
    else if (!line.empty() && line[0] == 'p')
      problem = line.substr(0, line.rfind(' '));  // "p edge N", the count follows
    else
      head += line + "\n";
  }
  std::string body;
  size_t count = 0;
  for (size_t i = edges.size(); i-- > 0;) {
    body += edges[i] + "\n";
    ++count;
    if (i % 5 == 0) {
      body += edges[i] + "\n";
      ++count;
    }
  }
  return problem + " " + std::to_string(count) + "\n" + head + body;
}

class Differential : public ::testing::TestWithParam<Graph_case> {
 protected:
  void SetUp() override {
    dir_ = temp_dir();
    path_ = dir_ + "/graph.txt";
    std::vector<std::string> args = GetParam().gen_args;
    args.push_back("-o");
    args.push_back(path_);
    const Run_output gen = run_program(MWC_GEN_BINARY, args);
    ASSERT_EQ(gen.status, 0) << gen.err;
    if (GetParam().shuffle) {
      const std::string text = reorder_edges(read_file(path_));
      std::ofstream(path_, std::ios::binary) << text;
    }
  }
  void TearDown() override { remove_tree(dir_); }
  std::string dir_, path_;
};

TEST_P(Differential, SameOutputAsThePlainSearch) {
  for (const Run_case& r : run_cases()) {
    SCOPED_TRACE("seed " + r.seed + " samples " + r.min_samples + " " + r.max_samples + " tries " +
                 std::to_string(r.tries));
    const Run_output fast =
        run_in_process({path_, r.seed, "1000000", r.min_samples, r.max_samples}, r.tries);
    const Run_output plain = run_program(
        MWC_PLAIN_BINARY, {path_, r.seed, "1000000", r.min_samples, r.max_samples, std::to_string(r.tries)});
    ASSERT_EQ(fast.status, 0) << fast.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(mask_time(fast.out), mask_time(plain.out));
    EXPECT_EQ(fast.err, plain.err);
    // a run of every graph shows a clique, not the empty one
    EXPECT_EQ(fast.out.find("weight 0\n"), std::string::npos);
  }
}

// Every model, with hubs (powerlaw, rmat), dense (uniform), a planted
// clique, above 100000 vertices (the full reduction pass first), above 2^18
// vertices (the construction's list walks with branches) and lists in
// another order with repeated edges.
INSTANTIATE_TEST_SUITE_P(
    Models, Differential,
    ::testing::Values(
        Graph_case{"uniform_sparse", {"uniform", "3000", "15000", "--seed", "2"}},
        Graph_case{"uniform_dense", {"uniform", "150", "10000", "--seed", "3"}},
        Graph_case{"uniform_dense_unit", {"uniform", "400", "40000", "--seed", "4", "--weights", "unit"}},
        Graph_case{"uniform_dense_reordered", {"uniform", "120", "5000", "--seed", "5"}, true},
        Graph_case{"powerlaw", {"powerlaw", "5000", "40000", "2.2", "--seed", "6"}},
        Graph_case{"powerlaw_reordered", {"powerlaw", "4000", "30000", "2.5", "--seed", "7"}, true},
        Graph_case{"powerlaw_large", {"powerlaw", "120000", "400000", "2.1", "--seed", "8"}},
        Graph_case{"powerlaw_above_2_18", {"powerlaw", "270000", "700000", "2.1", "--seed", "13"}},
        Graph_case{"rmat", {"rmat", "13", "60000", "0.57", "0.19", "0.19", "--seed", "9"}},
        Graph_case{"rmat_reordered", {"rmat", "12", "30000", "0.45", "0.15", "0.15", "--seed", "10"}, true},
        Graph_case{"planted", {"powerlaw", "5000", "20000", "2.3", "--plant", "30", "--seed", "11"}},
        Graph_case{"planted_uniform", {"uniform", "2000", "8000", "--plant", "12", "--seed", "12"}, true}),
    [](const ::testing::TestParamInfo<Graph_case>& info) { return info.param.name; });

// Graphs whose edges are given many times: one edge over and over, a
// multigraph with copies scattered through the file, a list whose copies
// of one neighbor stand behind those of another (the reduction deletes the
// second), and a dense graph of repeated edges (candidates that keep one
// copy and drop the others). mwc must print what the plain search prints,
// which walks every copy, on counts that the plain search can afford.
struct Repeats_case {
  std::string name;
  std::string text;
};

std::string multigraph_text(Vertex n, const std::vector<Weight>& weights,
                            const std::vector<std::pair<Vertex, Vertex>>& edges) {
  std::string text = "p edge " + std::to_string(n) + " " + std::to_string(edges.size()) + "\n";
  for (Vertex v = 1; v <= n; ++v) text += "v " + std::to_string(v) + " " + std::to_string(weights[v - 1]) + "\n";
  for (const auto& [u, v] : edges) text += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  return text;
}

std::vector<Repeats_case> repeats_cases() {
  std::vector<Repeats_case> cases;
  uint64_t x = 2024;
  auto next = [&x](uint64_t m) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 33) % m;
  };
  {
    std::vector<std::pair<Vertex, Vertex>> e(1500, {1, 2});
    e.insert(e.begin() + 700, {3, 1});
    cases.push_back({"one_edge_1500_times", multigraph_text(3, {1, 2, 3}, e)});
  }
  {
    // vertices 1..30 are hubs; every third edge comes 1..60 times, copies
    // in both orientations, all shuffled
    const Vertex n = 300;
    std::vector<Weight> w;
    for (Vertex v = 1; v <= n; ++v) w.push_back(Weight(next(30) + 1));
    std::vector<std::pair<Vertex, Vertex>> e;
    for (int i = 0; i < 2500; ++i) {
      const Vertex u = Vertex(next(n) + 1), v = Vertex(next(30) + 1);
      if (u == v) continue;
      const uint64_t times = i % 3 == 0 ? next(60) + 1 : 1;
      for (uint64_t k = 0; k < times; ++k) e.push_back(next(2) ? std::make_pair(u, v) : std::make_pair(v, u));
    }
    for (size_t i = e.size(); i > 1; --i) std::swap(e[i - 1], e[next(i)]);
    cases.push_back({"scattered_copies", multigraph_text(n, w, e)});
  }
  {
    // N(1): 2 given 1500 times, then 3 given 1500 times; {1, 2} is the best
    // clique and the first reduction deletes 3
    std::vector<std::pair<Vertex, Vertex>> e(1500, {1, 2});
    e.insert(e.end(), 1500, {1, 3});
    cases.push_back({"copies_behind_copies", multigraph_text(3, {1, 1000000, 1}, e)});
  }
  {
    // nearly every pair of 40 vertices, each 1..8 times
    const Vertex n = 40;
    std::vector<Weight> w;
    for (Vertex v = 1; v <= n; ++v) w.push_back(Weight(next(20) + 1));
    std::vector<std::pair<Vertex, Vertex>> e;
    for (Vertex u = 1; u <= n; ++u)
      for (Vertex v = u + 1; v <= n; ++v) {
        if (next(10) == 0) continue;
        for (uint64_t k = next(8) + 1; k > 0; --k) e.push_back({u, v});
      }
    for (size_t i = e.size(); i > 1; --i) std::swap(e[i - 1], e[next(i)]);
    cases.push_back({"dense_repeated", multigraph_text(n, w, e)});
  }
  return cases;
}

TEST(DifferentialRepeats, SameOutputAsThePlainSearch) {
  const std::vector<Run_case> runs{
      {"1", "1", "64", 300}, {"7", "1", "1024", 200}, {"-3", "0", "4", 300}, {"5", "-1", "8", 100},
      {"2", "3", "10", 200}};
  const std::string dir = temp_dir();
  for (const Repeats_case& c : repeats_cases()) {
    const std::string path = dir + "/" + c.name + ".txt";
    std::ofstream(path, std::ios::binary) << c.text;
    for (const Run_case& r : runs) {
      SCOPED_TRACE(c.name + " seed " + r.seed + " samples " + r.min_samples + " " + r.max_samples);
      const Run_output fast = run_in_process({path, r.seed, "1000000", r.min_samples, r.max_samples}, r.tries);
      const Run_output plain = run_program(
          MWC_PLAIN_BINARY, {path, r.seed, "1000000", r.min_samples, r.max_samples, std::to_string(r.tries)});
      ASSERT_EQ(fast.status, 0) << fast.err;
      ASSERT_EQ(plain.status, 0) << plain.err;
      EXPECT_EQ(mask_time(fast.out), mask_time(plain.out));
      EXPECT_EQ(fast.err, plain.err);
    }
  }
  remove_tree(dir);
}

// The reference itself gives the stored outputs of the exact runs.
TEST(PlainSearch, GivesTheGoldenOutputs) {
  std::ifstream cases(data_path("golden/cases.tsv"));
  std::string line;
  int checked = 0;
  while (std::getline(cases, line)) {
    std::istringstream fields(line);
    std::string graph, seed, lo, hi, tries, expected;
    fields >> graph >> seed >> lo >> hi >> tries >> expected;
    if (expected.empty()) continue;
    SCOPED_TRACE(expected);
    const Run_output r = run_program(MWC_PLAIN_BINARY, {data_path("golden/" + graph), seed, "1000000", lo, hi,
                                                        tries == "all" ? "2000000000" : tries});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_time(r.out), read_file(data_path("golden/" + expected)));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// A large file read in parallel pieces (a regular file) and token by token
// (the same bytes through a FIFO): the same lists in the same order, the
// same errors and warnings with the same line numbers, wherever the file
// leaves the plain form of one "e U V" a line.
struct Load_case {
  Load_case(std::string name_, std::string insert_, bool crlf_ = false, bool final_newline_ = true,
            std::string problem_tail_ = "")
      : name(std::move(name_)), insert(std::move(insert_)), crlf(crlf_), final_newline(final_newline_),
        problem_tail(std::move(problem_tail_)) {}
  std::string name;
  std::string insert;  // put in as a line of its own in the middle of the edge lines
  bool crlf;
  bool final_newline;
  std::string problem_tail;  // after "p edge N"; default: the right edge count
};

std::string large_graph_text(const Load_case& c, Vertex n) {
  const size_t lines = 1600000;  // about 20 MB: files from 16 MiB on are read in parallel
  const std::string eol = c.crlf ? "\r\n" : "\n";
  std::string text = "c a large graph\n";
  text.reserve(size_t(20) << 20);
  text += "p edge " + std::to_string(n) + (c.problem_tail.empty() ? " " + std::to_string(lines) : c.problem_tail) + eol;
  for (Vertex v = 1; v <= n; ++v) text += "v " + std::to_string(v) + " " + std::to_string(v % 97 + 1) + eol;
  uint64_t x = 12345;
  for (size_t i = 0; i < lines; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    Vertex u = Vertex((x >> 33) % n) + 1, v = Vertex((x >> 13) % 5000) + 1;  // low numbers are hubs
    if (i % 1000 == 7) v = u;                                               // a loop
    if (i % 4999 == 0) text += (i % 2 ? " \t" : "") + eol;                   // blank lines
    if (i == lines / 2 && !c.insert.empty()) text += c.insert + eol;
    text += (i % 3 ? "e " : "e\t") + std::to_string(u) + (i % 7 ? " " : "  ") + std::to_string(v);
    if (i + 1 < lines || c.final_newline) text += eol;
  }
  return text;
}

TEST(ParallelLoad, SameGraphAndMessagesAsReadingTokenByToken) {
  const Vertex n = 100000;
  const std::vector<Load_case> cases{
      {"plain", ""},
      {"crlf", "", true},
      {"no_final_newline", "", false, false},
      {"wrong_edge_count", "", false, true, " 12"},
      {"long_tag", "edge 5 7"},
      {"group_over_two_lines", "e 5\n7"},
      {"two_groups_on_a_line", "e 5 7 e 8 9"},
      {"signed_number", "e +5 7"},
      {"vertex_line", "v 3 4"},
      {"vertex_out_of_range", "e 5 100001"},
      {"not_a_number", "e 5 x"},
      {"long_number", "e 0000000000000000000005 7"},
  };
  const std::string dir = temp_dir();
  // a reading that stops at an error closes the FIFO before the writer is done
  void (*const old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  for (const Load_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = large_graph_text(c, n);
    ASSERT_GT(text.size(), size_t(1) << 24);
    const std::string file = dir + "/graph.txt", fifo = dir + "/fifo";
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    Graph by_tokens, by_pieces;
    const Load_report r_tokens = load_graph(fifo, by_tokens);
    writer.join();
    unlink(fifo.c_str());
    const Load_report r_pieces = load_graph(file, by_pieces);
    // the messages name the file read
    auto as_file = [&](std::string message) {
      const size_t at = message.find(fifo);
      return at == std::string::npos ? message : message.replace(at, fifo.size(), file);
    };
    EXPECT_EQ(int(r_pieces.status), int(r_tokens.status));
    EXPECT_EQ(r_pieces.error, as_file(r_tokens.error));
    EXPECT_EQ(r_pieces.warning, as_file(r_tokens.warning));
    EXPECT_EQ(r_pieces.loops_dropped, r_tokens.loops_dropped);
    if (r_tokens.status != Load_status::ok) continue;
    expect_same_graph(by_pieces, by_tokens);
  }
  signal(SIGPIPE, old_pipe);
  remove_tree(dir);
}

}  // namespace
