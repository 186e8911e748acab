// Token reader for graph files: a large buffer filled by fread and scanned by
// hand, so a file of hundreds of megabytes is read at disk speed. A token is
// a maximal run of characters that are not white space (blank, tab, CR, LF,
// VT, FF). Tokens are views into the buffer, valid until the next call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/read_interrupt.h"

class Gzip_stream;

struct Token {
  std::string_view text;
  uint64_t line = 0;       // 1-based line of the token's first character
  // Longer than the buffer: `text` is its first 64 bytes (fewer with a
  // smaller buffer) and "...", so that it is never a number nor a tag.
  bool truncated = false;
};

class Token_reader {
 public:
  explicit Token_reader(size_t buffer_bytes = size_t(1) << 20);
  ~Token_reader();
  Token_reader(const Token_reader&) = delete;
  Token_reader& operator=(const Token_reader&) = delete;

  // False when the file cannot be opened (errno tells why). "-" is standard
  // input. A file that begins with the gzip magic bytes (1f 8b) is read
  // decompressed (io/gzip_stream.h): as a stream, without a file size nor a
  // descriptor. A UTF-8 byte order mark at the start (of the text) is
  // skipped.
  bool open(const std::string& path);
  void close();
  // Writes every byte read from now on, and on finish_copy() the rest of the
  // file, to `copy` (not owned): a file that cannot be read twice (a pipe)
  // is kept for a second reading. copy_error() is the errno of the first
  // failed write, 0 while all went well.
  void copy_to(std::FILE* copy) { copy_ = copy; }
  // Asked before each read of the file; when it says stop, the file ends
  // there with the read error "interrupted".
  void interrupt_with(Read_interrupt interrupt) { interrupt_ = interrupt; }
  void finish_copy();
  int copy_error() const { return copy_error_; }
  // Why the file ended early: a read error or a fault of its gzip data (one
  // line), seen as the end of the file by the calls below; empty when all
  // that was read could be read. Kept after close(), cleared by open().
  const std::string& read_error() const { return read_error_; }
  uint64_t file_size() const { return size_; }  // 0 when unknown (gzip data too)
  uint64_t bytes_consumed() const { return consumed_ + pos_; }

  // Next token on the current line; false at the end of the line or file
  // (the line break itself is not consumed).
  bool next_in_line(Token& t) { return next_impl(t, true); }
  // Next token anywhere; false only at the end of the file.
  bool next(Token& t) { return next_impl(t, false); }
  // Next token, converted as parse_int64 does: 0 at the end of the file,
  // 1 with `value` set, 2 when the token is not such a number (`t` holds it).
  // The common short number is converted while it is scanned.
  int next_int(Token& t, int64_t& value);
  // Fast path for the usual group "T U V": a one-character tag and two
  // numbers of at most 18 digits, each followed by white space (or the end of
  // the file). Consumes the group and returns true, or consumes nothing and
  // returns false, so that the caller reads the group token by token.
  bool next_simple_group(char& tag, int64_t& a, int64_t& b, uint64_t& line);
  // Consumes everything up to and including the next line break.
  void skip_line();
  // True when only white space (or nothing) is left.
  bool at_end();
  uint64_t line() const { return line_; }
  // The open file's descriptor (-1 when none, and for gzip data), for
  // reading parts of a regular file elsewhere with pread.
  int fd() const;
  // Goes on reading at byte `offset` of a regular file, counting it as
  // line `line`; false when the file cannot seek.
  bool seek(uint64_t offset, uint64_t line);
  // The first bytes of the file (of a binary graph file's magic number,
  // when they begin like it), read by open() and not yet handed out, and
  // the stream the rest comes from (null for gzip data): for a reader of
  // another form of file that open() found on a stream read only once.
  const unsigned char* head() const { return head_; }
  size_t head_size() const { return head_len_ - head_pos_; }
  std::FILE* stream() const { return gzip_ ? nullptr : file_; }

 private:
  bool next_impl(Token& t, bool stop_at_newline);
  bool refill();  // keeps [pos_, end_), appends more; false when nothing came
  size_t read_some(char* to, size_t n);  // the file's next bytes (decompressed)
  void copy_out(const char* p, size_t n);

  std::FILE* file_ = nullptr;
  bool own_file_ = false;  // false for standard input
  Gzip_stream* gzip_ = nullptr;  // owned; set when the file is gzip data
  unsigned char head_[8];  // the first bytes, read to tell gzip data (or a binary graph file)
  size_t head_len_ = 0, head_pos_ = 0;
  std::string read_error_;
  std::FILE* copy_ = nullptr;
  int copy_error_ = 0;
  Read_interrupt interrupt_;
  bool bom_checked_ = false;
  char* buf_;
  size_t cap_;
  size_t pos_ = 0, end_ = 0;
  uint64_t consumed_ = 0;  // bytes dropped from the front of the buffer
  uint64_t line_ = 1;
  uint64_t size_ = 0;
  bool eof_ = false;
  std::string overlong_;
};
