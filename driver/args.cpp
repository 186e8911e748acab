// Command-line conversion.
#include "driver/args.h"

#include <climits>

const char* const kUsage =
    "usage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES";

bool parse_leading_int(const char* s, int64_t lo, int64_t hi, int64_t& out) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  // accumulate as a negative number so that INT64_MIN fits
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    const int d = *s - '0';
    if (value < (INT64_MIN + d) / 10) return false;
    value = value * 10 - d;
  }
  if (!negative) {
    if (value == INT64_MIN) return false;
    value = -value;
  }
  if (value < lo || value > hi) return false;
  out = value;
  return true;
}

namespace {

// An argument as the error line shows it: control characters escaped, so the
// message stays one line, and at most 40 characters.
std::string shown(const char* s) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  size_t i = 0;
  for (; s[i] && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  if (s[i]) out += "...";
  return out;
}

}  // namespace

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
      error = std::string(names[i]) + " \"" + shown(argv[i]) + "\" is not a " +
              (wide ? "64" : "32") + "-bit integer";
      return false;
    }
  }
  args.graph_file = argv[1];
  args.seed = int32_t(value[2]);
  args.time_limit = int32_t(value[3]);
  args.min_bms_count = value[4];
  args.max_bms_count = value[5];
  return true;
}
