// mwc-exact GRAPH [--time SECONDS] [--threads N] [--seed S] [--json] [--output FILE]
//
// Proves the maximum weight clique of a graph file: a short heuristic phase
// for a lower bound (which also reduces the graph), then the exact search on
// what is left. The clique is checked against the graph before it is
// written.
//
// Exit status: 0 the run ended (proven or not), 1 the file cannot be read or
// is malformed, or a write failed, 2 bad command line, 3 the clique failed
// its check (a fault of this program).
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "exact/exact.h"
#include "exact/from_store.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tools/exact/args.h"
#include "tools/exact/heuristic_phase.h"
#include "tools/exact/report.h"
#include "tools/exact/status.h"
#include "verify/verify.h"

using namespace mwc_exact_tool;

namespace {

// Set by SIGINT and SIGTERM; the search polls it.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void on_signal(int) { stop_requested.store(true); }

int fail(const std::string& what) {
  std::fprintf(stderr, "mwc-exact: %s\n", what.c_str());
  return 1;
}

// Share of the time limit the heuristic phase may take, and its cap.
constexpr double kHeuristicShare = 0.1;
constexpr double kHeuristicSeconds = 1.0;

// Every pair of the clique (store vertices) joined in the store, weights
// adding up to `weight`. The store keeps every edge between two remaining
// vertices, which the kernel's vertices are.
bool check_in_store(const Graph& graph, const std::vector<uint32_t>& clique, int64_t weight, std::string& why) {
  int64_t sum = 0;
  for (uint32_t v : clique) {
    sum += graph.vertex_weight[v];
    for (uint32_t u : clique) {
      if (u == v) continue;
      const Vertex* l = graph.list(v);
      if (std::find(l, l + graph.adj_len[v], u) == l + graph.adj_len[v]) {
        why = "vertices " + std::to_string(v) + " and " + std::to_string(u) + " are not adjacent";
        return false;
      }
    }
  }
  if (sum != weight) {
    why = "its weights add up to " + std::to_string(sum) + ", not " + std::to_string(weight);
    return false;
  }
  return true;
}

bool write_all(std::FILE* f, const std::string& text, std::string& why) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  Arguments args;
  const std::string error = parse_arguments(argc, argv, args);
  if (args.help) {
    std::string why;
    if (!write_all(stdout, std::string(kUsage) + "\n", why)) return fail("write error: " + why);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "mwc-exact: %s\n%s\n", error.c_str(), kUsage);
    return 2;
  }
  if (!args.output.empty()) {
    std::fprintf(stderr, "mwc-exact: --output is not available yet; write to standard output\n%s\n", kUsage);
    return 2;
  }
  const auto deadline = args.time_limit < 0
                            ? std::chrono::steady_clock::time_point::max()
                            : started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(args.time_limit));
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  Status_line status;
  status.phase("loading " + args.graph_file);
  Config config;
  config.seed = int32_t(args.seed);
  config.time_limit = 1e300;  // the phase ends the search
  config.min_samples = 1;
  config.max_samples = 64;
  Solver solver(config, Clock(Clock::wall_time));
  solver.rng.seed_with(uint32_t(args.seed));
  const Graph& graph = solver.graph;
  const Load_report loaded = load_graph(args.graph_file, solver.graph);
  if (loaded.status == Load_status::cannot_open) {
    status.close();
    return fail("cannot open graph file " + args.graph_file);
  }
  if (loaded.status == Load_status::bad_file) {
    status.close();
    return fail(loaded.error);
  }
  if (!loaded.warning.empty()) {
    status.close();
    std::fprintf(stderr, "mwc-exact: warning: %s\n", loaded.warning.c_str());
  }
  Report report;
  report.graph_vertices = graph.n;
  for (Vertex v = 1; v <= graph.n; ++v) report.graph_edges += graph.adj_len_loaded[v];
  report.graph_edges /= 2;

  // 1. Lower bound, and the store reduced to what may hold a heavier clique.
  status.phase("heuristic lower bound");
  auto heuristic_until = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(kHeuristicSeconds));
  if (args.time_limit >= 0) {
    const auto share = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(args.time_limit * kHeuristicShare));
    heuristic_until = std::min(heuristic_until, share);
  }
  const Heuristic_result h = stop_requested.load() ? Heuristic_result{}
                                                   : run_heuristic_phase(solver, heuristic_until, stop_requested);
  report.heuristic_weight = h.weight;
  report.heuristic_tries = h.tries;

  // 2. The exact search on the rest.
  const exact::Store_csr csr = exact::csr_from_store(solver.graph);
  exact::Progress progress;
  exact::Options options;
  options.threads = args.threads;
  options.deadline = deadline;
  options.stop = &stop_requested;
  options.lower_bound = h.weight;
  options.seed = args.seed;
  options.progress = &progress;
  status.follow(&progress);
  const exact::Result r = exact::solve(csr.graph, options);
  status.close();
  if (!r.ok) {
    std::fprintf(stderr, "mwc-exact: internal error: %s\n", r.error.c_str());
    return 3;
  }
  report.weight = r.weight;
  report.proven = r.proven;
  report.upper_bound = r.proven ? r.weight : r.upper_bound;
  report.threads = r.threads;
  report.kernel_vertices = r.kernel_vertices;
  report.kernel_edges = r.kernel_edges;
  report.nodes = r.nodes;

  // 3. The clique, checked against the graph.
  std::string why;
  if (!r.clique.empty()) {
    std::vector<uint32_t> in_store;
    for (uint32_t v : r.clique) {
      in_store.push_back(csr.store_vertex[v]);
      report.clique.push_back(csr.input_vertex[v]);
    }
    if (!check_in_store(graph, in_store, r.weight, why)) {
      std::fprintf(stderr, "mwc-exact: internal error: the clique found fails its check: %s\n", why.c_str());
      return 3;
    }
  } else {
    report.clique = h.clique;
    if (h.weight != r.weight) {
      std::fprintf(stderr, "mwc-exact: internal error: no clique of weight %lld\n", (long long)r.weight);
      return 3;
    }
    if (!report.clique.empty()) {
      const Verdict v = verify_simple(args.graph_file, report.clique, report.weight);
      if (v.kind == Verdict::cannot_check) return fail("cannot read " + args.graph_file + " again: " + v.reason);
      if (v.kind != Verdict::verified) {
        std::fprintf(stderr, "mwc-exact: internal error: the heuristic's clique fails its check\n");
        return 3;
      }
    }
  }
  std::sort(report.clique.begin(), report.clique.end());
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const std::string text = args.json ? format_json(report) : format_text(report);
  if (!write_all(stdout, text, why)) return fail("write error: " + why);
  return 0;
}
