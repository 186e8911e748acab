// mwc-exact GRAPH [--time SECONDS] [--threads N] [--seed S] [--format F] [--json] [--output FILE]
//           [--memory LIMIT]
//
// Proves the maximum weight clique of a graph file: a short heuristic phase
// for a lower bound (which also reduces the graph), then the exact search on
// what is left. The clique is checked against the graph before it is
// written. With --memory, or when the file looks larger than the memory
// available, the file is read in passes and only its kernel is loaded
// (exact/bounded.h).
//
// Exit status: 0 the run ended (proven or at its time limit), 1 the file
// cannot be read or is malformed, or a write failed, 2 bad command line, 3
// the clique failed its check (a fault of this program), 128 + N when
// signal N stopped the search (see driver/signals.h).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "driver/signals.h"
#include "exact/bounded.h"
#include "exact/pipeline.h"
#include "formats/formats.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/output_file.h"
#include "stream/memory.h"
#include "tools/exact/args.h"
#include "tools/exact/report.h"
#include "tools/exact/status.h"

using namespace mwc_exact_tool;

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "mwc-exact: %s\n", what.c_str());
  return 1;
}

bool write_all(std::FILE* f, const std::string& text, std::string& why) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

// The result to the output, and the exit status.
int finish(const Arguments& args, const exact::Pipeline_result& r, std::chrono::steady_clock::time_point started,
           Output_file& out, Stop_signals& signals) {
  // seconds of the whole program, loading included
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string why;
  const std::string text = args.json ? format_json(r, seconds) : format_text(r);
  out.write(text.data(), text.size());  // a failure here is reported by the commit
  if (!out.commit(why)) return fail(why);
  const int stopped_by = signals.caught.load();
  return stopped_by != 0 ? 128 + stopped_by : 0;
}

// The run on the file read in passes, holding about `memory` bytes. The
// passes are part of the search: the first SIGINT or SIGTERM stops them,
// and the best clique found by then is the result.
int run_bounded(const Arguments& args, uint64_t memory, std::chrono::steady_clock::time_point deadline,
                std::chrono::steady_clock::time_point started, Output_file& out, Status_line& status,
                Stop_signals& signals) {
  arm_stop_signals();
  status.phase("reading " + escaped_name(args.graph_file) + " in passes");
  stream::Pass_progress passes;
  exact::Progress progress;
  status.follow_passes(&passes);
  status.follow(&progress);
  exact::Bounded_options options;
  options.pipeline.threads = args.threads;
  options.pipeline.deadline = deadline;
  options.pipeline.stop = &signals.requested;
  options.pipeline.seed = args.seed;
  options.pipeline.progress = &progress;
  options.pipeline.settings = args.settings;
  options.pipeline.heuristic = args.heuristic;
  options.memory_limit = memory;
  options.passes = &passes;
  const exact::Bounded_result b = exact::solve_file_bounded(args.graph_file, options);
  status.close();
  if (b.cannot_open) return fail("cannot open graph file " + escaped_name(args.graph_file) + ": " + b.file_error);
  if (!b.file_error.empty()) {
    const std::string hint =
        foreign_format_hint(Foreign_format(b.looks_like), args.graph_file, "mwc-exact", true);
    return fail(hint.empty() ? b.file_error : b.file_error + "\nmwc-exact: " + hint);
  }
  if (!b.warning.empty()) std::fprintf(stderr, "mwc-exact: warning: %s\n", b.warning.c_str());
  const exact::Pipeline_result& r = b.result;
  if (r.out_of_memory) return fail("out of memory");
  if (!r.ok) {
    std::fprintf(stderr, "mwc-exact: internal error: %s\n", r.error.c_str());
    return 3;
  }
  return finish(args, r, started, out, signals);
}

// The whole program but for running out of memory outside the loaders and
// the search.
int run(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // A signal ends the run at once, the output's temporary removed, until
  // the search starts; from then on the first SIGINT or SIGTERM stops it.
  Stop_signals& signals = install_stop_signals();
  Arguments args;
  const std::string error = parse_arguments(argc, argv, args);
  if (args.help) {
    std::string why;
    if (!write_all(stdout, help_text(args) + "\n", why)) return fail("write error: " + why);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "mwc-exact: %s\n%s\n", error.c_str(), usage().c_str());
    return 2;
  }
  // The output is opened (and refused when it is the graph) before any work.
  Output_file out(&program_files());
  std::string open_error;
  if (!out.open(args.output.empty() ? "-" : args.output, {args.graph_file}, open_error)) return fail(open_error);
  // a limit beyond the clock's range is no limit
  const auto deadline = args.time_limit < 0 ? std::chrono::steady_clock::time_point::max()
                                            : exact::deadline_after(started, args.time_limit);

  Status_line status;
  // A file that looks larger than the memory available is read in passes
  // within 3/4 of it.
  uint64_t memory = args.memory;
  if (memory == 0 && args.format.empty() && args.graph_file != "-") {
    const stream::Memory_need need = stream::memory_need(args.graph_file);
    if (need.need && need.available && need.need > need.available) {
      memory = need.available / 4 * 3;
      std::fprintf(stderr, "mwc-exact: %s needs about %llu bytes loaded whole, more than the %llu available: read in passes within %llu\n",
                   escaped_name(args.graph_file).c_str(), (unsigned long long)need.need,
                   (unsigned long long)need.available, (unsigned long long)memory);
    }
  }
  if (memory) return run_bounded(args, memory, deadline, started, out, status, signals);
  status.phase("loading " + escaped_name(args.graph_file));
  Graph graph;
  if (args.format.empty()) {
    // A proof stands on the whole file: an edge line that cannot be read is
    // an error, never the end of the edges.
    Load_options strict;
    strict.strict = true;
    strict.reverse_positions = false;  // the exact run only reads the store
    const Load_report loaded = load_graph(args.graph_file, graph, strict);
    if (loaded.status == Load_status::cannot_open) {
      status.close();
      return fail("cannot open graph file " + escaped_name(args.graph_file) + ": " + loaded.error);
    }
    if (loaded.status == Load_status::bad_file) {
      status.close();
      const std::string hint = foreign_format_hint(loaded.looks_like, args.graph_file, "mwc-exact", true);
      return fail(hint.empty() ? loaded.error : loaded.error + "\nmwc-exact: " + hint);
    }
    if (!loaded.warning.empty()) {
      status.close();
      std::fprintf(stderr, "mwc-exact: warning: %s\n", loaded.warning.c_str());
    }
  } else {
    Format format = Format::guess;
    format_from_name(args.format, format);
    std::string error;
    if (!read_graph(args.graph_file, format, Weight_option(), graph, error, nullptr, Read_interrupt(), false)) {
      status.close();
      return fail(error);
    }
  }

  arm_stop_signals();
  status.phase("heuristic lower bound");
  exact::Progress progress;
  status.follow(&progress);
  exact::Pipeline_options options;
  options.threads = args.threads;
  options.deadline = deadline;
  options.stop = &signals.requested;
  options.seed = args.seed;
  options.progress = &progress;
  options.settings = args.settings;
  options.heuristic = args.heuristic;
  const exact::Pipeline_result r = exact::solve_graph(std::move(graph), options);
  status.close();
  if (r.out_of_memory) return fail("out of memory");
  if (!r.ok) {
    std::fprintf(stderr, "mwc-exact: internal error: %s\n", r.error.c_str());
    return 3;
  }
  return finish(args, r, started, out, signals);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // the loaders and the search report their own; this is the rest
    std::fputs("mwc-exact: out of memory\n", stderr);
    return 1;
  }
}
