// The long options of the programs' command lines; see options.h.
#include "io/options.h"

#include <cmath>
#include <cstdlib>

#include "io/numbers.h"

namespace {

bool among(std::initializer_list<std::string_view> names, const std::string& name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

std::string scan_options(int argc, const char* const* argv, std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valued, std::string& graph_file, bool& help,
                         const std::function<std::string(const std::string& name, const std::string& value)>& take) {
  bool have_graph = false;
  for (int i = 1; i < argc; ++i) {
    // The help words are checked before anything else, and the empty return looks like success, so
    // the caller has to test help before it uses graph_file, which may still be unset.
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return "";
    }
    // Only two leading dashes make an option: "-" and "-x" are taken as graph files.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
      // The word after a lone "--" is taken as it stands, even "--odd"; later words are scanned as
      // options again. A "--" that ends the line is itself the file name.
      if (arg == "--" && i + 1 < argc) arg = argv[++i];
      if (have_graph) return "more than one graph file: \"" + escaped_name(arg) + "\"";
      graph_file = arg;
      have_graph = true;
      continue;
    }
    std::string name = arg, value;
    bool has_value = false;
    // The first '=' splits: "--a=b=c" gives "--a" and "b=c". "--a=" gives an empty value, and the
    // next word is not consumed.
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (among(flags, name)) {
      if (has_value) return name + " takes no value";
    } else if (among(valued, name)) {
      if (!has_value) {
        if (i + 1 >= argc) return name + " needs a value";
        value = argv[++i];
      }
    } else {
      return "unknown option \"" + escaped_name(name) + "\"";
    }
    const std::string why = take(name, value);
    if (!why.empty() || help) return why;
  }
  if (!have_graph) return "no graph file given";
  return "";
}

bool parse_seconds(const std::string& s, double& out) {
  if (s == "inf" || s == "infinity") {
    out = HUGE_VAL;
    return true;
  }
  // decimal only: strtod would take hexadecimal too
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
  if (s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod must use the whole text: "1-2" passes the character check, but strtod stops at the '-'.
  if (end == s.c_str() || *end != '\0' || std::isnan(v) || v < 0) return false;
  out = v;
  return true;
}
