// Helpers shared by the tests: temporary files, in-process runs with the
// output captured, runs of the built program, and random graphs with their
// optimum by brute force.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver/run.h"
#include "graph/graph.h"
#include "solver/config.h"

std::string data_path(const std::string& name);
std::string read_file(const std::string& path);
// Writes text to a fresh temporary file and returns its path.
std::string temp_file(const std::string& text);
// The names in a folder, without "." and "..".
std::set<std::string> entries(const std::string& dir);
// Writes text to path (fails the test where it cannot open it).
void write_text(const std::string& path, const std::string& text);

struct Run_output {
  std::string out, err;
  int status = 0;
  long peak_rss_kb = 0;  // of a program run (run_program)
};

// Runs body with standard output and error captured; status is its result.
Run_output capture_output(const std::function<int()>& body);
// A whole run in this process, stopped after try_limit tries; `base` gives
// the other settings.
Run_output run_in_process(const std::vector<std::string>& args, int64_t try_limit, Config base = Config());
// A run of a built program (path, arguments), with the exit status.
Run_output run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdin_text = "");

// How a program is started, for the runs that test failures of its
// surroundings. Defaults give run_program's plain run.
struct Run_options {
  std::string stdin_text;
  std::string stdin_path;        // standard input from this path instead
  std::string stdout_path;       // standard output to this path (not captured)
  bool close_stdout = false;     // started with standard output closed
  bool broken_stdout = false;    // a pipe whose reader has gone, SIGPIPE ignored
  long file_size_limit = -1;     // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  long address_space_limit = -1; // RLIMIT_AS in bytes
  // signals sent to the program, each at its time in seconds after the start
  std::vector<std::pair<int, double>> signals;
  // things done while the program runs, each at its time after the start
  // (after the signals of the same time)
  std::vector<std::pair<double, std::function<void()>>> actions;
  std::vector<std::string> env;  // "NAME=VALUE" set for the program
};
Run_output run_program(const std::string& program, const std::vector<std::string>& args,
                       const Run_options& options);
// A fresh temporary folder; the caller removes it (remove_tree).
std::string temp_dir();
void remove_tree(const std::string& path);
// The run report with its time field (third field) replaced by "*".
std::string mask_time(const std::string& out);
// Loads a graph file text into `g` (fails the test on a load error).
void load_text(const std::string& text, Graph& g);
// The whole store as loading leaves it is the same in both: weights,
// neighbor weights, every list in its order, the reverse entries, the
// repeat flags and the remaining set in its order.
void expect_same_graph(const Graph& a, const Graph& b);

// A random graph file with its matrix (1-based), for checks against brute
// force.
struct Random_graph {
  std::string text;
  uint32_t n = 0;
  std::vector<Weight> weight;          // 1-based
  std::vector<std::vector<bool>> adj;  // 1-based
};
struct Random_graph_shape {
  uint32_t n = 0;
  uint32_t isolated = 0;  // the last vertices, with no edges
  double density = 0;     // the chance of each edge among the others
  double hub_density = 0; // the chance of each edge at vertex 1
  double repeat = 0;      // the chance that an edge line is given again, reversed
  Weight min_weight = 1, max_weight = 1;
};
Random_graph random_graph(const Random_graph_shape& shape, uint64_t seed);
// The weight of a heaviest clique, by trying every one.
Weight brute_force(const Random_graph& g);
