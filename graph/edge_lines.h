// The plain edge lines of the solver's format ("e U V", blanks between),
// scanned straight from a buffer of the file. The graph reader and the
// reader in passes both cut a file into byte ranges and read the ranges
// side by side with this scan; a line it does not take (a comment, a
// number of many digits, anything but a plain edge line) stops it there,
// and the caller reads on from that line with the full token reader.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#include "graph/graph.h"

namespace edge_lines {

constexpr uint64_t kLineMargin = 4096;  // a plain line is shorter than this

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Reads `bytes` bytes at `offset` of `fd` into `to`, false when they cannot
// all be read.
inline bool read_at(int fd, char* to, uint64_t bytes, uint64_t offset) {
  while (bytes > 0) {
    const ssize_t got = pread(fd, to, bytes, off_t(offset));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
    to += got;
    bytes -= uint64_t(got);
    offset += uint64_t(got);
  }
  return true;
}

// The lines of the file that begin in [begin, end), read into `b` (room for
// end - begin + kLineMargin + 1 bytes) with the byte before them and the
// margin after: the first piece begins at a line start, the others at the
// first line start at or after `begin`.
struct Piece_bytes {
  uint64_t from = 0;  // file offset of b[0]
  const char* p = nullptr;           // the first line start
  const char* e = nullptr;           // the end of the bytes read
  const char* last_start = nullptr;  // lines that begin before it are the piece's
  bool at_eof = false;               // e is the end of the file
};
enum class Piece_read { lines, no_line, failed };
inline Piece_read read_piece(int fd, uint64_t begin, uint64_t end, uint64_t size, bool first, char* b,
                             Piece_bytes& piece) {
  const uint64_t from = first ? begin : begin - 1;
  const uint64_t to = std::min(size, end + kLineMargin);
  if (!read_at(fd, b, to - from, from)) return Piece_read::failed;
  piece.from = from;
  piece.p = b;
  piece.e = b + (to - from);
  piece.last_start = b + (end - from);
  piece.at_eof = to == size;
  if (!first) {
    const void* nl = std::memchr(b, '\n', size_t(piece.e - b));
    if (!nl) return Piece_read::no_line;  // a line from the piece before fills this one
    piece.p = static_cast<const char*>(nl) + 1;
  }
  return Piece_read::lines;
}

// A number of 1 to 18 digits at p, followed by anything but a digit.
inline bool plain_number(const char*& p, const char* e, uint64_t& x) {
  const char* const digits = p;
  x = 0;
  while (p < e && unsigned(*p - '0') <= 9) x = x * 10 + unsigned(*p++ - '0');
  return p > digits && p - digits <= 18;
}

// Scans the lines that begin in [p, last_start) of a buffer that ends at
// `e` (`at_eof`: e is the end of the file), with vertices 1..n. Counts go to
// `counts` (groups, loops, newlines), each edge that is not a loop to
// `edge(u, v)`. Returns nullptr when every line was taken, else the start of
// the first line not taken.
template <class Counts, class Edge>
inline const char* scan(const char* p, const char* e, const char* last_start, bool at_eof, Vertex n, Counts& counts,
                        Edge&& edge) {
  while (p < last_start) {
    const char* const line = p;
    while (p < e && is_blank(*p)) ++p;
    if (p == e) return at_eof ? nullptr : line;
    if (*p == '\n') {
      ++counts.newlines;
      ++p;
      continue;
    }
    const char tag = *p++;
    uint64_t u, v;
    if (tag == 'v' || p == e || !is_blank(*p)) return line;
    while (p < e && is_blank(*p)) ++p;
    if (!plain_number(p, e, u) || p == e || !is_blank(*p)) return line;
    while (p < e && is_blank(*p)) ++p;
    if (!plain_number(p, e, v)) return line;
    while (p < e && is_blank(*p)) ++p;
    if (p < e ? *p != '\n' : !at_eof) return line;
    if (u < 1 || u > n || v < 1 || v > n) return line;
    ++counts.groups;
    if (u == v)
      ++counts.loops;
    else
      edge(Vertex(u), Vertex(v));
    if (p < e) {
      ++counts.newlines;
      ++p;
    }
  }
  return nullptr;
}

}  // namespace edge_lines
