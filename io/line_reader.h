// Line-oriented reading of text files, for the formats whose lines carry
// meaning (edge lists, Matrix Market, METIS, DIMACS, weights files): a large
// buffer handed out one line at a time, and the split of a line into tokens.
//
// A file that starts with the gzip magic bytes (1f 8b) is decompressed on
// the way, whatever its name (standard input too); several gzip members one
// after the other read as one file. A corrupt or cut gzip stream, and bytes
// after a member that do not begin another one, are a fault of the file. A UTF-8 byte order mark at the start (of the decompressed
// text) is skipped.
//
// Nothing here throws or prints: a fault comes back as an Input_error, and
// the caller decides what to do with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/numbers.h"
#include "io/stop_poll.h"

// A fault of an input file: shown as "FILE:LINE: message", or as
// "FILE: message" when line is 0 (a fault of the file as a whole), the
// name escaped as every message shows names.
struct Input_error {
  std::string file;
  uint64_t line = 0;
  std::string message;

  std::string text() const {
    const std::string name = escaped_name(file);
    return line ? name + ":" + std::to_string(line) + ": " + message : name + ": " + message;
  }
};

class Line_reader {
 public:
  // Nothing is allocated or read before open().
  Line_reader() = default;
  ~Line_reader() { close(); }
  Line_reader(const Line_reader&) = delete;
  Line_reader& operator=(const Line_reader&) = delete;

  // Opens path ("-": standard input, shown as "<stdin>" in messages). False
  // with error() set ("cannot open: REASON") when it cannot be opened.
  bool open(const std::string& path);
  void close();
  // Asked before each read of the file; when it says stop, the reading ends
  // there as a fault of the file ("read error: Interrupted system call").
  void poll_with(Stop_poll poll) { poll_ = poll; }

  // Next line as [begin, end), without its "\n" and without a "\r" right
  // before it; a last line without "\n" still counts. The bytes stay valid
  // until the next call. False at the end of the file, and on a fault of
  // the file (a read error, bad gzip data): then failed() is true and
  // error() tells what went wrong.
  bool next(const char*& begin, const char*& end);

  // Line number of the last line handed out (1-based; 0 before the first).
  uint64_t line() const { return line_; }
  // The path as given, or "<stdin>".
  const std::string& name() const { return name_; }
  bool failed() const { return failed_; }
  const Input_error& error() const { return error_; }

 private:
  // Appends up to n bytes at `to`; 0 at the end of the file or on a fault
  // (failed_ set).
  size_t read(char* to, size_t n);
  void fail(uint64_t line, std::string message);

  struct Source;  // the file and its decompression
  std::string name_;
  Source* source_ = nullptr;
  Stop_poll poll_;
  std::vector<char> buf_;
  size_t pos_ = 0;      // start of the unread part
  size_t len_ = 0;      // bytes held
  size_t scanned_ = 0;  // bytes after pos_ known to hold no '\n'
  bool eof_ = false;
  bool bom_checked_ = false;
  bool failed_ = false;
  uint64_t line_ = 0;
  Input_error error_;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits a line into tokens separated by runs of blanks and tabs.
class Line_tokens {
 public:
  Line_tokens(const char* begin, const char* end) : p_(begin), end_(end) {}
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
