// What the format readers collect from an input file, before numbering,
// deduplication and weights are settled; internal to the formats library.
//
// Inside the library a fault of a file is thrown as a Read_failure from
// the line where it is found, and caught in read_settled(), the one way in:
// no exception leaves the library.
#pragma once

#include <cstdint>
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

// A Line_reader whose faults end the reading.
class Input_lines {
 public:
  explicit Input_lines(const std::string& path, Stop_poll stop = Stop_poll()) {
    if (!reader_.open(path)) throw Read_failure{reader_.error()};
    reader_.poll_with(stop);
  }
  bool next(const char*& begin, const char*& end) {
    if (reader_.next(begin, end)) return true;
    if (reader_.failed()) throw Read_failure{reader_.error()};
    return false;
  }
  uint64_t line() const { return reader_.line(); }
  const std::string& name() const { return reader_.name(); }
  [[noreturn]] void fail(const std::string& message) const { mwc_formats::fail(name(), line(), message); }

 private:
  Line_reader reader_;
};

// Token text for messages.
inline std::string quote(const char* b, const char* e) { return ::quote(std::string_view(b, size_t(e - b))); }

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
  bool track_seen = false;       // fill `seen` (needed for a weights file)
  std::vector<uint64_t> seen;    // bit per input id that occurs

  Id_map map;  // renumbering only

  // The file's own vertex weights, by input id; -1 where a vertex has none.
  bool has_own = false;
  std::vector<int64_t> own;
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
    if (track_seen) {
      size_t word = size_t(id >> 6);
      if (word >= seen.size()) seen.resize(word * 2 + 1, 0);
      seen[word] |= uint64_t(1) << (id & 63);
    }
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

// Readers, one per format: they fill g from the whole file.
void read_edgelist(Input_lines& in, Graph_input& g);
void read_mtx(Input_lines& in, Graph_input& g);
void read_metis(Input_lines& in, Graph_input& g);
void read_dimacs(Input_lines& in, Graph_input& g);

// Token parsing shared by the readers and the weights file.
uint64_t parse_id(const Input_lines& in, const char* b, const char* e);
// A weight: a non-negative integer of at most 2^61.
int64_t parse_weight(const Input_lines& in, const char* b, const char* e);
// Adds w to a running sum, failing on the current line past 2^61.
void add_weight(const Input_lines& in, int64_t& sum, int64_t w);

}  // namespace mwc_formats
