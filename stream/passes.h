// The kernel of a graph file found in passes over it, in memory that does
// not grow with its edges (see passes.cpp): a first clique by greedy walks
// from the largest hubs (and, on large files, by a search among the hubs
// given by the caller), and the peel of every vertex that cannot lie in a
// heavier one, pass after pass, until the edges left fit in the memory
// given, and then in memory until nothing more goes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "stream/source.h"

namespace stream {

// A small induced subgraph of the graph, the densest part the passes
// collect: its vertices (file numbers, ascending), their weights, and its
// edges (indices into `vertices`, each edge once, lower index first, sorted).
struct Dense_part {
  std::vector<Vertex> vertices;
  std::vector<Weight> weights;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
};

// A search for a heavy clique in such a part, given by the caller (the
// passes search no cliques of their own): returns its weight and the
// clique (indices into the part's vertices), or at most `first` when it
// found none heavier.
struct Dense_search {
  Weight (*search)(void* context, const Dense_part& part, Weight first, std::vector<uint32_t>& clique) = nullptr;
  void* context = nullptr;
};

struct Pass_options {
  unsigned threads = 1;
  // Bytes the run may hold: the vertices' state (25 bytes a vertex) and,
  // once they fit beside it, the edges left (8 bytes an edge), peeled
  // further in memory; the search's graph is built from what is left (as
  // much again, once the state is freed).
  uint64_t memory_limit = uint64_t(1) << 33;
  // The greedy walks start from this many vertices of highest degree
  // (ties by vertex number), as the in-memory run's do.
  uint32_t greedy_starts = 16;
  // After the walks, on a file of at least dense_from_edges edges: one
  // pass collects the edges among the dense_vertices vertices of highest
  // degree (ties by number), and `dense` looks there for a heavier first
  // clique, checked against those edges, before the peel.
  uint32_t dense_vertices = 0;
  uint64_t dense_from_edges = 0;
  Dense_search dense;
  const std::atomic<bool>* stop = nullptr;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  Pass_progress* progress = nullptr;
};

struct Kernel_edges {
  bool ok = false;
  bool cannot_open = false;  // with ok false: the file cannot be opened (error says why)
  std::string error;         // one line, when not ok
  int looks_like = 0;        // with a bad text file: the format it seems to be in (Foreign_format)
  std::string warning;       // about the file, one line or empty
  // Stopped (flag or deadline) before the kernel was complete: the first
  // clique found so far (maybe none) and `bound` hold; the rest is empty.
  bool stopped = false;
  Weight bound = 0;

  Vertex n = 0;
  uint64_t edges = 0;  // of the file, repeats counted, loops not
  uint32_t passes = 0; // over the file
  // The first clique: vertices 1..n (the binary file's 0..n-1 shifted by one).
  Weight first_weight = 0;
  std::vector<Vertex> first_clique;
  std::chrono::steady_clock::time_point first_found;  // when the walks ended
  // What may hold a heavier clique: vertices ascending, their weights, and
  // the edges among them (ends, vertex numbers of the file, file order,
  // repeats kept); `entries` is twice the edges.
  std::vector<Vertex> kept;
  std::vector<Weight> kept_weight;
  std::vector<Vertex> ends;
  bool peeled = false;  // some vertex was peeled: `kept` is not the whole graph
};

Kernel_edges find_kernel(const std::string& path, const Pass_options& options);

// One more pass: true when `clique` (vertices 1..n) is a clique of the
// file weighing `weight`; otherwise false with `why` (one line) set.
bool clique_in_file(const std::string& path, const std::vector<Vertex>& clique, Weight weight, unsigned threads,
                    std::string& why);

// Bytes of per-vertex state the passes hold for n vertices.
uint64_t state_bytes(uint64_t n);

}  // namespace stream
