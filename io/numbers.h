// Numbers and text as every program reads and shows them: the limits on
// vertex counts and weight sums, the integer parsers, and the quoting of
// input text in messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Largest weight, and largest weight sum, that is accepted: sums of up to
// three such values still fit in a signed 64-bit integer.
constexpr int64_t kMaxWeightSum = int64_t(1) << 61;
// Largest vertex count: vertex numbers and list positions are 32 bits.
constexpr uint64_t kMaxVertexCount = 2147483646u;

// What parse_uint64 found in a token.
enum class Uint_parse {
  ok,          // decimal digits whose value fits in 64 bits
  not_number,  // empty, or a byte that is not a digit (a sign, a point, a letter)
  negative,    // '-' and one or more digits: a number, but below 0
  overflow,    // digits only, but above 2^64 - 1
};

// Decimal unsigned integer, the whole text: at least one digit and nothing
// else (no sign, no blank), at most 2^64 - 1. Inline: the converters call it
// for every number of a file.
inline Uint_parse parse_uint64(std::string_view s, uint64_t& out) {
  const char* p = s.data();
  const char* const end = p + s.size();
  if (p == end) return Uint_parse::not_number;
  if (*p == '-') {
    if (end - p < 2) return Uint_parse::not_number;
    for (const char* q = p + 1; q != end; ++q)
      if (static_cast<unsigned char>(*q - '0') > 9) return Uint_parse::not_number;
    return Uint_parse::negative;
  }
  uint64_t v = 0;
  bool overflow = false;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p - '0');
    if (d > 9) return Uint_parse::not_number;
    if (v > (UINT64_MAX - d) / 10) overflow = true;
    v = v * 10 + d;
  }
  if (overflow) return Uint_parse::overflow;
  out = v;
  return Uint_parse::ok;
}

// Decimal integer as stream extraction of a signed 64-bit integer reads it:
// an optional sign and at least one digit. The whole text must be the
// number, and it must fit in 64 bits.
bool parse_int64(std::string_view s, int64_t& out);
// Decimal integer as C's "%d" / "%ld" read it: leading white space, an
// optional sign, at least one digit; what follows the digits is ignored.
// False when there is no number or it lies outside [lo, hi]. `used`, when
// given, is set to the bytes read: text[*used] is the first byte after the
// digits.
bool parse_leading_int(const char* text, int64_t lo, int64_t hi, int64_t& out, size_t* used = nullptr);

// Input text as a message shows it: at most `max` bytes, line breaks and
// tabs as \n \r \t, printable ASCII and well-formed UTF-8 of printable
// characters as they are, every other byte (control bytes, bytes of 0x80
// and above that are not such UTF-8) as \xHH, and "..." when it was cut,
// so that a message stays one readable line whatever the input holds.
std::string escaped(std::string_view s, size_t max = 40);
// A file name (or any name or argument) as messages show it: escaped() in
// full, never cut.
std::string escaped_name(std::string_view name);
// escaped() between double quotes.
std::string quote(std::string_view s);
