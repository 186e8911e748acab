// Fuzz target: the binary graph file reader. Byte 0 of the input chooses
// what is fixed up in the rest before it is loaded, so that the fuzzer gets
// past the first checks: bit 0 writes the magic number over the first 8
// bytes, bit 1 writes the right checksum (of the bytes after 64) at byte 48.
// The reader must accept exactly the files that a plain reading of the
// layout (below, slow and simple) finds sound, give one error line naming
// the file otherwise, and load an accepted file into the store that its
// lists say; writing that store again gives the same file. Loaded without
// reverse positions (where ascending lists are proven symmetric by a sum
// of edge hashes, not by pairing their entries), it gives the same verdict,
// the same error line and the same store but for the reverse entries.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graph/binary_file.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/crc32.h"
#include "io/numbers.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

uint64_t u64(const std::string& s, size_t at) {
  uint64_t x;
  std::memcpy(&x, s.data() + at, 8);
  return x;
}
uint32_t u32(const std::string& s, size_t at) {
  uint32_t x;
  std::memcpy(&x, s.data() + at, 4);
  return x;
}

// The layout read the plain way: true when the file is sound, with its
// lists (0-based) and weights. Repeated edges whose weights the search
// could not sum are the store's own limit, told apart by the caller.
bool sound(const std::string& f, std::vector<std::vector<uint32_t>>& lists, std::vector<int64_t>& weights) {
  if (f.size() < 64 || std::memcmp(f.data(), kBinaryMagic, 8) != 0) return false;
  if (u32(f, 8) != 1 || u32(f, 12) != 64 || u32(f, 60) != 0) return false;
  const uint64_t n = u64(f, 16), m = u64(f, 24), flags = u64(f, 40);
  if (n >= (uint64_t(1) << 31) || n > kMaxVertexCount || (flags & ~uint64_t(1)) != 0) return false;
  if (m > (uint64_t(1) << 31) - 1 || f.size() != 64 + 8 * (n + 1) + 8 * m + 8 * n) return false;
  if (crc32_update(0, f.data() + 64, f.size() - 64) != u32(f, 48)) return false;
  std::vector<uint64_t> off(n + 1);
  for (uint64_t v = 0; v <= n; ++v) off[v] = u64(f, 64 + 8 * v);
  if (off[0] != 0 || off[n] != 2 * m) return false;
  for (uint64_t v = 0; v < n; ++v)
    if (off[v + 1] < off[v]) return false;
  lists.assign(n, {});
  std::map<std::pair<uint32_t, uint32_t>, int64_t> times;  // (u, v) listed at u, minus at v
  const size_t nb = 64 + 8 * (n + 1);
  for (uint64_t v = 0; v < n; ++v)
    for (uint64_t p = off[v]; p < off[v + 1]; ++p) {
      const uint32_t x = u32(f, nb + 4 * p);
      if (x >= n || x == v) return false;
      if ((flags & 1) && !lists[v].empty() && lists[v].back() >= x) return false;
      lists[v].push_back(x);
      if (v < x) ++times[{uint32_t(v), x}];
      else --times[{x, uint32_t(v)}];
    }
  for (const auto& t : times)
    if (t.second != 0) return false;
  weights.assign(n, 0);
  int64_t total = 0;
  const size_t wt = nb + 8 * m;
  for (uint64_t v = 0; v < n; ++v) {
    weights[v] = int64_t(u64(f, wt + 8 * v));
    if (weights[v] < 0 || weights[v] >= kMaxWeightSum) return false;
    total += weights[v];
    if (total > kMaxWeightSum) return false;
  }
  for (uint64_t v = 0; v < n; ++v) {
    int64_t sum = weights[v];
    for (uint32_t x : lists[v]) {
      sum += weights[x];
      if (sum > kMaxWeightSum) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) && file.size() >= 8) std::memcpy(&file[0], kBinaryMagic, 8);
  if ((data[0] & 2) && file.size() >= 64) {
    const uint32_t crc = crc32_update(0, file.data() + 64, file.size() - 64);
    std::memcpy(&file[48], &crc, 4);
  }
  if (file.size() < 8 || std::memcmp(file.data(), kBinaryMagic, 8) != 0) return 0;  // the text reader's (load)
  const std::string& path = fuzz::write_scratch(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  Graph g;
  const Load_report r = load_graph(path, g);
  {
    Load_options light;
    light.reverse_positions = false;
    Graph h;
    const Load_report s = load_graph(path, h, light);
    check(s.status == r.status && s.error == r.error, "the light load gives another verdict");
    check(h.twin.empty() && h.n == g.n && h.adj == g.adj && h.adj_begin == g.adj_begin && h.adj_len == g.adj_len &&
              h.vertex_weight == g.vertex_weight && h.vertex_neighbor_weight == g.vertex_neighbor_weight &&
              h.has_repeated == g.has_repeated,
          "the light load gives another store");
  }
  std::vector<std::vector<uint32_t>> lists;
  std::vector<int64_t> weights;
  const bool ok = sound(file, lists, weights);
  if (r.status != Load_status::ok) {
    check(r.status == Load_status::bad_file, "a binary file that cannot be opened");
    check(fuzz::one_line(r.error) && r.error.rfind(escaped_name(path) + ": ", 0) == 0,
          "error is not one line FILE: ...");
    // a sound file refused only for repeated edges the search cannot sum
    check(!ok || r.error.find(" times: ") != std::string::npos, "a sound binary file is refused");
    return 0;
  }
  check(ok, "a damaged binary file is accepted");
  const uint64_t n = lists.size();
  check(g.n == n && g.adj_begin.size() == n + 2 && g.remaining_vertex.size() == n, "store sizes");
  for (Vertex v = 1; v <= g.n; ++v) {
    check(g.vertex_weight[v] == weights[v - 1], "weight differs from the file");
    check(g.adj_len[v] == lists[v - 1].size(), "list length differs from the file");
    Weight nw = 0;
    bool repeats = false;
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      const uint32_t e = g.adj_begin[v] + k;
      check(g.adj[e] == lists[v - 1][k] + 1, "list entry differs from the file");
      nw += g.vertex_weight[g.adj[e]];
      const uint32_t t = g.twin[e];
      const Vertex u = g.adj[e];
      check(t >= g.adj_begin[u] && t < g.adj_begin[u] + g.adj_len[u] && g.adj[t] == v && g.twin[t] == e,
            "reverse entry is not the other end of the edge");
      for (uint32_t j = 0; j < k && !repeats; ++j) repeats = g.adj[g.adj_begin[v] + j] == u;
    }
    check(nw == g.vertex_neighbor_weight[v], "neighbor weight is not the sum over the list");
    check(bool(g.has_repeated[v]) == repeats, "repeat flag differs from the list");
  }
  // written again: the same file, but for a flag the writer finds itself
  Output_file out;
  std::string error;
  const std::string again = path + ".again";
  check(out.open(again, {}, error) && write_binary_graph(g, {u64(file, 32), u64(file, 52)}, out, error) &&
            out.commit(error),
        "the store cannot be written again");
  std::FILE* in = std::fopen(again.c_str(), "rb");
  check(in != nullptr, "the file written cannot be read");
  std::string back(file.size() + 1, '\0');
  back.resize(std::fread(&back[0], 1, back.size(), in));
  std::fclose(in);
  std::remove(again.c_str());
  check(back.size() == file.size() && back.compare(64, std::string::npos, file, 64, std::string::npos) == 0 &&
            back.compare(0, 40, file, 0, 40) == 0 && back.compare(52, 12, file, 52, 12) == 0 &&
            u64(back, 40) >= u64(file, 40),
        "the store written again is another file");
  return 0;
}
