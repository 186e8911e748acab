// Command line of mwc-exact.
#pragma once

#include <cstdint>
#include <string>

#include "construct/settings.h"
#include "exact/pipeline.h"
#include "exact/settings.h"

namespace mwc_exact_tool {

struct Arguments {
  std::string graph_file;
  double time_limit = -1;  // wall-clock seconds; < 0 or infinite: no limit
  int threads = 0;         // 0: all cores
  uint64_t seed = 1;
  bool json = false;
  std::string output;      // empty: standard output
  std::string format;      // empty: the solver's own format
  bool help = false;
  // --memory: bytes the run may hold, the file then read in passes; 0:
  // not given (the file is loaded whole unless it looks larger than the
  // memory available)
  uint64_t memory = 0;
  exact::Settings settings;    // --set name=value, for developers
  Construction_settings heuristic = exact::heuristic_construction();  // --set heuristic.name=value
  bool settings_help = false;  // --set help: print the settings instead of the usage
};

// The usage line and the options, as --help prints them.
std::string usage();

// What --help or --set help prints.
std::string help_text(const Arguments& args);

// Returns "" or what is wrong with the command line, in one line.
std::string parse_arguments(int argc, const char* const* argv, Arguments& args);

}  // namespace mwc_exact_tool
