#include "io/numbers.h"

bool parse_int64(std::string_view s, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  uint64_t value = 0;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; i < s.size(); ++i) {
    const unsigned d = unsigned(s[i]) - '0';
    if (d > 9) return false;
    if (value > (limit - d) / 10) return false;
    value = value * 10 + d;
  }
  out = negative ? int64_t(0 - value) : int64_t(value);
  return true;
}

bool parse_leading_int(const char* text, int64_t lo, int64_t hi, int64_t& out, size_t* used) {
  const char* s = text;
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
  if (used) *used = size_t(s - text);
  return true;
}

std::string escaped(std::string_view s, size_t max) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  size_t i = 0;
  for (; i < s.size() && i < max; ++i) {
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
  if (i < s.size()) out += "...";
  return out;
}

std::string quote(std::string_view s) { return "\"" + escaped(s) + "\""; }
