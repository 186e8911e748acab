// Line-oriented reading of text files, for the formats whose lines carry
// meaning (edge lists, Matrix Market, METIS, DIMACS, weights files): a
// buffer of fixed size handed out one line at a time, a line longer than
// the buffer in pieces, and the split of a line into tokens.
//
// Memory does not follow the file: the buffer holds 4 MiB whatever the
// length of a line, so a line of any length (a METIS vertex with millions
// of neighbors) reads in pieces cut between tokens, and a file with no line
// break at all costs no more than a short one. A NUL byte anywhere is a
// fault of the file: text files hold none, and a binary file or a stream of
// zero bytes ends at its first buffer.
//
// A file that starts with the gzip magic bytes (1f 8b) is decompressed on
// the way, whatever its name (standard input too); several gzip members one
// after the other read as one file. A corrupt or cut gzip stream, and bytes
// after a member that do not begin another one, are a fault of the file. A
// UTF-8 byte order mark at the start (of the decompressed text) is skipped.
//
// Nothing here throws or prints: a fault comes back as an Input_error, and
// the caller decides what to do with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "io/numbers.h"
#include "io/read_interrupt.h"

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
  // Bytes of a line held at once: a longer line is handed out in pieces.
  static constexpr size_t kWindowBytes = size_t(1) << 22;

  // Nothing is allocated or read before open().
  Line_reader() = default;
  ~Line_reader() { close(); }
  Line_reader(const Line_reader&) = delete;
  Line_reader& operator=(const Line_reader&) = delete;

  // Opens path ("-": standard input, shown as "<stdin>" in messages). False
  // with error() set ("cannot open: REASON") when it cannot be opened.
  bool open(const std::string& path, Read_interrupt interrupt = Read_interrupt());
  // The same for a stream whose first bytes `head` (at most 8) have been
  // read from it already: they come first.
  bool open(const std::string& path, Read_interrupt interrupt, const std::string& head);
  void close();

  // Next line as [begin, end), without its "\n" and without a "\r" right
  // before it; a last line without "\n" still counts. A line longer than
  // the window comes as its first piece, and more() is then true; the rest
  // of the line comes from next_piece(), or is skipped by the next call of
  // next(). The bytes stay valid until the next call of either. False at
  // the end of the file, and on a fault of the file (a read error, bad
  // gzip data, a NUL byte): then failed() is true and error() tells what
  // went wrong.
  bool next(const char*& begin, const char*& end);
  // Whether the line goes on after the bytes handed out last.
  bool more() const { return more_; }
  // The next piece of the current line: false when the line has ended
  // (and on a fault). A piece ends after a blank or tab, so that no token
  // is split, unless the window holds no blank at all: then cut() is true
  // and the last token of the piece goes on in the next one.
  bool next_piece(const char*& begin, const char*& end);
  bool cut() const { return cut_; }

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
  size_t read_failed(int error);  // 0, the fault noted
  // The rest of the current line, or of its window, from pos_.
  bool take(const char*& begin, const char*& end);
  void fail(uint64_t line, std::string message);

  struct Source;  // the file and its decompression
  std::string name_;
  Read_interrupt interrupt_;
  Source* source_ = nullptr;
  std::unique_ptr<char[]> buf_;  // kWindowBytes
  size_t pos_ = 0;      // start of the unread part
  size_t len_ = 0;      // bytes held
  size_t scanned_ = 0;  // bytes after pos_ known to hold no '\n'
  size_t nul_ = SIZE_MAX;  // offset in buf_ of the first NUL byte held, if any
  bool eof_ = false;
  bool bom_checked_ = false;
  bool failed_ = false;
  bool more_ = false;
  bool cut_ = false;
  uint64_t line_ = 0;
  Input_error error_;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
