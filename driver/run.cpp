// The run: arguments, loading, search, run report, verification, output.
#include "driver/run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "construct/workspace.h"
#include "driver/args.h"
#include "driver/input_copy.h"
#include "driver/progress.h"
#include "driver/report.h"
#include "driver/search.h"
#include "driver/signals.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "reduce/reduce.h"
#include "verify/verify.h"

void reset_all_state() {
  graph = Graph_store();
  workspace = Construction_workspace();
  reduction = Reduction_work();
  search_state = Search_state();
}

namespace {

int write_error(const Checked_output& out) {
  std::cerr << "mwc: write error: " << out.reason() << std::endl;
  return 1;
}

}  // namespace

int run_main(int argc, const char* const* argv, int64_t try_limit, const std::atomic<int>* stop) {
  Checked_output out(std::cout);
  if (argc >= 2 && argc < 6 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage << '\n';
    return out.flush() ? 0 : write_error(out);
  }
  reset_all_state();
  srandom(1);
  Arguments args;
  std::string error;
  if (!parse_arguments(argc, argv, args, error)) {
    std::cerr << "mwc: " << error << "\n" << kUsage << std::endl;
    return 2;
  }
  workspace.min_bms_count = args.min_bms_count;
  workspace.max_bms_count = args.max_bms_count;
  // Flushed at once, so that an output that cannot be written stops the
  // run before any work; not on a terminal, where the status line would
  // erase it.
  std::cout << args.seed << ' ';
  if (!isatty(STDOUT_FILENO) && !out.flush()) return write_error(out);
  workspace.t = 2;
  search_state.size_threshold = 100000;

  Input_copy copy;
  if (!copy.prepare(args.graph_file, error)) {
    std::cout << std::endl;
    std::cerr << "mwc: " << error << std::endl;
    return 1;
  }
  progress_start();
  const Load_report loaded = load_graph(args.graph_file, copy.file());
  progress_clear();
  load_progress = nullptr;
  if (loaded.status == Load_status::cannot_open) {
    std::cout << "in_file error" << std::endl;
    std::cerr << "mwc: cannot open " << args.graph_file << ": " << loaded.error << std::endl;
    return out.flush() ? 1 : write_error(out);
  }
  if (loaded.status == Load_status::bad_file) {
    std::cout << std::endl;  // ends the line that the seed began
    std::cerr << "mwc: " << loaded.error << std::endl;
    return out.flush() ? 1 : write_error(out);
  }
  if (!loaded.warning.empty()) std::cerr << "mwc: warning: " << loaded.warning << std::endl;
  std::string copy_error = loaded.copy_error;
  if (!copy.close(error) && copy_error.empty()) copy_error = error;

  arm_stop_signals();
  const std::clock_t start = std::clock();
  init();
  const char mark = search(start, args.time_limit, args.seed, try_limit, stop);
  progress_clear();
  const Search_state& s = search_state;
  std::cout << graph.best_solution_weight << ' ' << s.best_solution_time << ' ' << s.best_solution_try
            << ' ' << mark << ' ' << s.tries << ' ' << s.simp_count << std::endl;
  if (!out.flush()) return write_error(out);

  std::cout << "verifying..." << std::endl;
  Verdict verdict;
  if (!copy_error.empty()) {
    verdict.kind = Verdict::cannot_check;
    verdict.reason = "the copy of the graph for the check could not be written: " + copy_error;
  } else {
    verdict = verify_simple(copy.check_path(args.graph_file), graph.best_solution, graph.best_solution_weight);
  }
  write_verdict(verdict, args.graph_file, std::cout, std::cerr);
  write_best_clique(graph.best_solution, graph.best_solution_weight, std::cout);
  if (!out.flush()) return write_error(out);
  if (verdict.kind != Verdict::verified) return 3;
  const int signal_number = stop ? stop->load() : 0;
  return signal_number ? 128 + signal_number : 0;
}
