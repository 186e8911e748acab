// A graph file of a common format read and settled as mwc-convert writes
// it: vertices numbered 1..n, each edge once with U < V in ascending order,
// the weights chosen, and the counts of what was dropped. read_graph()
// builds a Graph from it; mwc-convert writes it out in the solver's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "io/line_reader.h"

struct Settle_options {
  Format format = Format::guess;  // any but solver
  Weight_option weights;
  // Numbers the vertices 1, 2, ... in order of first appearance (see
  // tools/convert/README.md, "Vertex numbering") instead of keeping ids.
  bool renumber = false;
  // asked now and then while the files are read: stop there, with an error
  Stop_poll stop;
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
  std::vector<int64_t> weight;  // own and file: n + 1 entries, by vertex number
  int64_t weight_of(uint64_t v) const {
    switch (weights) {
      case Weight_source::own:
      case Weight_source::file:
        return weight[v];
      case Weight_source::unit:
        return 1;
      default:
        return int64_t(v % 200 + 1);
    }
  }

  uint64_t loops = 0;      // edges from a vertex to itself, dropped
  uint64_t repeated = 0;   // edges given again, dropped
  uint64_t one_sided = 0;  // edges listed at one end only (METIS, general mtx), kept

  // With renumbering: input_id[v - 1] is the id that vertex v has in the file.
  bool renumbered = false;
  std::vector<uint64_t> input_id;
};

// Reads `path` ("-": standard input) and settles it. False with `error` set
// on any fault of the file, of the weights file or of memory (see
// read_graph() for the forms of the message); `out` is then unspecified.
bool read_settled(const std::string& path, const Settle_options& options, Settled_graph& out,
                  Input_error& error);
