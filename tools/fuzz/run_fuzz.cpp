// Fuzz target: a whole solver run in this process, on a file the reader
// accepts, for a bounded number of tries. Input:
//   byte 0       MIN_SAMPLES: the byte % 8 - 1
//   byte 1       MAX_SAMPLES: the byte % 64 - 1
//   the rest     the graph file
// The run must exit with status 0 and its clique must pass the verifier;
// when it claims a proof (mark x) on a graph of at most 40 vertices, no
// clique may weigh more than it found.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

constexpr int64_t kTries = 200;
constexpr Vertex kExactUpTo = 40;

// Heaviest clique of the loaded store, by branching on the vertices in
// order with the candidates as a bit set (n <= 40).
struct Exact {
  std::vector<uint64_t> adjacent;
  std::vector<Weight> weight;
  Weight best = 0;

  void grow(uint64_t candidates, Weight sum) {
    if (sum > best) best = sum;
    Weight rest = 0;
    for (uint64_t c = candidates; c; c &= c - 1) rest += weight[__builtin_ctzll(c)];
    while (candidates && sum + rest > best) {
      const int v = __builtin_ctzll(candidates);
      candidates &= candidates - 1;
      grow(candidates & adjacent[v], sum + weight[v]);
      rest -= weight[v];
    }
  }
};

Weight heaviest_clique(const Graph& g) {
  Exact e;
  e.adjacent.assign(g.n, 0);
  e.weight.assign(g.n, 0);
  for (Vertex v = 1; v <= g.n; ++v) {
    e.weight[v - 1] = g.vertex_weight[v];
    for (uint32_t k = 0; k < g.adj_len_loaded[v]; ++k) e.adjacent[v - 1] |= uint64_t(1) << (g.list(v)[k] - 1);
  }
  e.grow(g.n == 64 ? ~uint64_t(0) : (uint64_t(1) << g.n) - 1, 0);
  return e.best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Byte_source in{data, size};
  const std::string min_samples = std::to_string(int(in.byte() % 8) - 1);
  const std::string max_samples = std::to_string(int(in.byte() % 64) - 1);
  const std::string& path = fuzz::write_scratch(in.data, in.size);
  Weight exact = -1;
  {
    Graph graph;
    if (load_graph(path, graph).status != Load_status::ok) return 0;  // the program stops at the error
    if (graph.n <= kExactUpTo) exact = heaviest_clique(graph);
  }

  const char* argv[] = {"mwc", path.c_str(), "1", "1000000", min_samples.c_str(), max_samples.c_str(), nullptr};
  static std::stringstream out, err;
  out.str("");
  err.str("");
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  Config config;
  config.try_limit = kTries;
  const int status = run_main(6, argv, config);
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);

  check(status == 0, "run of a loaded file did not end with status 0");
  const std::string text = out.str();
  check(text.find("\nsolution verified.\n") != std::string::npos, "the run's clique did not pass the verifier");
  // run report: SEED WEIGHT TIME TRY MARK TRIES PASSES
  std::istringstream report(text);
  std::string seed, time, mark;
  Weight weight = -1;
  int64_t try_found = 0;
  report >> seed >> weight >> time >> try_found >> mark;
  const size_t line = text.find("the best found clique has weight ");
  check(line != std::string::npos && std::stoll(text.substr(line + 33)) == weight,
        "reported weight is not the clique's");
  if (mark == "x" && exact >= 0) check(weight == exact, "mark x on a graph with a heavier clique");
  if (exact >= 0) check(weight <= exact, "clique heavier than the heaviest");
  return 0;
}
