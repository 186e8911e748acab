// Buffered line reading, token splitting and number parsing for
// mwc-convert. Everything here works on raw bytes: no locale, no iostream.
// (Output goes through io/output_file.h, shared by all the programs.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct gzFile_s;

namespace mwc_convert {

// A fault in an input file. Printed as "FILE:LINE: message", or as
// "FILE: message" when line is 0 (a fault of the file as a whole).
struct Input_error {
  std::string file;
  uint64_t line;
  std::string message;
};

[[noreturn]] void fail(const std::string& file, uint64_t line, const std::string& message);

// Reads a file through a large buffer and hands it out one line at a time.
// A file that starts with the gzip magic bytes (1f 8b) is decompressed on the
// way, whatever its name (standard input too); a corrupt or cut gzip stream
// is a fault of the file.
// A line is given without its "\n" and without a "\r" right before it; a last
// line without "\n" still counts. A UTF-8 byte order mark at the start of the
// file is skipped. Line numbers start at 1.
class Line_reader {
 public:
  // path "-" is standard input. Throws Input_error if the file can't be opened.
  // Nothing is read before the first next().
  explicit Line_reader(const std::string& path);
  ~Line_reader();
  Line_reader(const Line_reader&) = delete;
  Line_reader& operator=(const Line_reader&) = delete;

  // Next line as [begin, end); false at end of file.
  bool next(const char*& begin, const char*& end);
  uint64_t line() const { return line_; }
  const std::string& name() const { return name_; }

  [[noreturn]] void fail(const std::string& message) const { mwc_convert::fail(name_, line_, message); }

 private:
  // Appends up to n bytes at `to`; 0 at the end of the file. Throws
  // Input_error for a read error or bad compressed data.
  size_t read(char* to, size_t n);

  std::string name_;
  gzFile_s* file_ = nullptr;  // zlib's reader, plain files passed through
  std::vector<char> buf_;
  size_t pos_ = 0;      // start of the unread part
  size_t len_ = 0;      // bytes held
  size_t scanned_ = 0;  // bytes after pos_ known to hold no '\n'
  bool eof_ = false;
  bool bom_checked_ = false;
  uint64_t line_ = 0;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits a line into tokens separated by runs of blanks and tabs.
class Tokens {
 public:
  Tokens(const char* begin, const char* end) : p_(begin), end_(end) {}
  bool next(const char*& tb, const char*& te) {
    while (p_ != end_ && is_blank(*p_)) ++p_;
    if (p_ == end_) return false;
    tb = p_;
    while (p_ != end_ && !is_blank(*p_)) ++p_;
    te = p_;
    return true;
  }
  bool at_end() {
    while (p_ != end_ && is_blank(*p_)) ++p_;
    return p_ == end_;
  }

 private:
  const char* p_;
  const char* end_;
};

enum class Parse { ok, not_number, negative, overflow };

// Parses a whole token as a decimal unsigned 64-bit integer. A token that is
// '-' followed by digits gives Parse::negative.
inline Parse parse_u64(const char* b, const char* e, uint64_t& out) {
  if (b == e) return Parse::not_number;
  if (*b == '-') {
    if (e - b < 2) return Parse::not_number;
    for (const char* q = b + 1; q != e; ++q)
      if (static_cast<unsigned char>(*q - '0') > 9) return Parse::not_number;
    return Parse::negative;
  }
  uint64_t v = 0;
  for (; b != e; ++b) {
    unsigned d = static_cast<unsigned char>(*b - '0');
    if (d > 9) return Parse::not_number;
    if (v > (UINT64_MAX - d) / 10) return Parse::overflow;
    v = v * 10 + d;
  }
  out = v;
  return Parse::ok;
}

// Token text for messages: at most 40 bytes, unprintable bytes as '?'.
std::string quote(const char* b, const char* e);

}  // namespace mwc_convert
