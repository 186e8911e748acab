// The three kinds of edge source behind one value; see source.h.
#include "stream/source.h"

#include <algorithm>
#include <atomic>

namespace stream {

namespace {
// Ends come in pairs, so this must stay even, or an edge would be split between two ranges.
constexpr size_t kMemoryRange = size_t(1) << 20;  // ends of a range of an edge list in memory
}  // namespace

Edge_source::Edge_source() = default;
Edge_source::~Edge_source() = default;
// A move leaves the Text_file's `self` pointing at the old object; text_pass sets it anew before
// every pass.
Edge_source::Edge_source(Edge_source&&) noexcept = default;
Edge_source& Edge_source::operator=(Edge_source&&) noexcept = default;

bool Edge_source::pass(const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error) {
  // Cleared first, since a text pass that falls back to serial reading sets it, and a stale true
  // would ask for another run.
  again = false;
  if (text) return text_pass(*this, sink, threads, control, error);
  if (binary) return binary_pass(*this, sink, threads, control, error);
  const size_t count = ranges();
  std::atomic<size_t> next{0};
  // An empty list still gets one worker, which finds no range to take.
  const unsigned workers = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(count, 1))));
  run_parallel(workers, workers, [&](size_t worker) {
    // The shared counter gives each range to one worker, which hands it over as a single batch.
    for (size_t i; !control.stopped() && (i = next.fetch_add(1)) < count;) {
      const size_t begin = i * kMemoryRange, end = std::min(memory.size(), begin + kMemoryRange);
      sink.take(sink.context, unsigned(worker), i, memory.data() + begin, end - begin);
      if (control.progress) control.progress->bytes.fetch_add(4 * (end - begin), std::memory_order_relaxed);
    }
  });
  // Asked again after the workers end, so a deadline reached just after the last range also fails
  // the pass.
  if (control.stopped()) {
    error = "interrupted";
    return false;
  }
  return true;
}

size_t Edge_source::ranges() const {
  if (text) return text_ranges(*this);
  if (binary) return binary_ranges(*this);
  // Rounds up: 2,500,000 ends make 3 ranges, the last of 402,848; an empty list makes none.
  return (memory.size() + kMemoryRange - 1) / kMemoryRange;
}

uint64_t Edge_source::bytes() const {
  if (text) return text_bytes(*this);
  if (binary) return binary_bytes(*this);
  return 4 * uint64_t(memory.size());
}

// Nothing is checked here: `ends` must already be whole pairs within 1..n without loops. With
// `text` and `binary` left null, pass() reads `memory`.
std::unique_ptr<Edge_source> memory_source(Vertex n, std::vector<Weight> weights, std::vector<Vertex> ends) {
  auto s = std::make_unique<Edge_source>();
  s->n = n;
  s->weights = std::move(weights);
  s->memory = std::move(ends);
  return s;
}

Open_result open_source(const std::string& path) {
  return is_binary_graph_file(path) ? open_binary_source(path) : open_text_source(path);
}

}  // namespace stream
