// Command-line conversion.
#include "driver/args.h"

#include <climits>

#include "io/numbers.h"

// Holds no line end: run() adds a blank line before kHelp, or ends the line itself after an error.
const char* const kUsage =
    "usage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES";

const char* const kHelp =
    "Searches GRAPH_FILE for a clique of high total vertex weight for TIME_LIMIT seconds,\n"
    "checks the best clique found against the file and prints it. The usual call:\n"
    "  mwc GRAPH_FILE 1 10 1 64\n"
    "\n"
    "  GRAPH_FILE   \"p edge N M\", then N lines \"v I W\" (vertex I weighs W), then edge\n"
    "               lines \"e U V\"; - reads standard input; gzip data is read decompressed.\n"
    "               Other formats: mwc-convert turns them into this one.\n"
    "  SEED         32-bit integer: the same seed and file give the same run\n"
    "  TIME_LIMIT   whole seconds of processor time for the search (loading not counted)\n"
    "  MIN_SAMPLES  random candidates compared per growth step, at first (usually 1);\n"
    "  MAX_SAMPLES  the count doubles after each pass over the start vertices and falls\n"
    "               back to MIN_SAMPLES above MAX_SAMPLES (usually 64; 1024 for denser graphs)\n"
    "\n"
    "Numbers are read as C's scanf reads them: text after the digits is ignored.\n"
    "Output: the run report \"SEED WEIGHT TIME TRY MARK TRIES PASSES\" (MARK x: WEIGHT\n"
    "is proven optimal; h: the time limit ended the search), the check's verdict, the\n"
    "clique's weight and its vertices. Exit status: 0 done, 1 the file cannot be read or\n"
    "is malformed, 2 bad command line, 3 the clique failed its check, 128+N signal N.\n";

// Works on locals and fills `args` only once all four numbers have parsed, so a false return
// leaves `args` as it was and sets just `error`. Odd but usable input never fails; it becomes a
// warning.
bool parse_arguments(int argc, const char* const* argv, Arguments& args, std::string& error) {
  if (argc < 6) {
    // The program name is not counted, so argc 3 reports "got 2"; an argc of 0 would otherwise
    // report -1.
    error = "expected 5 arguments, got " + std::to_string(argc < 1 ? 0 : argc - 1);
    return false;
  }
  // Indexed like argv, so slots 0 and 1 stay unused.
  static const char* const names[] = {nullptr, nullptr, "SEED", "TIME_LIMIT", "MIN_SAMPLES", "MAX_SAMPLES"};
  int64_t value[6] = {};
  std::vector<std::string> warnings;
  for (int i = 2; i <= 5; ++i) {
    // The sample counts take 64 bits; SEED and TIME_LIMIT are held to the int32_t range, so the
    // narrowing casts at the end lose nothing.
    const bool wide = i >= 4;
    size_t used = 0;
    if (!parse_leading_int(argv[i], wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, value[i], &used)) {
      error = std::string(names[i]) + " \"" + escaped(argv[i]) + "\" is not a " +
              (wide ? "64" : "32") + "-bit integer";
      return false;
    }
    // `used` is the offset just past the number: TIME_LIMIT "10.5" is taken as 10, and ".5" brings
    // the warning.
    if (argv[i][used] != '\0')
      warnings.push_back(std::string(names[i]) + " \"" + escaped(argv[i]) + "\" is read as " +
                         std::to_string(value[i]) + (i == 3 ? " (whole seconds)" : "") +
                         ": the text after the number is ignored");
  }
  // With 64 and 1, the first doubling gives 128, already above 1, so each round falls back to 64.
  if (value[4] > value[5])
    warnings.push_back("MIN_SAMPLES " + std::to_string(value[4]) + " is above MAX_SAMPLES " +
                       std::to_string(value[5]) + ": the sample count stays at " + std::to_string(value[4]));
  if (argc > 6) {
    std::string extra;
    // Quotes three extras at most (argv[6] to argv[8]); a fourth makes argc 10 and adds the dots.
    for (int i = 6; i < argc && i < 9; ++i) extra += std::string(i > 6 ? " " : "") + quote(argv[i]);
    if (argc > 9) extra += " ...";
    warnings.push_back(std::to_string(argc - 6) + " argument" + (argc > 7 ? "s" : "") +
                       " after MAX_SAMPLES ignored: " + extra);
  }
  args.graph_file = argv[1];
  args.seed = int32_t(value[2]);
  args.time_limit = int32_t(value[3]);
  args.min_samples = value[4];
  args.max_samples = value[5];
  args.warnings = std::move(warnings);
  return true;
}
