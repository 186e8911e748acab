// Fuzz target: the solution verifier. The first bytes of the input give a
// claimed clique and weight, the rest is the graph file:
//   K            one byte, K % 8 vertices follow
//   vertex       one byte: 255 = an 8-byte big-endian number follows,
//                otherwise the byte % 12
//   weight       one byte: 255 = an 8-byte number follows, 254 = the true
//                weight of the vertices (when the file loads), otherwise the byte
// On a file the reader accepts, the verdict must be the one the loaded store
// gives; on any other file the verifier must just return.
#include <algorithm>
#include <iostream>
#include <vector>

#include "driver/run.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tools/fuzz/fuzz_util.h"
#include "verify/verify.h"

using fuzz::check;

namespace {

// The verdict the store gives: all vertices in 1..n, their weights add up to
// the claim without wrapping, every two listed vertices distinct and joined.
bool expected_verdict(const Graph& g, const std::vector<int64_t>& clique, Weight claimed) {
  Weight sum = 0;
  for (int64_t v : clique) {
    if (v < 1 || v > int64_t(g.n)) return false;
    if (__builtin_add_overflow(sum, g.vertex_weight[size_t(v)], &sum)) return false;
  }
  if (sum != claimed) return false;
  for (size_t i = 0; i < clique.size(); ++i)
    for (size_t j = i + 1; j < clique.size(); ++j) {
      const Vertex u = Vertex(clique[i]), v = Vertex(clique[j]);
      if (u == v || std::find(g.list(u), g.list(u) + g.adj_len[u], v) == g.list(u) + g.adj_len[u]) return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Byte_source in{data, size};
  std::vector<int64_t> clique(in.byte() % 8);
  for (int64_t& v : clique) {
    const uint8_t b = in.byte();
    v = b == 255 ? in.raw64() : b % 12;
  }
  const uint8_t wb = in.byte();
  const int64_t raw_weight = wb == 255 ? in.raw64() : wb;

  const std::string& path = fuzz::write_scratch(in.data, in.size);
  Graph graph;
  const bool loaded = load_graph(path, graph).status == Load_status::ok;
  Weight claimed = raw_weight;
  if (wb == 254) {
    claimed = 0;
    for (int64_t v : clique)
      if (loaded && v >= 1 && v <= int64_t(graph.n))  // may wrap: the verifier must see that too
        __builtin_add_overflow(claimed, graph.vertex_weight[size_t(v)], &claimed);
  }
  const bool expected = loaded && expected_verdict(graph, clique, claimed);

  const bool verdict = verify_simple(path, clique, claimed).kind == Verdict::verified;
  if (loaded) check(verdict == expected, expected ? "verifier rejects a true clique" : "verifier passes a false clique");
  return 0;
}
