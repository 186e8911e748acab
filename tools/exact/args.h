// Command line of mwc-exact.
#pragma once

#include <cstdint>
#include <string>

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
};

extern const char* const kUsage;

// Returns "" or what is wrong with the command line, in one line.
std::string parse_arguments(int argc, const char* const* argv, Arguments& args);

}  // namespace mwc_exact_tool
