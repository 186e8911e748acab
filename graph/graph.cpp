// Graph store: remaining-vertex set, the flat adjacency layout and entry
// deletion. See graph.h for the invariants.
#include "graph/graph.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <unistd.h>

#include "graph/packed_edges.h"
#include "io/thread_start.h"

void advise_huge_pages(void* p, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (uintptr_t(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

void Remaining_vertex::fill(Vertex n) {
  vertices.clear();
  vertices.reserve(size_t(n) + 1);
  index_in_vertices.assign(size_t(n) + 1, 0);
  for (Vertex i = 1; i <= n; ++i) {
    vertices.push_back(i);
    index_in_vertices[i] = i - 1;
  }
}

void Remaining_vertex::remove(Vertex v) {
  const uint32_t p = index_in_vertices[v];
  assert(p < vertices.size() && vertices[p] == v);
  const Vertex w = vertices.back();
  index_in_vertices[w] = p;
  vertices[p] = w;
  vertices.pop_back();
}

bool Graph::assign(Vertex count, std::vector<Weight> weights,
                   const std::vector<Vertex>& edge_ends, bool reverse_positions) {
  return assign(count, std::move(weights), std::vector<Edge_part>{{edge_ends.data(), edge_ends.size()}},
                reverse_positions);
}

unsigned loading_threads() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores < 1 ? 1 : cores < 8 ? unsigned(cores) : 8;
}

namespace {

// A task that throws (std::bad_alloc, mostly) ends the run: the others take
// no new tasks, the first exception is kept, and the caller gets it back
// once every helper has been joined, so nothing unwinds under a thread that
// still writes into it and nothing escapes a helper's start routine.
struct Parallel_run {
  const Parallel_tasks* work;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;  // written by the first to fail, read after the joins
  Start_gate gate;
  void drain() {
    try {
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < work->tasks;) work->call(work->body, i);
    } catch (...) {
      next.store(work->tasks, std::memory_order_relaxed);
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  }
};

void* drain_on_helper(void* run) {
  static_cast<Parallel_run*>(run)->gate.arrive();
  static_cast<Parallel_run*>(run)->drain();
  return nullptr;
}

}  // namespace

void run_parallel_tasks(const Parallel_tasks& work, unsigned threads) {
  if (work.tasks == 0) return;
  Parallel_run run;
  run.work = &work;
  // Room for the helpers' handles before any is started: a failure to get
  // it means running on this thread alone.
  constexpr size_t kMaxHelpers = 64;
  pthread_t helpers[kMaxHelpers];
  size_t started = 0;
  const size_t extra = threads <= 1 ? 0 : std::min<size_t>({threads, work.tasks, kMaxHelpers + 1}) - 1;
  for (size_t t = 0; t < extra; ++t) {
    // the others do its part
    // (not waited for as io/thread_start.h has it: that made the loading
    // about 7% slower; each sets itself up first all the same)
    if (!room_for_a_thread() || pthread_create(&helpers[started], nullptr, drain_on_helper, &run) != 0) break;
    ++started;
  }
  run.drain();
  for (size_t t = 0; t < started; ++t) pthread_join(helpers[t], nullptr);
  if (run.failed.load()) std::rethrow_exception(run.failure);
}

bool Graph::assign(Vertex count, std::vector<Weight> weights, const std::vector<Edge_part>& parts,
                   bool reverse_positions) {
  assert(weights.size() == size_t(count) + 1);
  size_t total = 0;
  for (const Edge_part& part : parts) total += part.count;
  assert(total < (uint64_t(1) << 32));
  n = count;
  const size_t slots = size_t(n) + 1;
  // Small graphs on one thread; large ones split by vertex ranges (degrees,
  // neighbor weights) and by slices of the list arrays (their pages).
  const unsigned threads = total >= (size_t(1) << 22) ? loading_threads() : 1;
  const size_t ranges = threads == 1 ? 1 : size_t(threads) * 4;
  auto range = [&](size_t r) {
    return std::pair<Vertex, Vertex>(Vertex(slots * r / ranges), Vertex(slots * (r + 1) / ranges));
  };
  vertex_weight = std::move(weights);
  reserve_huge(adj_len, slots);
  reserve_huge(adj_begin, slots + 1);
  reserve_huge(vertex_neighbor_weight, slots);
  adj_len.assign(slots, 0);
  // Degrees: the plain parts scanned by vertex ranges, each packed part
  // unpacked once, its ends counted with atomic additions.
  run_parallel(ranges, threads, [&](size_t r) {
    const auto [lo, hi] = range(r);
    uint32_t* len = adj_len.data();
    for (const Edge_part& part : parts)
      if (!part.packed)
        for (size_t i = 0; i < part.count; ++i) {
          const Vertex x = part.ends[i];
          if (x >= lo && x < hi) ++len[x];
        }
  });
  std::vector<size_t> packed;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].packed) packed.push_back(i);
  run_parallel(packed.size(), threads, [&](size_t i) {
    const Edge_part& part = parts[packed[i]];
    uint32_t* len = adj_len.data();
    packed_edges::Unpacker unpack;
    const uint8_t* p = part.packed;
    for (size_t k = 0; k < part.count; k += 2) {
      Vertex u, v;
      p = unpack.next(p, u, v);
      __atomic_fetch_add(&len[u], 1, __ATOMIC_RELAXED);
      __atomic_fetch_add(&len[v], 1, __ATOMIC_RELAXED);
    }
  });
  adj_begin.assign(slots + 1, 0);
  for (size_t v = 0; v < slots; ++v) adj_begin[v + 1] = adj_begin[v] + adj_len[v];
  adj_len_loaded = adj_len;

  // Lists in file order: an edge {u, v} appends v to N(u), then u to N(v).
  Entry_array().swap(twin);
  reserve_huge(adj, total);
  if (reverse_positions) reserve_huge(twin, total);
  adj.resize(total);
  if (reverse_positions) twin.resize(total);
  {
    constexpr size_t kSlice = size_t(1) << 21;
    const size_t slices = (total + kSlice - 1) / kSlice;
    run_parallel(slices, threads, [&](size_t i) {
      const size_t from = i * kSlice, to = std::min(total, from + kSlice);
      std::memset(adj.data() + from, 0, (to - from) * sizeof(Vertex));
      if (reverse_positions) std::memset(twin.data() + from, 0, (to - from) * sizeof(uint32_t));
    });
  }
  {
    std::vector<uint32_t> cursor(adj_begin.begin(), adj_begin.end() - 1);
    // The writes land at random places of the large arrays: prefetch the
    // cursors two strides ahead and the list slots they point to one ahead.
    constexpr size_t kAhead = 32;
    auto fill = [&](const Vertex* e, size_t ends, auto with_twins) {
      for (size_t i = 0; i + 1 < ends; i += 2) {
        if (i + 2 * kAhead + 1 < ends) {
          __builtin_prefetch(&cursor[e[i + 2 * kAhead]], 1);
          __builtin_prefetch(&cursor[e[i + 2 * kAhead + 1]], 1);
        }
        if (i + kAhead + 1 < ends) {
          const uint32_t a = cursor[e[i + kAhead]], b = cursor[e[i + kAhead + 1]];
          __builtin_prefetch(&adj[a], 1);
          __builtin_prefetch(&adj[b], 1);
          if constexpr (decltype(with_twins)::value) {
            __builtin_prefetch(&twin[a], 1);
            __builtin_prefetch(&twin[b], 1);
          }
        }
        const Vertex u = e[i], v = e[i + 1];
        assert(u != v && u >= 1 && u <= n && v >= 1 && v <= n);
        const uint32_t pu = cursor[u]++, pv = cursor[v]++;
        adj[pu] = v;
        adj[pv] = u;
        if constexpr (decltype(with_twins)::value) {
          twin[pu] = pv;
          twin[pv] = pu;
        }
      }
    };
    auto fill_part = [&](const Edge_part& part, auto with_twins) {
      if (!part.packed) return fill(part.ends, part.count, with_twins);
      // unpacked a block at a time, the block's last ends prefetched less
      constexpr size_t kBlock = 8192;
      Vertex block[kBlock];
      packed_edges::Unpacker unpack;
      const uint8_t* p = part.packed;
      for (size_t done = 0; done < part.count;) {
        const size_t ends = std::min(kBlock, part.count - done);
        for (size_t i = 0; i < ends; i += 2) p = unpack.next(p, block[i], block[i + 1]);
        fill(block, ends, with_twins);
        done += ends;
      }
    };
    for (const Edge_part& part : parts) {
      if (reverse_positions)
        fill_part(part, std::true_type());
      else
        fill_part(part, std::false_type());
    }
  }
  // Neighbor weights, one pass over the lists. Every term is at most
  // kMaxWeightSum and so is the running sum, so nothing wraps.
  vertex_neighbor_weight.assign(slots, 0);
  std::atomic<bool> fits{true};
  run_parallel(ranges, threads, [&](size_t r) {
    const auto [lo, hi] = range(r);
    for (Vertex v = lo == 0 ? 1 : lo; v < hi; ++v) {
      Weight sum = 0;
      const Vertex* l = list(v);
      for (uint32_t k = 0; k < adj_len[v]; ++k) {
        sum += vertex_weight[l[k]];
        if (sum > kMaxWeightSum - vertex_weight[v]) {
          fits = false;
          return;
        }
      }
      vertex_neighbor_weight[v] = sum;
    }
  });
  if (!fits) return false;
  std::vector<int64_t>().swap(input_vertex);
  remaining_vertex.fill(n);
  return true;
}

void Graph::find_repeated_neighbors() {
  has_repeated.assign(size_t(n) + 1, 0);
  std::vector<Vertex> seen_at(size_t(n) + 1, 0);  // last list that held the vertex
  for (Vertex v = 1; v <= n; ++v) {
    const Vertex* l = list(v);
    for (uint32_t k = 0; k < adj_len[v]; ++k) {
      if (seen_at[l[k]] == v) has_repeated[v] = 1;
      seen_at[l[k]] = v;
    }
  }
  repeated_scan_from.clear();
  if (std::find(has_repeated.begin(), has_repeated.end(), 1) != has_repeated.end())
    repeated_scan_from.assign(has_repeated.size(), 0);
}

void Graph::add_reverse_positions() {
  if (has_reverse_positions()) return;
  // Each list's positions ordered by neighbor (then position): walking the
  // vertices v upwards, the entries for v in N(x), x > v, are then the next
  // ones of x's order not yet paired, since every smaller neighbor of x was
  // paired before; they pair with v's entries for x in order.
  const size_t entries = adj.size();
  Entry_array order;
  reserve_huge(order, entries);
  order.resize(entries);
  const size_t slots = size_t(n) + 1;
  const unsigned threads = entries >= (size_t(1) << 22) ? loading_threads() : 1;
  const size_t ranges = threads == 1 ? 1 : size_t(threads) * 16;
  run_parallel(ranges, threads, [&](size_t r) {
    const Vertex lo = Vertex(std::max<size_t>(1, slots * r / ranges)), hi = Vertex(slots * (r + 1) / ranges);
    for (Vertex v = lo; v < hi; ++v) {
      uint32_t* o = order.data() + adj_begin[v];
      const uint32_t d = adj_len[v];
      for (uint32_t k = 0; k < d; ++k) o[k] = adj_begin[v] + k;
      std::sort(o, o + d, [&](uint32_t a, uint32_t b) { return adj[a] != adj[b] ? adj[a] < adj[b] : a < b; });
    }
  });
  reserve_huge(twin, entries);
  twin.resize(entries);
  std::vector<uint32_t> next(adj_begin.begin(), adj_begin.end() - 1);  // in `order`
  for (Vertex v = 1; v <= n; ++v) {
    const uint32_t* o = order.data() + adj_begin[v];
    for (uint32_t k = 0; k < adj_len[v]; ++k) {
      const uint32_t p = o[k];
      const Vertex x = adj[p];
      if (x < v) continue;  // paired from x
      const uint32_t q = order[next[x]++];
      assert(adj[q] == v);
      twin[p] = q;
      twin[q] = p;
    }
  }
}

void Graph::remove_entry_at(Vertex u, uint32_t p) {
  assert(has_reverse_positions());
  const uint32_t last = adj_begin[u] + adj_len[u] - 1;
  if (p != last) {
    adj[p] = adj[last];
    twin[p] = twin[last];
    twin[twin[p]] = p;
  }
  --adj_len[u];
}

void Graph::delete_entry(Vertex u, Vertex x, uint32_t reverse) {
  if (has_repeated[u] && has_repeated[x]) {
    // x may occur in N(u) more than once: the first occurrence goes
    uint32_t from = 0;
    delete_repeated_entry(u, x, from);
    return;
  }
  // x occurs once in N(u), so the reverse entry's twin is that occurrence
  const uint32_t p = twin[reverse];
  assert(p >= adj_begin[u] && p < adj_begin[u] + adj_len[u] && adj[p] == x);
  remove_entry_at(u, p);
}

void Graph::delete_repeated_entry(Vertex u, Vertex x, uint32_t& from) {
  const uint32_t begin = adj_begin[u];
  uint32_t p = begin + from;
  while (adj[p] != x) {
    ++p;
    assert(p < begin + adj_len[u]);
  }
  from = p - begin;
  remove_entry_at(u, p);
}

bool Graph::repeated_edges_fit(Vertex& bad_v, Vertex& bad_u, uint32_t& bad_times) const {
  std::vector<uint32_t> times;  // entries of each vertex in the list at hand
  for (Vertex v = 1; v <= n; ++v) {
    if (!has_repeated[v]) continue;
    if (times.empty()) times.assign(size_t(n) + 1, 0);
    const Vertex* l = list(v);
    const uint32_t d = adj_len[v];
    for (uint32_t k = 0; k < d; ++k) ++times[l[k]];
    for (uint32_t k = 0; k < d; ++k) {
      const Vertex u = l[k];
      if (times[u] < 2) continue;
      // N(u) holds v as often as N(v) holds u, so this is at least 0
      const Weight others = vertex_neighbor_weight[u] - Weight(times[u]) * vertex_weight[v];
      if (others > kMaxWeightSum / times[u]) {
        bad_v = v;
        bad_u = u;
        bad_times = times[u];
        return false;
      }
    }
    for (uint32_t k = 0; k < d; ++k) times[l[k]] = 0;
  }
  return true;
}
