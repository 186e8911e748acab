// Command line of the solver: GRAPH SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Arguments {
  std::string graph_file;
  int32_t seed = 0;
  int32_t time_limit = 0;   // seconds of processor time
  int64_t min_samples = 0;
  int64_t max_samples = 0;
  // What is taken in a way the caller may not expect (text after a number,
  // arguments after the fifth, MIN_SAMPLES above MAX_SAMPLES), one line
  // each, for standard error; the values above stand as read all the same.
  std::vector<std::string> warnings;
};

extern const char* const kUsage;
// What --help prints after the usage line: the arguments and the usual call.
extern const char* const kHelp;

// Numbers are read like scanf's %d and %ld: leading white space, an optional
// sign, at least one digit; anything after the number is ignored (with a
// warning). A number that does not fit its type is an error. On failure
// `error` says why.
bool parse_arguments(int argc, const char* const* argv, Arguments& args, std::string& error);
