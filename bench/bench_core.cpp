// Benchmarks of the solver's inner operations on generated graphs.
//
// Two graphs of about 5 * 10^5 edges (MWC_BENCH_EDGES overrides the count)
// are made with mwc-gen in a temporary folder the first time a benchmark
// needs them, and removed at exit:
//   powerlaw  N = M / 10 vertices, exponent 2.3
//   rmat      2^SCALE ~ M / 15 vertices, a, b, c = 0.57, 0.19, 0.19
// Each graph is loaded once; every benchmark starts from a copy of that
// freshly loaded store, so the passes see the graph as the first try does.
//
// Reference weights for the reductions and the bounded construction:
//   W=first  weight of the first construction (what the first pass sees)
//   W=best   best weight of 1000 constructions on the unreduced graph
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "construct/construct.h"
#include "construct/workspace.h"
#include "driver/run.h"
#include "driver/search.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "reduce/reduce.h"
#include "verify/verify.h"

namespace {

constexpr int64_t kMinSamples = 1, kMaxSamples = 64;  // the usual "1 64"
constexpr int kWarmupTries = 1000;

// Temporary folder for the generated files, removed with its files at exit.
struct Temp_dir {
  std::string path;
  std::vector<std::string> files;
  const std::string& get() {
    if (path.empty()) {
      char name[] = "/tmp/mwc-bench-XXXXXX";
      if (mkdtemp(name) != nullptr) path = name;
    }
    return path;
  }
  ~Temp_dir() {
    for (const std::string& f : files) unlink(f.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
};
Temp_dir temp_dir;

uint64_t edge_count() {
  const char* s = std::getenv("MWC_BENCH_EDGES");
  if (s != nullptr) {
    const double m = std::atof(s);
    if (m >= 100) return uint64_t(m);
  }
  return 500000;
}

// SCALE with 2^SCALE nearest to x on a log scale.
int nearest_scale(double x) {
  int s = 0;
  while (s < 30 && std::ldexp(1.0, s + 1) <= x) ++s;
  return (x * x > std::ldexp(1.0, 2 * s + 1)) ? s + 1 : s;
}

struct Bench_graph {
  bool ready = false;
  std::string error;
  std::string path;
  uint64_t bytes = 0;
  Graph_store loaded;             // the store right after load_graph
  Reduction_work loaded_reduction;
  Weight w_first = 0, w_best = 0;
  std::vector<int64_t> best_clique;  // input vertex numbers, weight w_best
};

// Puts the freshly loaded store back and gives it a new workspace, as the
// search has it before its first try.
void restore(const Bench_graph& bg) {
  graph = bg.loaded;
  reduction = bg.loaded_reduction;
  workspace = Construction_workspace();
  workspace.min_bms_count = kMinSamples;
  workspace.max_bms_count = kMaxSamples;
  workspace.t = 2;
  init();
  srandom(1);
}

bool generate(const std::string& model, const std::string& path, std::string& error) {
  const uint64_t m = edge_count();
  std::ostringstream cmd;
  cmd << MWC_GEN_PATH << ' ';
  if (model == "powerlaw")
    cmd << "powerlaw " << m / 10 << ' ' << m << " 2.3";
  else
    cmd << "rmat " << nearest_scale(double(m) / 15) << ' ' << m << " 0.57 0.19 0.19";
  cmd << " --seed 1 -o " << path << " 2>/dev/null";
  if (std::system(cmd.str().c_str()) != 0) {
    error = "mwc-gen failed: " + cmd.str();
    return false;
  }
  return true;
}

// The graph of one model, made, loaded and measured on first use.
const Bench_graph& bench_graph(const std::string& model) {
  static std::map<std::string, std::unique_ptr<Bench_graph>> graphs;
  std::unique_ptr<Bench_graph>& slot = graphs[model];
  if (slot) return *slot;
  slot.reset(new Bench_graph);
  Bench_graph& bg = *slot;
  const std::string& dir = temp_dir.get();
  if (dir.empty()) {
    bg.error = "cannot make a temporary folder in /tmp";
    return bg;
  }
  bg.path = dir + "/" + model + ".txt";
  temp_dir.files.push_back(bg.path);
  if (!generate(model, bg.path, bg.error)) return bg;
  struct stat st;
  if (stat(bg.path.c_str(), &st) != 0) {
    bg.error = "no file " + bg.path;
    return bg;
  }
  bg.bytes = uint64_t(st.st_size);

  reset_all_state();
  const Load_report r = load_graph(bg.path);
  if (r.status != Load_status::ok) {
    bg.error = "cannot load " + bg.path + ": " + r.error;
    return bg;
  }
  bg.loaded = graph;
  bg.loaded_reduction = reduction;

  // Reference weights: constructions on the unreduced graph, keeping the
  // best clique as the search does (so later tries are cut by the bound).
  restore(bg);
  for (int i = 0; i < kWarmupTries; ++i) {
    construct();
    workspace.is_new_graph = false;
    if (i == 0) bg.w_first = graph.solution_weight;
    if (graph.solution_weight > graph.best_solution_weight) {
      update_best_solution();
      graph.best_solution_weight = graph.solution_weight;
    }
  }
  bg.w_best = graph.best_solution_weight;
  bg.best_clique = graph.best_solution;
  bg.ready = true;
  return bg;
}

const Bench_graph* prepare(benchmark::State& state, const std::string& model) {
  const Bench_graph& bg = bench_graph(model);
  if (!bg.ready) {
    state.SkipWithError(bg.error.c_str());
    return nullptr;
  }
  return &bg;
}

Weight reference_weight(const Bench_graph& bg, int which) {
  return which == 0 ? 0 : which == 1 ? bg.w_first : bg.w_best;
}

// load_graph on a file in the page cache; MB/s of file text.
void bm_load(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    reset_all_state();
    state.ResumeTiming();
    const Load_report r = load_graph(bg->path);
    if (r.status != Load_status::ok) {
      state.SkipWithError("load failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bg->bytes));
  state.counters["edges"] = double(graph.adj.size() / 2);
}

// Tries from a fresh workspace on the unreduced graph, the pool and the
// initial-weight cache handled as in the search loop. which: 0 = no bound
// (every construction runs until the candidates run out), 2 = bound at W=best.
void bm_construct(benchmark::State& state, std::string model, int which) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  restore(*bg);
  graph.best_solution_weight = reference_weight(*bg, which);
  double clique_size = 0;
  for (auto _ : state) {
    construct();
    workspace.is_new_graph = false;
    clique_size += double(graph.solution.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["size"] = benchmark::Counter(clique_size, benchmark::Counter::kAvgIterations);
}

// One reduction pass on a fresh copy of the loaded graph at a given W.
template <void (*Pass)()>
void bm_pass(benchmark::State& state, std::string model, int which) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  const Weight W = reference_weight(*bg, which);
  double left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    restore(*bg);
    graph.best_solution_weight = W;
    state.ResumeTiming();
    Pass();
    left += double(graph.remaining_vertex.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bg->loaded.n));
  state.counters["left"] = benchmark::Counter(left, benchmark::Counter::kAvgIterations);
  state.counters["W"] = double(W);
}

// upper_bound of every vertex of the loaded graph.
void bm_upper_bound(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  restore(*bg);
  const std::vector<Vertex>& vertices = graph.remaining_vertex.vertices;
  for (auto _ : state) {
    Weight sum = 0;
    for (Vertex v : vertices) sum += upper_bound(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
}

// verify_simple of the best clique of the warm-up against the file.
void bm_verify(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  restore(*bg);
  graph.best_solution = bg->best_clique;
  graph.best_solution_weight = bg->w_best;
  std::ostringstream sink;
  std::streambuf* const out = std::cout.rdbuf(sink.rdbuf());
  bool ok = true;
  for (auto _ : state) {
    ok = verify_simple(bg->path, graph.best_solution, graph.best_solution_weight).kind == Verdict::verified && ok;
    sink.str("");
  }
  std::cout.rdbuf(out);
  if (!ok) state.SkipWithError("the clique did not verify");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bg->bytes));
  state.counters["k"] = double(bg->best_clique.size());
}

const char* const weight_name[] = {"W=0", "W=first", "W=best"};

int register_all() {
  for (const std::string model : {"powerlaw", "rmat"}) {
    benchmark::RegisterBenchmark(("load/" + model).c_str(), bm_load, model)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (int which : {0, 2})
      benchmark::RegisterBenchmark(("construct/" + model + "/" + weight_name[which]).c_str(),
                                   bm_construct, model, which)
          ->Unit(benchmark::kMicrosecond);
    for (int which : {1, 2}) {
      benchmark::RegisterBenchmark(("simplify/" + model + "/" + weight_name[which]).c_str(),
                                   bm_pass<simplify>, model, which)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("simplify_iterative/" + model + "/" + weight_name[which]).c_str(),
                                   bm_pass<simplify_iterative>, model, which)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("upper_bound/" + model).c_str(), bm_upper_bound, model)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("verify_simple/" + model).c_str(), bm_verify, model)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return 0;
}
const int registered = register_all();

}  // namespace
