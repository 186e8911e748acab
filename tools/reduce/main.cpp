// mwc-reduce GRAPH BOUND [OUT]: writes the kernel of GRAPH for a known clique
// of weight BOUND, every vertex that may still lie in a heavier clique, as a
// graph file (to OUT, or standard output) with "c v NEW INPUT" lines mapping
// its vertices back to GRAPH's.
//
// Exit status: 0 written, 1 a file could not be read or written (OUT is the
// graph file, a write error, standard output included), 2 bad command line.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "driver/signals.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/tokens.h"
#include "io/output_file.h"
#include "tools/reduce/diagnostics.h"
#include "tools/reduce/kernel.h"

namespace {

const char* const kUsage = "usage: mwc-reduce GRAPH BOUND [OUT]   (BOUND: weight of a known clique, 0 or more)";
const char* const kHelp =
    "\n"
    "Deletes every vertex of GRAPH that cannot lie in a clique heavier than BOUND and writes\n"
    "what is left, the kernel: every clique heavier than BOUND lies in it.\n"
    "\n"
    "  GRAPH  a graph file as mwc reads it (gzip data is read decompressed)\n"
    "  BOUND  the weight of a clique known in GRAPH, for example the WEIGHT of a run of mwc;\n"
    "         decimal digits, 0 to 9223372036854775807\n"
    "  OUT    the kernel, a graph file as mwc reads it, vertices numbered 1..N, each with\n"
    "         a line \"c v NEW INPUT\" giving its number in GRAPH (default: standard output)\n"
    "\n"
    "Standard error gets the kernel's size, \"p edge V E\". Exit status: 0 written, 1 a file\n"
    "cannot be read or written (or OUT is GRAPH), 2 bad command line.\n";

int usage(const std::string& what) {
  std::cerr << "mwc-reduce: " << what << "\n" << kUsage << std::endl;
  return 2;
}

int fail(const std::string& what) {
  std::cerr << "mwc-reduce: " << what << std::endl;
  return 1;
}

// Decimal digits only, at most 2^63 - 1.
bool parse_bound(const char* s, Weight& out) {
  if (*s < '0' || *s > '9') return false;
  int64_t v;
  if (!parse_int64(s, v)) return false;
  out = v;
  return true;
}

int run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Output_file out;
    std::string error;
    if (!out.open("-", {}, error) || !out.write(kUsage, std::strlen(kUsage)) || !out.write("\n", 1) ||
        !out.write(kHelp, std::strlen(kHelp)) || !out.commit(error))
      return fail(error);
    return 0;
  }
  if (argc != 3 && argc != 4) return usage("expected 2 or 3 arguments, got " + std::to_string(argc - 1));
  Weight bound = 0;
  if (!parse_bound(argv[2], bound))
    return usage("BOUND " + quote(argv[2]) + " is not a non-negative 64-bit integer");
  const std::string graph_path = argv[1];
  const std::string out_path = argc == 4 ? argv[3] : "-";
  std::string error;
  // Refused before the graph is read; the file itself is created only once
  // the kernel is known, and replaces OUT only when complete.
  if (!output_is_not_an_input(out_path, {graph_path}, error)) return fail(error);

  Graph graph;
  Load_options strict;  // the kernel of a part of the file would not be the file's
  strict.strict = true;
  const Load_report report = load_graph(graph_path, graph, strict);
  if (report.status == Load_status::cannot_open)
    return fail("cannot open graph file " + escaped_name(graph_path) + ": " + report.error);
  if (report.status == Load_status::bad_file) {
    const std::string hint = foreign_format_hint(report.looks_like, graph_path, "mwc-reduce", false);
    return fail(hint.empty() ? report.error : report.error + "\nmwc-reduce: " + hint);
  }
  if (!report.warning.empty()) std::cerr << "mwc-reduce: warning: " << report.warning << std::endl;

  reduce_to_bound(graph, bound);
  output_graph_size(graph, std::cerr);
  const Graph kernel = renumber_kernel(graph);

  Output_file out(&program_files());
  if (!out.open(out_path, {graph_path}, error)) return fail(error);
  Writer w(out);
  write_graph(kernel, w);
  w.flush();
  if (!out.commit(error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  install_cleanup_signals();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // the reader reports its own; this is the reduction, the kernel and its
    // writing (whose unfinished file goes)
    std::cerr << "mwc-reduce: out of memory" << std::endl;
    return 1;
  }
}
