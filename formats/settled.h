// A graph file of a common format read and settled as mwc-convert writes
// it: vertices numbered 1..n, each edge once with U < V in ascending order,
// the weights chosen, and the counts of what was dropped. read_graph()
// builds a Graph from it; mwc-convert writes it out in the solver's format.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/formats.h"
#include "io/line_reader.h"

struct Settle_options {
  Format format = Format::guess;  // any but solver
  Weight_option weights;
  // Numbers the vertices 1, 2, ... in order of first appearance (see
  // tools/convert/README.md, "Vertex numbering") instead of keeping ids.
  bool renumber = false;
  // Asked between reads of the file (see Line_reader).
  Read_interrupt interrupt;
  // The first bytes of standard input, when they have been read from it
  // already (standard_input_head in formats.h).
  std::string head;
};

struct Settled_graph {
  uint64_t n = 0;  // vertices 1..n

  // Edge i joins edge_u(i) < edge_v(i); ascending by (U, V), no repeats.
  std::vector<uint64_t> edge_keys;  // (U - shift) << key_width | (V - shift)
  int key_width = 1;
  uint64_t shift = 0;
  size_t edge_count() const { return edge_keys.size(); }
  uint64_t edge_u(size_t i) const { return (edge_keys[i] >> key_width) + shift; }
  uint64_t edge_v(size_t i) const { return (edge_keys[i] & ((uint64_t(1) << key_width) - 1)) + shift; }

  // The weights as chosen: own, file, mod200 or unit (never automatic).
  Weight_source weights = Weight_source::mod200;
  // own and file: n + 1 entries, by vertex number; or, for a weights file
  // on an edge list whose ids leave gaps wider than the file, empty and
  // the weights in `listed` instead.
  std::vector<int64_t> weight;
  std::vector<std::pair<uint64_t, int64_t>> listed;  // (vertex, weight) ascending; others weigh 1
  int64_t weight_of(uint64_t v) const {
    switch (weights) {
      case Weight_source::own:
      case Weight_source::file:
        return weight.empty() ? listed_weight(v) : weight[v];
      case Weight_source::unit:
        return 1;
      default:
        return int64_t(v % 200 + 1);
    }
  }

  uint64_t loops = 0;      // edges from a vertex to itself, dropped
  uint64_t repeated = 0;   // edges given again, dropped
  uint64_t one_sided = 0;  // edges listed at one end only (METIS, general mtx), kept

  // With renumbering: the id that vertex v has in the file. The ids that
  // lines name come first, in order of first appearance (named[v - 1]);
  // the declared ids no line names (Matrix Market, METIS, DIMACS) follow in
  // ascending order, found from named_sorted rather than listed.
  bool renumbered = false;
  std::vector<uint64_t> named;
  std::vector<uint64_t> named_sorted;  // the named ids ascending (declared formats only)
  uint64_t input_id_of(uint64_t v) const {
    if (v <= named.size()) return named[v - 1];
    // the j-th id missing from named_sorted: below named_sorted[i] are
    // named_sorted[i] - 1 - i missing ids
    const uint64_t j = v - named.size();
    size_t lo = 0, hi = named_sorted.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (named_sorted[mid] - 1 - mid < j) lo = mid + 1;
      else hi = mid;
    }
    return j + lo;
  }

 private:
  int64_t listed_weight(uint64_t v) const {
    size_t lo = 0, hi = listed.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (listed[mid].first < v) lo = mid + 1;
      else hi = mid;
    }
    return lo < listed.size() && listed[lo].first == v ? listed[lo].second : 1;
  }
};

// Reads `path` ("-": standard input) and settles it. False with `error` set
// on any fault of the file, of the weights file or of memory (see
// read_graph() for the forms of the message); `out` is then unspecified.
bool read_settled(const std::string& path, const Settle_options& options, Settled_graph& out,
                  Input_error& error);
