// Fuzz target: the solver's command line. The input is split at NUL bytes
// into the arguments after the program name. Each number must be read as
// strtoll reads it, within the range of its field, or the command line
// refused with a one-line reason.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/args.h"
#include "io/numbers.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

// strtoll in base 10 skips the same white space and reads the same digits.
bool reference(const char* s, int64_t lo, int64_t hi, int64_t& out) {
  char* end;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "mwc");
  words.emplace_back();
  for (size_t i = 0; i < size && words.size() <= 8; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += char(data[i]);
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const int argc = int(words.size());

  Arguments args;
  std::string error;
  const bool ok = parse_arguments(argc, argv.data(), args, error);
  if (argc < 6) {
    check(!ok, "too few arguments accepted");
  } else {
    int64_t v[6] = {};
    bool want = true;
    for (int i = 2; i <= 5; ++i) {
      const bool wide = i >= 4;
      const int64_t lo = wide ? INT64_MIN : INT32_MIN, hi = wide ? INT64_MAX : INT32_MAX;
      int64_t x = 0;
      const bool a = parse_leading_int(argv[i], lo, hi, x);
      check(a == reference(argv[i], lo, hi, v[i]), "number read differently from strtoll");
      check(!a || x == v[i], "number read differently from strtoll");
      want = want && a;
    }
    check(ok == want, "command line verdict differs from its numbers'");
    if (ok)
      check(args.graph_file == words[1] && args.seed == v[2] && args.time_limit == v[3] &&
                args.min_samples == v[4] && args.max_samples == v[5],
            "arguments stored differently");
  }
  if (!ok) check(!error.empty() && error.find('\n') == std::string::npos, "reason is not one line");
  // a warning for each argument with text after its number, for the order
  // of the sample counts and for arguments after the fifth; each one line
  if (ok) {
    size_t want = (args.min_samples > args.max_samples) + (argc > 6);
    for (int i = 2; i <= 5; ++i) {
      char* end;
      std::strtoll(argv[i], &end, 10);
      want += *end != '\0';
    }
    check(args.warnings.size() == want, "warnings do not match the arguments");
    for (const std::string& w : args.warnings)
      check(!w.empty() && w.find('\n') == std::string::npos, "warning is not one line");
  }
  return 0;
}
