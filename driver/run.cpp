// The run: arguments, loading, search, run report, verification, output.
#include "driver/run.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "construct/workspace.h"
#include "driver/args.h"
#include "driver/progress.h"
#include "driver/search.h"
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

int run_main(int argc, const char* const* argv, int64_t try_limit) {
  if (argc >= 2 && argc < 6 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage << std::endl;
    return 0;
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
  std::cout << args.seed << ' ';
  workspace.t = 2;
  search_state.size_threshold = 100000;
  progress_start();
  const Load_report loaded = load_graph(args.graph_file);
  progress_clear();
  finish_load(loaded);

  const std::clock_t start = std::clock();
  init();
  const char mark = search(start, args.time_limit, args.seed, try_limit);
  progress_clear();
  load_progress = nullptr;
  const Search_state& s = search_state;
  std::cout << graph.best_solution_weight << ' ' << s.best_solution_time << ' ' << s.best_solution_try
            << ' ' << mark << ' ' << s.tries << ' ' << s.simp_count << std::endl;
  verify_simple(args.graph_file);
  output_best_solution();
  return 0;
}
