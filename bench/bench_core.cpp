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
#include "construct/rng.h"
#include "construct/workspace.h"
#include "graph/binary_file.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/output_file.h"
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
  Graph loaded;                   // the store right after load_graph
  Weight w_first = 0, w_best = 0;
  std::vector<int64_t> best_clique;  // input vertex numbers, weight w_best
};

// What a search works on, as it has it before its first try.
struct Bench_run {
  Graph graph;
  Construction_workspace workspace;
  Reduction_work reduction;
  Rng rng{1};
  Weight best = 0;
};

// A fresh copy of the loaded store with a new workspace.
void restore(const Bench_graph& bg, Bench_run& run) {
  run.graph = bg.loaded;
  size_reduction_work(run.reduction, run.graph.n);
  Construction_settings settings;
  settings.min_samples = kMinSamples;
  settings.max_samples = kMaxSamples;
  init(run.workspace, run.graph, settings);
  run.rng.seed_with(1);
  run.best = 0;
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

  const Load_report r = load_graph(bg.path, bg.loaded);
  if (r.status != Load_status::ok) {
    bg.error = "cannot load " + bg.path + ": " + r.error;
    return bg;
  }

  // Reference weights: constructions on the unreduced graph, keeping the
  // best clique as the search does (so later tries are cut by the bound).
  Bench_run run;
  restore(bg, run);
  for (int i = 0; i < kWarmupTries; ++i) {
    construct(run.graph, run.workspace, run.rng, run.best);
    run.workspace.is_new_graph = false;
    if (i == 0) bg.w_first = run.workspace.solution_weight;
    if (run.workspace.solution_weight > run.best) {
      bg.best_clique.clear();
      for (Vertex v : run.workspace.solution) bg.best_clique.push_back(run.graph.input_number(v));
      run.best = run.workspace.solution_weight;
    }
  }
  bg.w_best = run.best;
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
  size_t entries = 0;
  for (auto _ : state) {
    Graph graph;
    const Load_report r = load_graph(bg->path, graph);
    if (r.status != Load_status::ok) {
      state.SkipWithError("load failed");
      break;
    }
    entries = graph.adj.size();
    state.PauseTiming();
    graph = Graph();  // freed outside the timing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bg->bytes));
  state.counters["edges"] = double(entries / 2);
}

// load_graph on the binary graph file of the same graph (written once, from
// the loaded store, beside the text); MB/s of the text it stands for, so
// that the figure compares with load/MODEL.
void bm_load_binary(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  const std::string path = bg->path + ".mwcb";
  {
    Output_file out;
    std::string error;
    if (!out.open(path, {}, error) || !write_binary_graph(bg->loaded, Binary_source(), out, error) ||
        !out.commit(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    temp_dir.files.push_back(path);
  }
  size_t entries = 0;
  for (auto _ : state) {
    Graph graph;
    const Load_report r = load_graph(path, graph);
    if (r.status != Load_status::ok) {
      state.SkipWithError("load failed");
      break;
    }
    entries = graph.adj.size();
    state.PauseTiming();
    graph = Graph();  // freed outside the timing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bg->bytes));
  state.counters["edges"] = double(entries / 2);
}

// Tries from a fresh workspace on the unreduced graph, the pool and the
// initial-weight cache handled as in the search loop. which: 0 = no bound
// (every construction runs until the candidates run out), 2 = bound at W=best.
void bm_construct(benchmark::State& state, std::string model, int which) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  Bench_run run;
  restore(*bg, run);
  run.best = reference_weight(*bg, which);
  double clique_size = 0;
  for (auto _ : state) {
    construct(run.graph, run.workspace, run.rng, run.best);
    run.workspace.is_new_graph = false;
    clique_size += double(run.workspace.solution.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["size"] = benchmark::Counter(clique_size, benchmark::Counter::kAvgIterations);
}

// One reduction pass on a fresh copy of the loaded graph at a given W.
template <void (*Pass)(Graph&, Reduction_work&, Weight)>
void bm_pass(benchmark::State& state, std::string model, int which) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  const Weight W = reference_weight(*bg, which);
  double left = 0;
  Bench_run run;
  for (auto _ : state) {
    state.PauseTiming();
    restore(*bg, run);
    state.ResumeTiming();
    Pass(run.graph, run.reduction, W);
    left += double(run.graph.remaining_vertex.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bg->loaded.n));
  state.counters["left"] = benchmark::Counter(left, benchmark::Counter::kAvgIterations);
  state.counters["W"] = double(W);
}

// upper_bound of every vertex of the loaded graph.
void bm_upper_bound(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  Bench_run run;
  restore(*bg, run);
  const std::vector<Vertex>& vertices = run.graph.remaining_vertex.vertices;
  for (auto _ : state) {
    Weight sum = 0;
    for (Vertex v : vertices) sum += upper_bound(run.graph, run.reduction, v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
}

// verify_simple of the best clique of the warm-up against the file.
void bm_verify(benchmark::State& state, std::string model) {
  const Bench_graph* bg = prepare(state, model);
  if (bg == nullptr) return;
  bool ok = true;
  for (auto _ : state) ok = verify_simple(bg->path, bg->best_clique, bg->w_best).kind == Verdict::verified && ok;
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
    benchmark::RegisterBenchmark(("load_binary/" + model).c_str(), bm_load_binary, model)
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
