// Reading and listing the exact search's settings by name (see settings.h).
#include "exact/settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace exact {

namespace {

// Each overload writes `out` only when it returns true, so a refused value leaves the setting as
// it was.
bool parse(const std::string& s, bool& out) {
  if (s == "true" || s == "1") out = true;
  else if (s == "false" || s == "0") out = false;
  else return false;
  return true;
}

bool parse(const std::string& s, uint32_t& out) {
  // Ten digits at most keep v below 10^10, so the sum cannot overflow 64 bits; longer input is
  // refused even if it is only leading zeros.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > UINT32_MAX) return false;
  out = uint32_t(v);
  return true;
}

bool parse(const std::string& s, double& out) {
  // decimal only: strtod would take hexadecimal too
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
  if (s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  // strtod reports a range error such as 1e999 through errno but never clears it, so an older
  // error would refuse a good value.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // *end catches text that passes the character filter but is not one number: "1.2.3" stops at the
  // second point.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

const char* kind(bool Settings::*) { return "true, false, 1 or 0"; }
const char* kind(uint32_t Settings::*) { return "an integer from 0 to 4294967295"; }
const char* kind(double Settings::*) { return "a number of seconds, 0 or more"; }

std::string text(bool v) { return v ? "true" : "false"; }
std::string text(uint32_t v) { return std::to_string(v); }
std::string text(double v) {
  // Six decimals, then trimmed: 0.3 goes from "0.300000" to "0.3", and 20 from "20.000000" to
  // "20." to "20".
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Returns an empty string on success, else the message.
std::string set_setting(Settings& settings, const std::string& name, const std::string& value) {
  for (const Setting& row : kSettings) {
    if (name != row.name) continue;
    return std::visit(
        [&](auto field) -> std::string {
          if (parse(value, settings.*field)) return "";
          return "setting " + name + " \"" + value + "\" is not " + kind(field);
        },
        row.field);
  }
  return "unknown setting \"" + name + "\"";
}

Settings switches_off(uint32_t mask) {
  Settings s;
  uint32_t i = 0;
  for (const Setting& row : kSettings)
    if (const auto* field = std::get_if<bool Settings::*>(&row.field)) {
      // Bit i stands for the i-th bool row of kSettings, other types not counted: mask 5 clears
      // the first and third. Reordering those rows changes what a mask means.
      if (mask >> i & 1) s.**field = false;
      ++i;
    }
  return s;
}

std::string setting_text(const Settings& settings, const Setting& setting) {
  return std::visit([&](auto field) { return text(settings.*field); }, setting.field);
}

std::string settings_help() {
  const Settings defaults;
  std::string out;
  size_t width = 0;
  for (const Setting& row : kSettings) width = std::max(width, std::strlen(row.name) + 1 + setting_text(defaults, row).size());
  for (const Setting& row : kSettings) {
    std::string head = std::string(row.name) + "=" + setting_text(defaults, row);
    // Pads only, since width is the longest head.
    head.resize(width + 2, ' ');
    out += "  " + head + row.meaning + "\n";
  }
  return out;
}

}  // namespace exact
