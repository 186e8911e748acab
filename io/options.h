// The command line of the programs that take one graph file and long
// options, "--name value" or "--name=value" (mwc-exact, mwc-local): one
// scan of the words for all of them, and the numbers their options take.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Reads argv[1..]: "-h" or "--help" sets `help` and ends the scan; a word
// that does not start with "--" (or the word after a lone "--") is the
// graph file, given once; every other word is an option of `flags` (no
// value) or of `valued` (its value after '=' or in the next word), handed
// to take(name, value) in order ("" as a flag's value). The scan ends at
// the first error (an unknown option, a missing or unwanted value, the
// error take returns) and returns it, or when take sets `help`; at the end
// a missing graph file is an error. "" when all is well.
std::string scan_options(int argc, const char* const* argv, std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valued, std::string& graph_file, bool& help,
                         const std::function<std::string(const std::string& name, const std::string& value)>& take);

// Seconds, 0 or more, in decimal; "inf", "infinity" and numbers too large
// for a double (which strtod makes infinite) mean no limit, as any limit
// beyond the clock's range; ones too small for it are 0.
bool parse_seconds(const std::string& s, double& out);
