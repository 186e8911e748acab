// Command-line conversion.
#include "driver/args.h"

#include <climits>

#include "io/numbers.h"

const char* const kUsage =
    "usage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES";

bool parse_arguments(int argc, const char* const* argv, Arguments& args, std::string& error) {
  if (argc < 6) {
    error = "expected 5 arguments, got " + std::to_string(argc < 1 ? 0 : argc - 1);
    return false;
  }
  static const char* const names[] = {nullptr, nullptr, "SEED", "TIME_LIMIT", "MIN_SAMPLES", "MAX_SAMPLES"};
  int64_t value[6] = {};
  for (int i = 2; i <= 5; ++i) {
    const bool wide = i >= 4;
    if (!parse_leading_int(argv[i], wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, value[i])) {
      error = std::string(names[i]) + " \"" + escaped(argv[i]) + "\" is not a " +
              (wide ? "64" : "32") + "-bit integer";
      return false;
    }
  }
  args.graph_file = argv[1];
  args.seed = int32_t(value[2]);
  args.time_limit = int32_t(value[3]);
  args.min_samples = value[4];
  args.max_samples = value[5];
  return true;
}
