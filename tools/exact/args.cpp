// Command line of mwc-exact: GRAPH and options, each option as
// "--name value" or "--name=value".
#include "tools/exact/args.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/format_table.h"
#include "io/numbers.h"
#include "io/options.h"

namespace mwc_exact_tool {

namespace {

// What --format takes: the formats mwc-convert reads.
bool settled_row(const Format_row& row) { return is_settled(row); }

}  // namespace

// Has no newline at the end; callers add their own, and help_text relies on the same convention.
std::string usage() {
  return "usage: mwc-exact GRAPH [--time SECONDS] [--threads N] [--seed S] [--format F] [--json] [--output FILE]\n"
         "                 [--memory LIMIT] [--set NAME=VALUE]\n"
         "  --time SECONDS  wall-clock limit, fractions allowed (default: none)\n"
         "  --threads N     threads, 1 or more (default: all cores)\n"
         "  --seed S        seed, 0..2^64-1 (default 1)\n" +
         wrapped("  --format F      ",
                 joined(format_names(settled_row), ", ", " or ") +
                     ", read as mwc-convert reads it (default: the solver's own format)",
                 18, 80) +
         "  --json          one JSON object instead of the two lines\n"
         "  --output FILE   write the result to FILE instead of standard output\n"
         "  --memory LIMIT  hold at most about LIMIT bytes (suffix K, M or G: 2^10, 2^20, 2^30): the file is\n"
         "                  read in passes, and only what may hold the optimum is loaded (default: the\n"
         "                  whole file, or passes within 3/4 of the memory available when it looks larger)\n"
         "  --set NAME=VALUE  a setting of the exact search, or (heuristic.NAME) of its heuristic phase,\n"
         "                  for developers (--set help lists them)";
}

namespace {
// Marks a --set name as belonging to the heuristic phase. The dot is part of the prefix, so
// "heuristic.x" leaves "x" once it is cut off.
const std::string kHeuristic = "heuristic.";
}  // namespace

// args.settings_help picks between the two texts. Both lists are built from the settings'
// defaults, not from values given on this command line.
std::string help_text(const Arguments& args) {
  if (!args.settings_help) return usage();
  std::string list = exact::settings_help();
  list.pop_back();  // the usage has no newline at its end either
  std::string heuristic = construction_settings_help(exact::heuristic_construction(), kHeuristic);
  heuristic.pop_back();
  return "settings of the exact search (--set NAME=VALUE; they change how the proof is found, not the optimum),\n"
         "with their defaults:\n" +
         list +
         "\nsettings of the heuristic phase's constructions (--set heuristic.NAME=VALUE), with the phase's defaults:\n" +
         heuristic;
}

namespace {

// Bytes, with an optional K, M or G (powers of 2^10); at least 1.
bool parse_bytes(const std::string& s, uint64_t& out) {
  std::string digits = s;
  unsigned shift = 0;
  // Calling back() on an empty string is undefined, so an empty value skips the suffix test and is
  // left to the number parser.
  if (!digits.empty()) {
    const char last = digits.back();
    if (last == 'K' || last == 'k') shift = 10;
    if (last == 'M' || last == 'm') shift = 20;
    if (last == 'G' || last == 'g') shift = 30;
    if (shift) digits.pop_back();
  }
  uint64_t v = 0;
  // The bound is tested before shifting, so no high bits are lost: with G, v may be at most
  // 2^34-1. Zero is refused because a memory of 0 means the option was not given. "64K" gives v =
  // 64, shift 10 and 65536 bytes; out is untouched on failure.
  if (parse_uint64(digits, v) != Uint_parse::ok || v == 0 || v > (UINT64_MAX >> shift)) return false;
  out = v << shift;
  return true;
}

// One option of the command line and its value ("" for --json).
std::string take_option(const std::string& name, const std::string& value, Arguments& a) {
  // Returns "" on success or the message to print. The names come from the lists handed to
  // scan_options, which is why the last branch can take whatever is left as --output.
  if (name == "--json") {
    a.json = true;
    return "";
  }
  if (name == "--time") {
    if (!parse_seconds(value, a.time_limit)) return "--time \"" + escaped_name(value) + "\" is not a number of seconds";
  } else if (name == "--threads") {
    uint64_t t = 0;
    // The range is checked on the 64-bit value, so the cast to int below can't wrap. 0 is refused
    // here, although the field's default of 0 means all cores.
    if (parse_uint64(value, t) != Uint_parse::ok || t < 1 || t > 4096)
      return "--threads \"" + escaped_name(value) + "\" is not a thread count from 1 to 4096";
    a.threads = int(t);
  } else if (name == "--seed") {
    if (parse_uint64(value, a.seed) != Uint_parse::ok) return "--seed \"" + escaped_name(value) + "\" is not an integer from 0 to 2^64-1";
  } else if (name == "--memory") {
    if (!parse_bytes(value, a.memory))
      return "--memory \"" + escaped_name(value) + "\" is not a number of bytes (1 or more, with K, M or G)";
  } else if (name == "--format") {
    Format format;
    if (!format_from_name(value, format) || !format_row(format) || !is_settled(*format_row(format)))
      return "--format \"" + escaped_name(value) + "\" is not one of " + joined(format_names(settled_row), ", ", ", ");
    // Kept as text, with empty meaning the solver's own format. main turns it into a Format again
    // without testing the result, relying on the check above.
    a.format = value;
  } else if (name == "--set") {
    if (value == "help") {
      // Setting help as well makes parse_arguments skip its final checks and main print help_text,
      // which then chooses the settings list.
      a.help = a.settings_help = true;
      return "";
    }
    // Splits at the first '=', so "a=b=c" sets "a" to "b=c".
    const size_t is = value.find('=');
    if (is == std::string::npos) return "--set \"" + escaped_name(value) + "\" is not NAME=VALUE (--set help lists the names)";
    const std::string setting = value.substr(0, is);
    if (setting.compare(0, kHeuristic.size(), kHeuristic) == 0) {
      const std::string part = setting.substr(kHeuristic.size());
      // The name is looked up in the table first, so that an unknown one is reported with its full
      // prefix, as it was typed.
      bool known = false;
      for (const Construction_setting& s : kConstruction_settings) known = known || part == s.name;
      if (!known) return "--set: unknown setting \"" + escaped_name(setting) + "\" (--set help lists them)";
      const std::string why = set_construction_setting(a.heuristic, part, value.substr(is + 1));
      // The setter knows only the short name. Its message loses its first word and gets "setting
      // heuristic." in front, so "setting x is bad" would read "setting heuristic.x is bad".
      if (!why.empty()) return "--set: setting " + kHeuristic + why.substr(why.find(' ') + 1);
      return "";
    }
    bool known = false;
    for (const exact::Setting& s : exact::kSettings) known = known || setting == s.name;
    if (!known) return "--set: unknown setting \"" + escaped_name(setting) + "\" (--set help lists them)";
    const std::string why = exact::set_setting(a.settings, setting, value.substr(is + 1));
    if (!why.empty()) return "--set: " + why;
  } else {
    // An empty output name stands for standard output in Arguments, so an explicit empty value is
    // refused instead of silently meaning that.
    if (value.empty()) return "--output needs a file name";
    a.output = value;
  }
  return "";
}

}  // namespace

std::string parse_arguments(int argc, const char* const* argv, Arguments& a) {
  // scan_options fills in the graph file and the help flag itself and hands the other options to
  // take_option, which writes into the same Arguments through the captured reference.
  const std::string error = scan_options(
      argc, argv, {"--json"}, {"--time", "--threads", "--seed", "--output", "--format", "--set", "--memory"},
      a.graph_file, a.help, [&a](const std::string& name, const std::string& value) -> std::string {
        return take_option(name, value, a);
      });
  // Help skips the checks of options against each other. When help and an error are both set, main
  // looks at help first.
  if (!error.empty() || a.help) return error;
  // A nonzero memory reliably means the option was given, since parse_bytes never accepts 0.
  if (a.memory && !a.format.empty()) return "--memory reads the solver's format and the binary graph file, not --format";
  if (a.memory && a.graph_file == "-") return "--memory reads the file more than once: it cannot be standard input";
  return "";
}

}  // namespace mwc_exact_tool
