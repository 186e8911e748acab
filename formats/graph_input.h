// What the format readers collect from an input file, before numbering,
// deduplication and weights are settled; internal to the formats library.
//
// Inside the library a fault of a file is thrown as a Read_failure from
// the line where it is found, and caught in read_settled(), the one way in:
// no exception leaves the library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/id_map.h"
#include "io/line_reader.h"
#include "io/numbers.h"

namespace mwc_formats {

struct Read_failure {
  Input_error error;
};

[[noreturn]] inline void fail(const std::string& file, uint64_t line, const std::string& message) {
  throw Read_failure{Input_error{file, line, message}};
}

// A Line_reader whose faults end the reading, read token by token: a line
// longer than the reader's window comes in pieces, and tokens run on across
// them, so that no reader holds more of a line than one window.
class Input_lines {
 public:
  explicit Input_lines(const std::string& path, Read_interrupt interrupt = Read_interrupt(),
                       const std::string& head = std::string()) {
    if (!reader_.open(path, interrupt, head)) throw Read_failure{reader_.error()};
  }
  // Moves to the next line; false at the end of the file.
  bool next_line() {
    if (reader_.next(p_, end_)) return true;
    if (reader_.failed()) throw Read_failure{reader_.error()};
    p_ = end_ = nullptr;
    return false;
  }
  // Next token of the current line. Its bytes stay valid until the next
  // call on this object: parse a token (or copy it) before asking for the
  // next one.
  bool token(const char*& b, const char*& e) {
    const char* p = p_;
    while (p != end_ && is_blank(*p)) ++p;
    if (p == end_) {
      p_ = p;
      if (!reader_.more()) return false;
      return token_in_next_piece(b, e);
    }
    b = p;
    while (p != end_ && !is_blank(*p)) ++p;
    e = p_ = p;
    if (p == end_ && reader_.more() && reader_.cut()) token_too_long();
    return true;
  }
  // Whether the current line holds no more tokens (the rest of a long line
  // is read to tell).
  bool at_end() {
    while (p_ != end_ && is_blank(*p_)) ++p_;
    if (p_ != end_) return false;
    return !reader_.more() || !next_piece_with_token();
  }
  uint64_t line() const { return reader_.line(); }
  const std::string& name() const { return reader_.name(); }
  [[noreturn]] void fail(const std::string& message) const { mwc_formats::fail(name(), line(), message); }

 private:
  // The line goes on in the reader's next pieces: true when one of them
  // holds a token, with p_ at it.
  __attribute__((noinline)) bool next_piece_with_token() {
    for (;;) {
      if (!reader_.next_piece(p_, end_)) {
        if (reader_.failed()) throw Read_failure{reader_.error()};
        return false;
      }
      while (p_ != end_ && is_blank(*p_)) ++p_;
      if (p_ != end_) return true;
      if (!reader_.more()) return false;
    }
  }
  __attribute__((noinline)) bool token_in_next_piece(const char*& b, const char*& e) {
    return next_piece_with_token() && token(b, e);
  }
  [[noreturn]] __attribute__((noinline)) void token_too_long() const {
    fail("a token of more than " + std::to_string(Line_reader::kWindowBytes) + " bytes");
  }

  Line_reader reader_;
  const char* p_ = nullptr;  // the unread part of the current piece
  const char* end_ = nullptr;
};

// Token text for messages.
inline std::string quote(const char* b, const char* e) { return ::quote(std::string_view(b, size_t(e - b))); }

// A token read as an unsigned number, kept past the next token: the value,
// and, when a message may need it (not a number, or too large for a
// weight), as much of the text as a message shows (quote() shows 40
// bytes, and "..." after them when there are more).
struct Number {
  Uint_parse status = Uint_parse::not_number;
  uint64_t value = 0;
  uint8_t kept = 0;  // bytes of text
  char text[41];

  Number() = default;
  Number(const char* b, const char* e) { read(b, e); }
  void read(const char* b, const char* e) {
    kept = 0;
    status = parse_uint64(std::string_view(b, size_t(e - b)), value);
    if (status != Uint_parse::ok || value > uint64_t(kMaxWeightSum)) {
      kept = uint8_t(std::min<size_t>(size_t(e - b), sizeof text));
      std::memcpy(text, b, kept);
    }
  }
  std::string quoted() const {
    return status == Uint_parse::ok && kept == 0 ? std::to_string(value) : ::quote(std::string_view(text, kept));
  }
};

// Values by input vertex id, in memory that follows the number of values
// set, not the largest id: a flat array for ids up to a few times that
// number, a hash map for the ids beyond.
class Vertex_values {
 public:
  // False when id has a value already.
  bool set(uint64_t id, int64_t value) {
    if (id >= flat_.size() && id < 4 * count_ + 4096)
      flat_.resize(size_t(std::max<uint64_t>(id + 1, 2 * flat_.size())), -1);
    if (id < flat_.size()) {
      if (flat_[id] >= 0 || in_map(id)) return false;
      flat_[id] = value;
    } else {
      const size_t before = map_.size();
      if (map_.insert(id) < before) return false;
      mapped_.push_back(value);
    }
    ++count_;
    return true;
  }
  bool get(uint64_t id, int64_t& value) const {
    if (id < flat_.size() && flat_[id] >= 0) {
      value = flat_[id];
      return true;
    }
    uint32_t k;
    if (map_.size() == 0 || !map_.find(id, k)) return false;
    value = mapped_[k];
    return true;
  }
  uint64_t count() const { return count_; }

 private:
  bool in_map(uint64_t id) const {
    uint32_t k;
    return map_.size() > 0 && map_.find(id, k);
  }
  std::vector<int64_t> flat_;  // -1: no value
  Id_map map_;
  std::vector<int64_t> mapped_;  // by the map's dense number
  uint64_t count_ = 0;
};

// Vertices are held under an internal number of at most 31 bits:
//  - ids kept: the input id itself (the output number is id + shift);
//  - renumbered: the dense number from `map` (the output number is that + 1).
struct Graph_input {
  bool renumber = false;

  // Each edge as (a << 32) | b in internal numbers. When `arcs` is false
  // every entry stands for an undirected edge and a < b; when it is true the
  // format lists every edge at both ends and entries are directed.
  bool arcs = false;
  std::vector<uint64_t> keys;
  uint64_t loops = 0;

  // Formats with a vertex count in their header: ids are 1..declared_n.
  bool declared = false;
  uint64_t declared_n = 0;

  // Edge lists with ids kept.
  uint64_t max_id = 0;
  bool saw_zero = false;
  bool saw_any = false;
  // Keep the ids of loops (a weights file needs every id that occurs; the
  // other ids are the ends of the edges kept).
  bool track_loops = false;
  std::vector<uint32_t> loop_ids;

  Id_map map;  // renumbering only

  // The file's own vertex weights, by input id.
  bool has_own = false;
  Vertex_values own;
  std::string no_own_reason;  // why has_own is false, for messages

  // Vertex id read from a file without a declared count (edge lists).
  uint32_t free_vertex(uint64_t id, const Input_lines& in) {
    if (renumber) return renumbered(id, in.name(), in.line());
    if (id > kMaxVertexCount)
      in.fail("vertex id " + std::to_string(id) + " is larger than " + std::to_string(kMaxVertexCount) +
              " (--renumber numbers ids densely)");
    if (id > max_id) max_id = id;
    if (id == 0) saw_zero = true;
    saw_any = true;
    return static_cast<uint32_t>(id);
  }

  // Vertex id read from a file whose header declares ids 1..declared_n.
  uint32_t declared_vertex(uint64_t id, const Input_lines& in) {
    if (id == 0 || id > declared_n)
      in.fail("vertex id " + std::to_string(id) + " is outside 1.." + std::to_string(declared_n));
    if (renumber) return renumbered(id, in.name(), in.line());
    return static_cast<uint32_t>(id);
  }

  void edge(uint32_t a, uint32_t b) {
    if (a == b) {
      ++loops;
      if (track_loops) loop_ids.push_back(a);
    } else if (arcs || a < b) {
      keys.push_back(uint64_t(a) << 32 | b);
    } else {
      keys.push_back(uint64_t(b) << 32 | a);
    }
  }

  // Dense number of id under renumbering; `line` is where id was read.
  uint32_t renumbered(uint64_t id, const std::string& file, uint64_t line) {
    uint32_t k = map.insert(id);
    if (map.size() > kMaxVertexCount)
      fail(file, line, "more than " + std::to_string(kMaxVertexCount) + " distinct vertex ids");
    return k;
  }
};

// Token parsing shared by the readers (one file a format, each a row of
// format_table.cpp) and the weights file (tokens.cpp).
[[noreturn]] void bad_id(const Input_lines& in, const Number& x);
inline uint64_t parse_id(const Input_lines& in, const Number& x) {
  if (x.status != Uint_parse::ok) bad_id(in, x);
  return x.value;
}
// A weight: a non-negative integer of at most 2^61.
int64_t parse_weight(const Input_lines& in, const Number& x);
// Adds w to a running sum, failing on the current line past 2^61.
void add_weight(const Input_lines& in, int64_t& sum, int64_t w);
// A count of a header ("a vertex count", for the message), any 64-bit value.
uint64_t count_token(const Input_lines& in, const Number& x, const char* what);
// Fails when a header's vertex count is beyond what the store holds.
void check_vertex_count(const Input_lines& in, uint64_t n);
// Room for the edges a header announces, without trusting its number: at
// most a constant, the rest grows with the lines read.
void reserve_hint(Graph_input& g, uint64_t m);
// Whether [b, e) is `word` (lower case) in any case.
bool equal_nocase(const char* b, const char* e, const char* word);

// The next token of the line as a number; false (x untouched) when the
// line has no more.
inline bool next_number(Input_lines& in, Number& x) {
  const char *b, *e;
  if (!in.token(b, e)) return false;
  x.read(b, e);
  return true;
}

}  // namespace mwc_formats
