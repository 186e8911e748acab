// Kernel of the input graph for the exact search: checks the input, deletes
// every vertex whose weight plus its neighbors' weight cannot beat the
// incumbent (repeatedly, as deletions lower the neighbors' sums), orders
// the rest by degeneracy (core first) and keeps for each vertex only its
// earlier neighbors, so that each clique is searched for once, in the
// subproblem of its last vertex, among at most degeneracy-many candidates.
// A kernel whose degrees are all equal (johnson16-2-4, a 91-regular graph)
// has no degeneracy order to speak of: every step is a tie. It is numbered
// by weight instead, the lightest first, and its subproblems keep that
// order (Kernel::by_weight): johnson16-2-4 from 467,891 nodes to 183,276.
// The scans over every list run on the threads given (the first sums, the
// degrees, the earlier lists); the peel's removals and the degeneracy order
// are one thread's, and every step gives the same kernel on any number.
#include "exact/kernel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <string>

#include "exact/in_parallel.h"
#include "io/mix.h"

namespace exact {

namespace {

// The entries of N(v) below v are exactly the vertices u < v with v in
// N(u); walking u upwards meets them in ascending order. "" or the first
// edge found at one end only.
std::string one_sided_edge(const Csr_graph& g) {
  std::vector<uint64_t> cursor(g.offsets.begin(), g.offsets.end() - 1);
  for (uint32_t u = 0; u < g.n; ++u)
    for (uint64_t e = g.offsets[u]; e < g.offsets[u + 1]; ++e) {
      const uint32_t v = g.neighbors[e];
      if (v < u) continue;
      if (cursor[v] >= g.offsets[v + 1] || g.neighbors[cursor[v]] != u)
        return "edge " + std::to_string(u) + "-" + std::to_string(v) + " is listed at one end only";
      ++cursor[v];
    }
  for (uint32_t v = 0; v < g.n; ++v)
    if (cursor[v] < g.offsets[v + 1] && g.neighbors[cursor[v]] < v)
      return "edge " + std::to_string(g.neighbors[cursor[v]]) + "-" + std::to_string(v) +
             " is listed at one end only";
  return "";
}

// The earlier lists written over g's own lists (`lists`, which is
// g.neighbors), so that the kernel is never held beside them: each live
// vertex's earlier neighbors, as positions, over the front of the array in
// vertex order (the writes never pass the reads), sorted; then copied in
// position order behind them (the kernel is at most half of the entries:
// each edge once) and moved to the front. The room past the kernel goes
// back to the system; k.begin is set, k.earlier takes the array.
bool earlier_in_place(const Csr_graph& g, const std::vector<uint8_t>& alive, const std::vector<uint32_t>& position,
                      Kernel& k, std::vector<uint32_t>& lists, unsigned threads) {
  const uint32_t n = g.n, live = k.n;
  const uint64_t total = k.begin[live];
  uint32_t* a = lists.data();
  // by chunks of vertices on the threads, each over its own part of the
  // array, the chunks' parts then moved together in order
  constexpr uint64_t kChunk = 4096;
  const uint64_t chunks = (uint64_t(n) + kChunk - 1) / kChunk;
  std::vector<uint64_t> at(n, 0);  // where each live vertex's list lies in vertex order
  std::vector<uint64_t> written(chunks, 0);
  in_parallel(threads, chunks, 1, [&](uint64_t begin, uint64_t end) {
    for (uint64_t c = begin; c < end; ++c) {
      const uint32_t first = uint32_t(c * kChunk), last = uint32_t(std::min<uint64_t>(n, (c + 1) * kChunk));
      uint64_t write = g.offsets[first];
      for (uint32_t v = first; v < last; ++v) {
        if (!alive[v]) continue;
        at[v] = write;
        const uint32_t p = position[v];
        for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
          const uint32_t u = a[e];
          if (alive[u] && position[u] < p) a[write++] = position[u];
        }
      }
      written[c] = write - g.offsets[first];
    }
  });
  uint64_t write = 0;
  for (uint64_t c = 0; c < chunks; ++c) {
    const uint32_t first = uint32_t(c * kChunk), last = uint32_t(std::min<uint64_t>(n, (c + 1) * kChunk));
    const uint64_t from = g.offsets[first];
    if (from != write) {
      std::memmove(a + write, a + from, sizeof(uint32_t) * written[c]);
      for (uint32_t v = first; v < last; ++v)
        if (alive[v]) at[v] -= from - write;
    }
    write += written[c];
  }
  assert(write == total && 2 * total <= lists.size());
  in_parallel(threads, live, 256, [&](uint64_t begin, uint64_t end) {
    for (uint64_t p = begin; p < end; ++p) {
      uint32_t* first = a + at[k.original[p]];
      std::sort(first, first + (k.begin[p + 1] - k.begin[p]));
    }
  });
  in_parallel(threads, live, 256, [&](uint64_t begin, uint64_t end) {
    for (uint64_t p = begin; p < end; ++p)
      std::memcpy(a + total + k.begin[p], a + at[k.original[p]], sizeof(uint32_t) * (k.begin[p + 1] - k.begin[p]));
  });
  std::memmove(a, a + total, sizeof(uint32_t) * total);
  lists.resize(total);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const uintptr_t from = (reinterpret_cast<uintptr_t>(a + total) + uintptr_t(page) - 1) / uintptr_t(page) * uintptr_t(page);
    const uintptr_t to = reinterpret_cast<uintptr_t>(a + lists.capacity()) / uintptr_t(page) * uintptr_t(page);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  k.earlier.swap(lists);
  return true;
}

// Degeneracy order by bucket queue on the degree among live vertices; the
// vertex taken first (smallest degree) goes last. False when stopped.
template <class Stopped>
bool degeneracy_order(const Csr_graph& g, const std::vector<uint8_t>& alive, std::vector<uint32_t>& degree,
                      uint32_t live, uint32_t max_degree, std::vector<uint32_t>& position, Stopped stopped) {
  const uint32_t n = g.n;
  std::vector<uint32_t> bucket_start(size_t(max_degree) + 2, 0);
  for (uint32_t v = 0; v < n; ++v)
    if (alive[v]) ++bucket_start[degree[v] + 1];
  for (size_t d = 1; d < bucket_start.size(); ++d) bucket_start[d] += bucket_start[d - 1];
  std::vector<uint32_t> sorted(live), where(n, 0);
  {
    std::vector<uint32_t> fill(bucket_start.begin(), bucket_start.end() - 1);
    for (uint32_t v = 0; v < n; ++v)
      if (alive[v]) {
        where[v] = fill[degree[v]]++;
        sorted[where[v]] = v;
      }
  }
  for (uint32_t i = 0; i < live; ++i) {
    if (stopped(i)) return false;
    const uint32_t v = sorted[i];  // smallest remaining degree
    position[v] = live - 1 - i;
    for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
      const uint32_t u = g.neighbors[e];
      if (!alive[u] || position[u] != UINT32_MAX || degree[u] <= degree[v]) continue;
      // move u to the front of its bucket, then shrink its degree
      const uint32_t du = degree[u];
      const uint32_t front = std::max(bucket_start[du], i + 1);
      const uint32_t w = sorted[front];
      std::swap(sorted[where[u]], sorted[front]);
      where[w] = where[u];
      where[u] = front;
      bucket_start[du] = front + 1;
      --degree[u];
    }
  }

  return true;
}

}  // namespace

std::string check_graph(const Csr_graph& g, unsigned threads) {
  if (g.offsets.size() != size_t(g.n) + 1) return "offsets must have n + 1 entries";
  if (g.weights.size() != g.n) return "weights must have n entries";
  if (g.offsets[0] != 0) return "offsets[0] must be 0";
  if (g.offsets[g.n] != g.neighbors.size()) return "offsets[n] must be the number of neighbor entries";
  // The first vertex that breaks a rule, and the first rule it breaks:
  // the weights' in one thread, the lists' by chunks of vertices.
  struct Fault {
    uint32_t v = UINT32_MAX;
    int rule = 0;
    std::string why;
  };
  Fault first;
  Weight total = 0;
  for (uint32_t v = 0; v < g.n; ++v) {
    if (g.weights[v] < 0) {
      first = {v, 0, "weight of vertex " + std::to_string(v) + " is negative"};
      break;
    }
    if (g.weights[v] > kMaxTotalWeight - total) {
      first = {v, 1, "weights add up to more than 2^62"};
      break;
    }
    total += g.weights[v];
  }
  std::mutex mutex;
  uint64_t sum = 0;
  // one thread walks the lists for a one-sided edge anyway (below): no sum
  const bool hashed = threads > 1;
  in_parallel(threads, g.n, 4096, [&](uint64_t begin, uint64_t end) {
    Fault here;
    uint64_t fingerprint = 0;
    for (uint64_t v = begin; v < end && here.v == UINT32_MAX; ++v) {
      // (an offset beyond the entries is followed by a lower one)
      if (g.offsets[v + 1] < g.offsets[v] || g.offsets[v + 1] > g.neighbors.size()) {
        here = {uint32_t(v), 2, "offsets must not decrease"};
        break;
      }
      for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
        const uint32_t u = g.neighbors[e];
        if (u >= g.n) {
          here = {uint32_t(v), 3, "neighbor out of range at vertex " + std::to_string(v)};
          break;
        }
        if (u == v) {
          here = {uint32_t(v), 3, "vertex " + std::to_string(v) + " is its own neighbor"};
          break;
        }
        if (e > g.offsets[v] && g.neighbors[e - 1] >= u) {
          here = {uint32_t(v), 3, "neighbors of vertex " + std::to_string(v) + " are not ascending and unique"};
          break;
        }
        if (!hashed) continue;
        const uint64_t lo = std::min<uint64_t>(u, v), hi = std::max<uint64_t>(u, v);
        const uint64_t h = mix64(lo * 0x9e3779b97f4a7c15ULL + hi + 1);
        fingerprint += v < u ? h : uint64_t(0) - h;
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    sum += fingerprint;
    if (here.v < first.v || (here.v == first.v && here.rule < first.rule)) first = here;
  });
  if (first.v != UINT32_MAX) return first.why;
  // Symmetric lists, free of repeats, have every entry's hash added from
  // one end and taken away at the other: several threads test that sum
  // (a cheap scan in list order), and only a sum that is not zero is
  // walked for the edge to name; one thread walks the lists.
  if (hashed && sum == 0) return "";
  return one_sided_edge(g);
}

bool build_kernel(const Csr_graph& g, Weight incumbent, Kernel& k, const std::atomic<bool>* stop, unsigned threads,
                  bool by_weight_if_regular, std::vector<uint32_t>* lists) {
  assert(!lists || lists->data() == g.neighbors.data());
  const uint32_t n = g.n;
  auto stopped = [stop](uint32_t v) { return stop && (v & 0xffff) == 0 && stop->load(); };
  auto asked = [stop] { return stop && stop->load(); };
  constexpr uint64_t kChunk = 4096;  // vertices
  // 1. Peel: w(v) + w(N(v)) <= incumbent leaves no heavier clique through v.
  // The vertices that stay form the largest set where every one passes the
  // test, whatever the order of the removals.
  std::vector<Weight> sum(n);
  std::vector<uint8_t> alive(n, 1);
  in_parallel(threads, n, kChunk, [&](uint64_t begin, uint64_t end) {
    if (asked()) return;
    for (uint64_t v = begin; v < end; ++v) {
      Weight s = g.weights[v];
      for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) s += g.weights[g.neighbors[e]];
      sum[v] = s;
      alive[v] = s > incumbent;
    }
  });
  if (asked()) return false;
  std::vector<uint32_t> stack;
  for (uint32_t v = 0; v < n; ++v)
    if (!alive[v]) stack.push_back(v);
  while (!stack.empty()) {
    const uint32_t v = stack.back();
    stack.pop_back();
    for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
      const uint32_t u = g.neighbors[e];
      if (!alive[u]) continue;
      sum[u] -= g.weights[v];
      if (sum[u] <= incumbent) {
        alive[u] = 0;
        stack.push_back(u);
      }
    }
  }

  // 2. The order: by degeneracy, or by weight when all degrees are equal.
  std::vector<uint32_t> degree(n, 0);
  in_parallel(threads, n, kChunk, [&](uint64_t begin, uint64_t end) {
    if (asked()) return;
    for (uint64_t v = begin; v < end; ++v) {
      if (!alive[v]) continue;
      uint32_t d = 0;
      for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) d += alive[g.neighbors[e]];
      degree[v] = d;
    }
  });
  if (asked()) return false;
  uint32_t live = 0, max_degree = 0, min_degree = UINT32_MAX;
  for (uint32_t v = 0; v < n; ++v) {
    live += alive[v];
    max_degree = std::max(max_degree, degree[v]);
    if (alive[v]) min_degree = std::min(min_degree, degree[v]);
  }
  std::vector<uint32_t> position(n, UINT32_MAX);
  k.by_weight = by_weight_if_regular && live > 1 && min_degree == max_degree;
  if (k.by_weight) {
    // the lightest first, ties by vertex
    std::vector<uint32_t> sorted;
    sorted.reserve(live);
    for (uint32_t v = 0; v < n; ++v)
      if (alive[v]) sorted.push_back(v);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](uint32_t a, uint32_t b) { return g.weights[a] < g.weights[b]; });
    for (uint32_t i = 0; i < live; ++i) position[sorted[i]] = i;
  } else if (!degeneracy_order(g, alive, degree, live, max_degree, position, stopped)) {
    return false;
  }

  // 3. Renumber and keep the earlier neighbors, ascending (filled by
  // walking the later end upwards, so no sort is needed).
  k.n = live;
  k.weight.assign(live, 0);
  k.original.assign(live, 0);
  for (uint32_t v = 0; v < n; ++v)
    if (alive[v]) {
      k.weight[position[v]] = g.weights[v];
      k.original[position[v]] = v;
    }
  k.begin.assign(size_t(live) + 1, 0);
  in_parallel(threads, live, kChunk, [&](uint64_t begin, uint64_t end) {
    if (asked()) return;
    for (uint64_t p = begin; p < end; ++p) {
      const uint32_t v = k.original[p];
      uint64_t d = 0;
      for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
        const uint32_t u = g.neighbors[e];
        d += alive[u] && position[u] < p;
      }
      k.begin[p + 1] = d;
    }
  });
  if (asked()) return false;
  k.max_earlier = 0;
  for (uint32_t p = 0; p < live; ++p) {
    k.max_earlier = std::max<uint32_t>(k.max_earlier, uint32_t(k.begin[p + 1]));
    k.begin[p + 1] += k.begin[p];
  }
  if (lists) {
    if (!earlier_in_place(g, alive, position, k, *lists, threads)) return false;
  } else {
    // each list from its own vertex's neighbors, sorted (the lists of g
    // are ascending in vertex numbers, not in positions)
    k.earlier.assign(k.begin[live], 0);
    in_parallel(threads, live, kChunk, [&](uint64_t begin, uint64_t end) {
      if (asked()) return;
      for (uint64_t p = begin; p < end; ++p) {
        const uint32_t v = k.original[p];
        uint32_t* out = k.earlier.data() + k.begin[p];
        uint32_t* at = out;
        for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
          const uint32_t u = g.neighbors[e];
          if (alive[u] && position[u] < p) *at++ = position[u];
        }
        std::sort(out, at);
      }
    });
  }
  if (asked()) return false;
  k.earlier_weight.assign(live, 0);
  in_parallel(threads, live, kChunk, [&](uint64_t begin, uint64_t end) {
    for (uint64_t p = begin; p < end; ++p) {
      Weight s = k.weight[p];
      for (uint64_t e = k.begin[p]; e < k.begin[p + 1]; ++e) s += k.weight[k.earlier[e]];
      k.earlier_weight[p] = s;
    }
  });
  return true;
}

}  // namespace exact
