// Decompression of gzip data read from a stdio stream, for the token
// reader: a graph file that begins with the gzip magic bytes (1f 8b) is read
// as the text it holds, whatever its name, so that a compressed file gives
// what its content gives. Several gzip members one after the other read as
// one text. A cut stream, corrupt data and bytes after the last member that
// are not a member are faults of the file, told by error(); so is any gzip
// data in a build without zlib.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class Gzip_stream {
 public:
  // `file` (not owned) is read from its current position; `head` holds the
  // bytes already taken from it, the magic bytes among them.
  Gzip_stream(std::FILE* file, const unsigned char* head, size_t head_bytes);
  ~Gzip_stream();
  Gzip_stream(const Gzip_stream&) = delete;
  Gzip_stream& operator=(const Gzip_stream&) = delete;

  // Up to n decompressed bytes at `to`, at least one unless the data has
  // ended or a fault stopped it (then error() says which).
  size_t read(char* to, size_t n);
  // Empty while all is well; otherwise one line, such as "corrupt gzip
  // data: invalid distance too far back".
  const std::string& error() const { return error_; }

 private:
  struct State;
  State* state_ = nullptr;
  std::string error_;
};
