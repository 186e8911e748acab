// A graph file read in passes: the vertex weights once, then the edges as
// often as asked, in ranges that threads read side by side, without ever
// holding the edges. What the bounded-memory exact run stands on (see
// passes.h). Three kinds: the solver's text format (plain files in byte
// ranges, gzip files and irregular lines serially), the binary graph file
// (vertex ranges), and an edge list held in memory (for the last passes,
// once what is left fits).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"

namespace stream {

// Live figures of the passes, for a status line; written by the passes,
// read by anyone.
struct Pass_progress {
  std::atomic<uint32_t> pass{0};      // passes begun over the file
  std::atomic<uint64_t> bytes{0};     // of this pass, read so far
  std::atomic<uint64_t> total{0};     // of the file, 0 when unknown (gzip)
  std::atomic<uint64_t> left{0};      // vertices not yet peeled
  std::atomic<int64_t> best{0};       // weight of the best clique so far
  std::atomic<bool> in_memory{false}; // the passes run on the edges left, in memory
  std::atomic<bool> finished{false};  // the passes are over
};

// Where a pass hands its edges: batches of ends (u1, v1, u2, v2, ...;
// vertices 1..n, no loops), each batch of one range, the batches of a
// range in file order from one thread. Ranges are numbered in file order,
// 0 .. ranges() - 1; `worker` (below the pass's thread count) names the
// thread, for scratch of its own.
struct Edge_sink {
  void (*take)(void* context, unsigned worker, size_t range, const Vertex* ends, size_t count) = nullptr;
  void* context = nullptr;
};

// Asked between ranges: stop the pass (it then fails with "interrupted"),
// when *stop is true or the deadline has come.
struct Pass_control {
  const std::atomic<bool>* stop = nullptr;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  Pass_progress* progress = nullptr;
  bool stopped() const {
    return (stop && stop->load(std::memory_order_relaxed)) ||
           (deadline != std::chrono::steady_clock::time_point::max() && std::chrono::steady_clock::now() >= deadline);
  }
};

struct Text_file;    // text_source.cpp
struct Binary_file;  // binary_source.cpp
struct Text_file_delete {
  void operator()(Text_file* p) const;
};
struct Binary_file_delete {
  void operator()(Binary_file* p) const;
};

// One of the three kinds; a value the caller owns (no virtual calls: the
// library keeps no tables of its own).
class Edge_source {
 public:
  Edge_source();
  ~Edge_source();
  Edge_source(Edge_source&&) noexcept;
  Edge_source& operator=(Edge_source&&) noexcept;

  Vertex n = 0;
  std::vector<Weight> weights;  // n + 1, slot 0 unused
  std::string name;             // the path as messages show it
  // One pass over every edge (each once, in the file's order within a
  // range); false with `error` set when the file cannot be read as it was
  // read before, is damaged, or the pass was stopped ("interrupted"). With
  // `again` set after a false return, the pass handed some edges over and
  // must be run again from the start (error is then empty).
  bool pass(const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error);
  bool again = false;
  // Ranges of a pass (fixed once the first pass is done).
  size_t ranges() const;
  // Bytes a pass reads, 0 when unknown.
  uint64_t bytes() const;
  // After the first pass: a warning about the file (the edge count its
  // header gives differs from what it holds), or "".
  std::string warning;
  uint64_t loops_dropped = 0;
  uint64_t last_line = 0;  // of a text file, after the first pass (for messages)

  std::unique_ptr<Text_file, Text_file_delete> text;
  std::unique_ptr<Binary_file, Binary_file_delete> binary;
  std::vector<Vertex> memory;  // ends of an edge list in memory
};

struct Open_result {
  std::unique_ptr<Edge_source> source;
  bool cannot_open = false;  // the file cannot be opened; error holds why
  std::string error;         // one line; empty when source is set
  int looks_like = 0;        // a foreign format the text seems to be in (Foreign_format), for a hint
};

// Opens a graph file for passes: the binary graph file (by its magic
// bytes) or the solver's text format, gzip or not; reads its header and
// weights. The path must be a file that can be read more than once.
Open_result open_source(const std::string& path);

// The edges in memory as a source: ends in file order, n and the weights
// as given.
std::unique_ptr<Edge_source> memory_source(Vertex n, std::vector<Weight> weights, std::vector<Vertex> ends);

// Of the kinds, in their files.
Open_result open_text_source(const std::string& path);
Open_result open_binary_source(const std::string& path);
bool text_pass(Edge_source& s, const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error);
bool binary_pass(Edge_source& s, const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error);
size_t text_ranges(const Edge_source& s);
size_t binary_ranges(const Edge_source& s);
uint64_t text_bytes(const Edge_source& s);
uint64_t binary_bytes(const Edge_source& s);

// True when the file starts with the binary graph file's magic bytes.
bool is_binary_graph_file(const std::string& path);

}  // namespace stream
