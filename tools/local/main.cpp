// mwc-local GRAPH [--time SECONDS] [--moves N] [--seed S] [--json]
//
// Runs the local search (local/) alone on a graph file in the solver's
// format, for comparison with heuristic solvers: prints the heaviest clique
// found within the limit and the history of improvements. The clique is
// checked against the graph before it is printed. "optimum W" instead of
// "best W" when the search set every vertex aside, which proves it.
//
// Exit status: 0 the run ended, 1 the file cannot be read or is malformed,
// a write failed or memory ran out, 2 bad command line, 3 the clique failed
// its check (a fault of this program), 128 + N signal N stopped the search
// (the result printed as at the limit) or ended the run at once (see
// driver/signals.h).
#include <algorithm>
#include <atomic>
#include <new>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/signals.h"
#include "graph/foreign_format.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/options.h"
#include "io/output_file.h"
#include "local/local_search.h"

namespace {

const char* const kUsage =
    "usage: mwc-local GRAPH [--time SECONDS] [--moves N] [--seed S] [--json]\n"
    "  --time SECONDS  processor-time limit of the search, fractions allowed (default 10)\n"
    "  --moves N       stop after N moves instead (with --time: at whichever comes first)\n"
    "  --seed S        seed, 0..2^64-1 (default 1)\n"
    "  --json          one JSON object instead of the lines";

struct Arguments {
  std::string graph_file;
  double seconds = -1;  // < 0: not given
  int64_t moves = -1;
  uint64_t seed = 1;
  bool json = false;
  bool help = false;
};

std::string parse_arguments(int argc, char** argv, Arguments& a) {
  return scan_options(argc, argv, {"--json"}, {"--time", "--moves", "--seed"}, a.graph_file, a.help,
                      [&a](const std::string& name, const std::string& value) -> std::string {
                        if (name == "--json") {
                          a.json = true;
                        } else if (name == "--time") {
                          if (!parse_seconds(value, a.seconds))
                            return "--time \"" + escaped_name(value) + "\" is not a number of seconds";
                        } else if (name == "--moves") {
                          uint64_t m = 0;
                          if (parse_uint64(value, m) != Uint_parse::ok || m > uint64_t(INT64_MAX))
                            return "--moves \"" + escaped_name(value) + "\" is not an integer from 0 to 2^63-1";
                          a.moves = int64_t(m);
                        } else if (parse_uint64(value, a.seed) != Uint_parse::ok) {
                          return "--seed \"" + escaped_name(value) + "\" is not an integer from 0 to 2^64-1";
                        }
                        return "";
                      });
}

int fail(const std::string& what) {
  std::fprintf(stderr, "mwc-local: %s\n", what.c_str());
  return 1;
}

// "" when `clique` is a clique of the graph weighing `weight`.
std::string check_clique(const Graph& g, const std::vector<Vertex>& clique, Weight weight) {
  std::vector<uint8_t> in(size_t(g.n) + 1, 0);
  Weight sum = 0;
  for (Vertex v : clique) {
    if (v < 1 || v > g.n || in[v]) return "vertex " + std::to_string(v) + " repeated or out of range";
    in[v] = 1;
    sum += g.vertex_weight[v];
  }
  std::vector<Vertex> seen;
  for (Vertex v : clique) {
    seen.clear();
    const Vertex* l = g.list(v);
    for (uint32_t i = 0; i < g.adj_len[v]; ++i)
      if (in[l[i]]) seen.push_back(l[i]);
    std::sort(seen.begin(), seen.end());
    if (size_t(std::unique(seen.begin(), seen.end()) - seen.begin()) + 1 != clique.size())
      return "vertex " + std::to_string(g.input_number(v)) + " is not adjacent to every other member";
  }
  if (sum != weight) return "the members weigh " + std::to_string(sum) + ", not " + std::to_string(weight);
  return "";
}

std::string seconds_text(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", s);
  return b;
}

// The whole program but for running out of memory.
int run(int argc, char** argv) {
  // A signal ends the run at once until the search starts; from then on the
  // first SIGINT or SIGTERM stops it.
  Stop_signals& signals = install_stop_signals();
  Arguments args;
  const std::string error = parse_arguments(argc, argv, args);
  Output_file out;
  std::string why;
  if (args.help) {
    const std::string text = std::string(kUsage) + "\n";
    if (!out.open("-", {}, why) || !out.write(text.data(), text.size()) || !out.commit(why))
      return fail(why.empty() ? "write error" : why);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "mwc-local: %s\n%s\n", error.c_str(), kUsage);
    return 2;
  }
  if (!out.open("-", {args.graph_file}, why)) return fail(why);

  Graph graph;
  const Load_report loaded = load_graph(args.graph_file, graph);
  if (loaded.status == Load_status::cannot_open) return fail("cannot open graph file " + escaped_name(args.graph_file) + ": " + loaded.error);
  if (loaded.status == Load_status::bad_file) {
    const std::string hint = foreign_format_hint(loaded.looks_like, args.graph_file, "mwc-local", false);
    return fail(hint.empty() ? loaded.error : loaded.error + "\nmwc-local: " + hint);
  }
  if (!loaded.warning.empty()) std::fprintf(stderr, "mwc-local: warning: %s\n", loaded.warning.c_str());

  Local_limit limit;
  limit.moves = args.moves;
  limit.seconds = args.seconds >= 0 ? args.seconds : (args.moves >= 0 ? -1 : 10.0);
  Local_search search(graph, Local_settings(), args.seed);
  // optimal: every vertex was set aside, so no clique is heavier
  arm_stop_signals();
  const bool proven = search.run(limit, &signals.requested) == Local_stop::optimal;

  const std::string bad = check_clique(graph, search.best(), search.best_weight());
  if (!bad.empty()) {
    std::fprintf(stderr, "mwc-local: internal error: the clique found fails its check: %s\n", bad.c_str());
    return 3;
  }
  std::vector<int64_t> clique;
  for (Vertex v : search.best()) clique.push_back(graph.input_number(v));
  std::sort(clique.begin(), clique.end());
  std::string text;
  if (args.json) {
    text = "{\"weight\":" + std::to_string(search.best_weight()) + ",\"clique\":[";
    for (size_t i = 0; i < clique.size(); ++i) text += (i ? "," : "") + std::to_string(clique[i]);
    text += std::string("],\"proven\":") + (proven ? "true" : "false");
    text += ",\"seconds\":" + seconds_text(search.seconds());
    text += ",\"moves\":" + std::to_string(search.moves());
    text += ",\"restarts\":" + std::to_string(search.restarts());
    text += ",\"seed\":" + std::to_string(args.seed);
    text += ",\"vertices\":" + std::to_string(graph.n);
    text += ",\"history\":[";
    bool first = true;
    for (const Local_improvement& i : search.history()) {
      text += (first ? "[" : ",[") + seconds_text(i.seconds) + "," + std::to_string(i.weight) + "]";
      first = false;
    }
    text += "]}\n";
  } else {
    text = (proven ? "optimum " : "best ") + std::to_string(search.best_weight()) + "\n";
    for (size_t i = 0; i < clique.size(); ++i) text += (i ? " " : "") + std::to_string(clique[i]);
    text += "\n";
    for (const Local_improvement& i : search.history())
      text += "improved " + seconds_text(i.seconds) + " s " + std::to_string(i.moves) + " moves " +
              std::to_string(i.weight) + "\n";
  }
  if (!out.write(text.data(), text.size()) || !out.commit(why)) return fail(why);
  const int stopped_by = signals.caught.load();
  return stopped_by != 0 ? 128 + stopped_by : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("mwc-local: out of memory\n", stderr);
    return 1;
  }
}
