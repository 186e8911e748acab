// The run: arguments, loading, search, run report, verification, output.
#include "driver/run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "driver/args.h"
#include "driver/input_copy.h"
#include "driver/progress.h"
#include "driver/report.h"
#include "driver/signals.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "solver/solver.h"
#include "verify/verify.h"

namespace {

int write_error(const Checked_output& out) {
  std::cerr << "mwc: write error: " << out.reason() << std::endl;
  return 1;
}

int run(int argc, const char* const* argv, const Config& base, const std::atomic<int>* stop) {
  Checked_output out(std::cout);
  if (argc >= 2 && argc < 6 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage << "\n\n" << kHelp;
    return out.flush() ? 0 : write_error(out);
  }
  Arguments args;
  std::string error;
  if (!parse_arguments(argc, argv, args, error)) {
    std::cerr << "mwc: " << error << "\n" << kUsage << std::endl;
    return 2;
  }
  for (const std::string& warning : args.warnings) std::cerr << "mwc: warning: " << warning << std::endl;
  Config config = base;
  config.seed = args.seed;
  config.time_limit = double(args.time_limit);
  config.construction.min_samples = args.min_samples;
  config.construction.max_samples = args.max_samples;
  Solver solver(config);  // its generator starts seeded with 1
  // Flushed at once, so that an output that cannot be written stops the
  // run before any work; not on a terminal, where the status line would
  // erase it.
  std::cout << args.seed << ' ';
  if (!isatty(STDOUT_FILENO) && !out.flush()) return write_error(out);

  Input_copy copy;
  if (!copy.prepare(args.graph_file, error)) {
    // the graph cannot be read without its copy: as a file that cannot be opened
    std::cout << "in_file error\n";
    const bool written = out.flush();
    std::cerr << "mwc: " << error << std::endl;
    return written ? 1 : write_error(out);
  }
  Progress progress;
  Load_options load;
  load.copy = copy.file();
  if (progress.enabled()) {
    load.progress = Progress::on_load;
    load.progress_context = &progress;
  }
  const Load_report loaded = load_graph(args.graph_file, solver.graph, load);
  progress.clear();
  if (loaded.status == Load_status::cannot_open) {
    std::cout << "in_file error\n";
    const bool written = out.flush();
    std::cerr << "mwc: cannot open " << escaped_name(args.graph_file) << ": " << loaded.error << std::endl;
    return written ? 1 : write_error(out);
  }
  if (loaded.status == Load_status::bad_file) {
    std::cout << '\n';  // ends the line that the seed began
    const bool written = out.flush();
    std::cerr << "mwc: " << loaded.error << std::endl;
    const std::string hint = foreign_format_hint(loaded.looks_like, args.graph_file, "mwc", false);
    if (!hint.empty()) std::cerr << "mwc: " << hint << std::endl;
    return written ? 1 : write_error(out);
  }
  if (!loaded.warning.empty()) std::cerr << "mwc: warning: " << loaded.warning << std::endl;
  std::string copy_error = loaded.copy_error;
  if (!copy.close(error) && copy_error.empty()) copy_error = error;

  arm_stop_signals();
  solver.stop = stop;
  if (progress.enabled()) {
    solver.on_try = Progress::on_try;
    solver.on_try_context = &progress;
  }
  char mark;
  try {
    mark = solver.run();
  } catch (const std::bad_alloc&) {
    progress.clear();
    std::cout << std::endl;  // ends the line that the seed began
    std::cerr << "mwc: out of memory" << std::endl;
    return out.flush() ? 1 : write_error(out);
  }
  progress.clear();
  const Search_state& s = solver.search;
  std::cout << solver.best_solution_weight << ' ' << s.best_solution_time << ' ' << s.best_solution_try << ' '
            << mark << ' ' << s.tries << ' ' << s.reduction_passes << '\n';
  // the line's flush, whose failure keeps its reason (a broken pipe)
  if (!out.flush()) return write_error(out);

  std::cout << "verifying..." << '\n';
  out.flush();  // a failure is kept with its reason, and reported at the end
  Verdict verdict;
  if (!copy_error.empty()) {
    verdict.kind = Verdict::cannot_check;
    verdict.reason = "the copy of the graph for the check could not be written: " + copy_error;
  } else {
    try {
      verdict = verify_simple(copy.check_path(args.graph_file), solver.best_solution, solver.best_solution_weight);
    } catch (const std::bad_alloc&) {
      std::cerr << "mwc: out of memory while checking the clique" << std::endl;
      return out.flush() ? 1 : write_error(out);
    }
  }
  write_verdict(verdict, args.graph_file, std::cout, std::cerr);
  write_best_clique(solver.best_solution, solver.best_solution_weight, std::cout);
  if (!out.flush()) return write_error(out);
  if (verdict.kind != Verdict::verified) return 3;
  const int signal_number = stop ? stop->load() : 0;
  return signal_number ? 128 + signal_number : 0;
}

}  // namespace

int run_main(int argc, const char* const* argv, const Config& base, const std::atomic<int>* stop) {
  try {
    return run(argc, argv, base, stop);
  } catch (const std::bad_alloc&) {
    // loading, the search and the check report their own; this is the rest
    std::cerr << "mwc: out of memory" << std::endl;
    return 1;
  }
}
