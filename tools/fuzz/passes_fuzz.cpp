// Fuzz target: the kernel of a graph file found in passes (stream/). Byte 0
// chooses the threads (1 to 3) and the memory given (just above the
// vertices' state, or plenty); the rest is the file: the solver's text
// format, or the binary graph file when it starts with its magic bytes.
// A text file the whole reading (load_graph, strict) accepts gives the
// first clique of greedy_start and the vertices and list entries the
// in-memory peel keeps; one it refuses is refused with the same message
// (but for an edge repeated so often that its weight sums pass 2^61, which
// the passes leave to the store of their kernel).
// A binary file gives a kernel of vertices in 1..n, ascending, whose edges
// join kept vertices, or one line naming the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exact/from_store.h"
#include "exact/greedy_start.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "stream/passes.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned threads = 1 + data[0] % 3;
  const bool tight = (data[0] >> 2) & 1;
  const std::string& path = fuzz::write_scratch(data + 1, size - 1);
  const bool binary = stream::is_binary_graph_file(path);

  Graph g;
  Load_report loaded;
  if (!binary) {
    Load_options strict;
    strict.strict = true;
    loaded = load_graph(path, g, strict);
  }
  stream::Pass_options o;
  o.threads = threads;
  o.memory_limit = tight && loaded.status == Load_status::ok ? stream::state_bytes(g.n) + 4096 : uint64_t(1) << 30;
  const stream::Kernel_edges k = stream::find_kernel(path, o);
  check(!k.stopped, "stopped without a stop");
  if (!k.ok) {
    check(fuzz::one_line(k.error), "an error of more than one line");
    check(k.error.rfind(escaped_name(path), 0) == 0 || k.error.find("more than the memory given") != std::string::npos,
          "an error that does not name the file");
  } else {
    check(std::is_sorted(k.kept.begin(), k.kept.end()), "kept vertices not ascending");
    check(k.kept.empty() || (k.kept.front() >= 1 && k.kept.back() <= k.n), "a kept vertex outside 1..n");
    check(k.kept.size() == k.kept_weight.size(), "weights of the kept vertices");
    for (Vertex v : k.ends) check(std::binary_search(k.kept.begin(), k.kept.end(), v), "an edge to a vertex not kept");
  }
  if (binary) return 0;

  if (loaded.status != Load_status::ok) {
    if (loaded.error.find(" times: ") != std::string::npos) return 0;
    check(!k.ok, "a file the whole reading refuses is read in passes");
    check(k.error == loaded.error, "another message than the whole reading's");
    return 0;
  }
  check(k.ok, "a file the whole reading accepts is refused in passes");
  // the passes may add that the kernel did not fit in the memory given
  check(k.warning == loaded.warning || (tight && k.warning.rfind(loaded.warning, 0) == 0),
        "another warning than the whole reading's");
  std::vector<Vertex> clique;
  const Weight W = exact::greedy_start(g, 16, clique);
  check(k.first_weight == W && k.first_clique == clique, "another first clique than greedy_start's");
  const exact::Peel peel = exact::peel_store(g, W);
  std::vector<Vertex> kept;
  for (Vertex v = 1; v <= g.n; ++v)
    if (peel.kept[v]) kept.push_back(v);
  check(k.kept == kept, "other vertices kept than by the in-memory peel");
  check(k.ends.size() == peel.entries, "other list entries kept than by the in-memory peel");
  return 0;
}
