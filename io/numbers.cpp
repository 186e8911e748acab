/*
 * Turns text into 64-bit integers and untrusted bytes into printable one-line text. The two
 * parsers share no state and check for overflow before each step, so no intermediate value wraps;
 * they write their outputs only on success. On the output side, quoting and name escaping both go
 * through one escaping loop, which asks a UTF-8 check which bytes above ASCII may pass unchanged.
 */
#include "io/numbers.h"

bool parse_int64(std::string_view s, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  uint64_t value = 0;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; i < s.size(); ++i) {
    // A character below '0' wraps to a huge unsigned value, so the single test d > 9 rejects both
    // sides.
    const unsigned d = unsigned(s[i]) - '0';
    if (d > 9) return false;
    // With limit 9223372036854775807 and value 922337203685477580, a next digit 7 passes and 8
    // fails.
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
  // The count includes leading white space and the sign; text after the digits is accepted, so the
  // caller must check it.
  if (used) *used = size_t(s - text);
  return true;
}

namespace {

// Length of the well-formed UTF-8 sequence of a printable character at
// s[i] (2 to 4 bytes), or 0: a stray or cut byte, an overlong form, a
// surrogate, a code point above U+10FFFF or a C1 control (U+0080..U+009F).
size_t utf8_printable(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  uint32_t cp;
  // c0 and c1 could only begin overlong forms, and 80 to bf are continuation bytes.
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2;
    cp = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3;
    cp = c & 0x0f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3f);
  }
  const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp <= 0x9f) return 0;
  return len;
}

}  // namespace

// max counts input bytes, so the result can be longer: one control byte becomes four characters.
std::string escaped(std::string_view s, size_t max) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  size_t i = 0;
  while (i < s.size() && i < max) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else if (const size_t len = c >= 0x80 ? utf8_printable(s, i) : 0) {
      // Stopping here leaves i short of the end, so "..." still follows.
      if (len > max - i) break;  // a character is not cut in two
      out.append(s.data() + i, len);
      i += len;
      continue;
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    ++i;
  }
  if (i < s.size()) out += "...";
  return out;
}

std::string escaped_name(std::string_view name) { return escaped(name, name.size()); }

std::string quote(std::string_view s) { return "\"" + escaped(s) + "\""; }
