// Reading and listing the construction's settings by name (see settings.h).
#include "construct/settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/numbers.h"

namespace {

// A decimal integer, optionally signed, the whole text.
bool parse(const std::string& s, int64_t lowest, int64_t highest, int64_t& out) {
  const bool minus = !s.empty() && s[0] == '-';
  const size_t first = minus ? 1 : 0;
  // At most 19 digits, leading zeros included, so v stays below 10^19 and cannot wrap its 64 bits;
  // an empty text or a lone "-" is refused too.
  if (s.size() == first || s.size() - first > 19) return false;
  uint64_t v = 0;
  for (size_t i = first; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + uint64_t(s[i] - '0');
  }
  // The negative side reaches one further: 9223372036854775808 passes only with a minus. Negating
  // it as unsigned below avoids signed overflow.
  if (v > (minus ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
  const int64_t signed_value = minus ? int64_t(0 - v) : int64_t(v);
  if (signed_value < lowest || signed_value > highest) return false;
  out = signed_value;
  return true;
}

// The range is checked in 64 bits before the value is narrowed to T, and out keeps its old value
// on failure.
template <class T>
bool parse_field(const std::string& s, const Construction_field<T>& f, T& out) {
  int64_t v = 0;
  if (!parse(s, int64_t(f.lowest), int64_t(f.highest), v)) return false;
  out = T(v);
  return true;
}

bool parse_field(const std::string& s, const Construction_field<double>& f, double& out) {
  // decimal only: strtod would take hexadecimal and "inf" too
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
  // The first character must be a digit or a point, so signs and leading blanks are refused, while
  // "1e-3" passes.
  if (s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  // strtod sets errno on a range error such as "1e999" but does not clear it on success, so an
  // older error would otherwise count here.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // A leftover character means the text was not one number: "1-2" stops at the minus, and "."
  // converts nothing.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < f.lowest || v > f.highest) return false;
  out = v;
  return true;
}

std::string text(int64_t v) { return std::to_string(v); }
std::string text(int32_t v) { return std::to_string(v); }
std::string text(uint32_t v) { return std::to_string(v); }
std::string text(double v) {
  char buffer[32];
  // 17 significant digits restore any finite double; the loop tries fewer first, so 0.1 gives
  // "0.1", not "0.10000000000000001".
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  // the shortest form that reads back as the same value
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
    if (std::strtod(shorter, nullptr) == v) return shorter;
  }
  return buffer;
}

template <class T>
std::string range(const Construction_field<T>& f) {
  return "an integer from " + text(f.lowest) + " to " + text(f.highest);
}
std::string range(const Construction_field<double>& f) {
  return "a number from " + text(f.lowest) + " to " + text(f.highest);
}

}  // namespace

// Returns an empty string on success, otherwise the message; a refused value leaves the settings
// unchanged.
std::string set_construction_setting(Construction_settings& settings, const std::string& name,
                                     const std::string& value) {
  for (const Construction_setting& row : kConstruction_settings) {
    if (name != row.name) continue;
    // The field's type in the variant selects the parse_field and range overloads, and its member
    // pointer says where the value goes.
    return std::visit(
        [&](const auto& field) -> std::string {
          if (parse_field(value, field, settings.*field.member)) return "";
          return "setting " + name + " \"" + escaped_name(value) + "\" is not " + range(field);
        },
        row.field);
  }
  return "unknown setting \"" + escaped_name(name) + "\"";
}

std::string construction_setting_text(const Construction_settings& settings, const Construction_setting& setting) {
  return std::visit([&](const auto& field) { return text(settings.*field.member); }, setting.field);
}

std::string construction_settings_help(const Construction_settings& shown, const std::string& prefix) {
  const Construction_settings& defaults = shown;
  std::string out;
  size_t width = 0;
  for (const Construction_setting& row : kConstruction_settings)
    width = std::max(width, prefix.size() + std::strlen(row.name) + 1 + construction_setting_text(defaults, row).size());
  for (const Construction_setting& row : kConstruction_settings) {
    std::string head = prefix + row.name + "=" + construction_setting_text(defaults, row);
    // Width is the longest "prefix name=value", so this only pads, and the meanings line up two
    // blanks after it.
    head.resize(width + 2, ' ');
    out += "  " + head + row.meaning + "\n";
  }
  return out;
}
