// The bounded-memory exact run; see bounded.h.
//
// The passes give the first clique and the kernel exactly as the in-memory
// run computes them (the same greedy walks, the same peel) on files below
// dense_start_edges edges; on larger ones a search among the hubs
// (dense_search, a few seconds) may give a heavier first clique, and the
// peel then leaves less (the weight and the proof stay the in-memory
// run's; the clique may be another optimum). The kernel is then loaded the way the in-memory run holds it after its peel:
//  - a small kernel (at most heuristic_max_entries list entries), or a
//    graph nothing could be peeled from, as a graph store numbered and
//    ordered as store_part numbers and orders it (each edge from its lower
//    end, the edges of one end in file order), handed to solve_graph with
//    the first clique given, so that the heuristic phase and the search
//    run on the same graph as in memory;
//  - a large one straight as the exact search's CSR (csr_from_store's:
//    ascending vertex numbers, lists ascending and free of repeats),
//    built in the edges' own array, the search's kernel then in the
//    CSR's, the search started from the first clique, as in memory.
// With one thread the output is then the in-memory run's, clique and all;
// with more the weight and the proof are (the clique may be another
// optimum, as between two in-memory runs). The clique is checked against
// the kernel's edges, which are the file's edges among its vertices, or,
// when the search had the kernel as its CSR (whose lists became its
// kernel's), by one more pass over the file.
#include "exact/bounded.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "exact/exact.h"
#include "exact/in_parallel.h"
#include "stream/passes.h"

namespace exact {

namespace {

// The kept vertex numbers 1..k of the file's vertices (0: not kept).
std::vector<Vertex> numbering(const stream::Kernel_edges& k) {
  std::vector<Vertex> id(size_t(k.n) + 1, 0);
  for (size_t i = 0; i < k.kept.size(); ++i) id[k.kept[i]] = Vertex(i + 1);
  return id;
}

// The kernel's edges as the exact search's CSR (vertices 0..k-1 in the
// order of `kept`, lists ascending, repeats merged), built in the edges'
// own array, so that the run never holds the edges and the lists at once
// (on R-MAT 2^22 each is 150 MB):
//  1. the ends renumbered, the lower end of each edge first (threads);
//  2. the edges grouped by their lower ends, by swaps in place (a counting
//     sort that follows its cycles), the lower ends then dropped: each
//     vertex's higher neighbors, which are sorted and freed of repeats
//     one list a thread;
//  3. those lists moved to the back of the array, and the full lists
//     written from the front in vertex order: the lower neighbors of v
//     are the vertices whose higher lists, read in order, have reached v
//     (a bucket a vertex, linked through the vertices), then v's higher
//     list is moved in behind them. The front never passes the higher
//     lists not yet moved: it ends at most where they begin.
Csr_graph kernel_csr(stream::Kernel_edges& k, unsigned threads) {
  Csr_graph c;
  c.n = uint32_t(k.kept.size());
  c.weights = k.kept_weight;
  const uint32_t n = c.n;
  std::vector<Vertex>& all = k.ends;
  const uint64_t edges = all.size() / 2;
  uint32_t* a = all.data();
  constexpr uint64_t kEdgeChunk = uint64_t(1) << 16;
  {
    std::vector<Vertex> id = numbering(k);
    const Vertex* ids = id.data();
    in_parallel(threads, edges, kEdgeChunk, [&](uint64_t begin, uint64_t end) {
      for (uint64_t e = begin; e < end; ++e) {
        const uint32_t u = ids[a[2 * e]] - 1, v = ids[a[2 * e + 1]] - 1;
        a[2 * e] = std::min(u, v);
        a[2 * e + 1] = std::max(u, v);
      }
    });
  }
  // 2. grouped by the lower end
  std::vector<uint64_t> start(size_t(n) + 1, 0);
  for (uint64_t e = 0; e < edges; ++e) ++start[a[2 * e] + 1];
  for (uint32_t v = 0; v < n; ++v) start[v + 1] += start[v];
  {
    std::vector<uint64_t> next(start.begin(), start.end() - 1);
    for (uint32_t b = 0; b < n; ++b)
      while (next[b] < start[b + 1]) {
        const uint64_t e = next[b];
        const uint32_t key = a[2 * e];
        if (key == b) {
          ++next[b];
          continue;
        }
        const uint64_t t = next[key]++;
        std::swap(a[2 * e], a[2 * t]);
        std::swap(a[2 * e + 1], a[2 * t + 1]);
      }
  }
  for (uint64_t e = 0; e < edges; ++e) a[e] = a[2 * e + 1];
  std::vector<uint32_t> length(n, 0);
  in_parallel(threads, n, 256, [&](uint64_t begin, uint64_t end) {
    for (uint64_t v = begin; v < end; ++v) {
      uint32_t* first = a + start[v];
      uint32_t* last = a + start[v + 1];
      std::sort(first, last);
      length[v] = uint32_t(std::unique(first, last) - first);
    }
  });
  // start[v]: where v's higher list begins once the lists are together
  uint64_t higher = 0;
  for (uint32_t v = 0; v < n; ++v) {
    const uint64_t begin = start[v];
    start[v] = higher;
    if (higher != begin) std::memmove(a + higher, a + begin, sizeof(uint32_t) * length[v]);
    higher += length[v];
  }
  start[n] = higher;
  // 3. the higher lists at the back, the full lists from the front
  std::memmove(a + higher, a, sizeof(uint32_t) * higher);
  std::vector<uint32_t> lower(n, 0);
  for (uint64_t i = higher; i < 2 * higher; ++i) ++lower[a[i]];
  c.offsets.assign(size_t(n) + 1, 0);
  for (uint32_t v = 0; v < n; ++v) c.offsets[v + 1] = c.offsets[v] + lower[v] + length[v];
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> head(n, kNone), link(n, kNone);
  std::vector<uint64_t> cursor(n, 0), stop(n, 0);
  for (uint32_t v = 0; v < n; ++v) {
    uint64_t at = c.offsets[v];
    for (uint32_t u = head[v]; u != kNone;) {
      const uint32_t after = link[u];
      a[at++] = u;
      if (++cursor[u] < stop[u]) {
        const uint32_t x = a[cursor[u]];  // above v: the list ascends
        link[u] = head[x];
        head[x] = u;
      }
      u = after;
    }
    assert(at == c.offsets[v] + lower[v]);
    std::sort(a + c.offsets[v], a + at);
    assert(at <= higher + start[v]);
    std::memmove(a + at, a + higher + start[v], sizeof(uint32_t) * length[v]);
    cursor[v] = at;
    stop[v] = at + length[v];
    if (length[v] > 0) {
      const uint32_t x = a[at];
      link[v] = head[x];
      head[x] = v;
    }
  }
  assert(c.offsets[n] == 2 * higher);
  all.resize(size_t(2 * higher));
  stream::release_tail(all);
  c.neighbors.swap(all);
  return c;
}

// The search among the hubs the passes ask for (stream::Dense_search):
// the exact search, with its local search beside it, for a few seconds on
// the hubs' induced subgraph.
struct Dense_context {
  const Pipeline_options& options;
  unsigned threads;
};

Weight dense_search(void* context, const stream::Dense_part& part, Weight first, std::vector<uint32_t>& clique) {
  const Dense_context& dc = *static_cast<const Dense_context*>(context);
  const Pipeline_options& options = dc.options;
  Csr_graph d;
  d.n = uint32_t(part.vertices.size());
  d.weights = part.weights;
  d.offsets.assign(size_t(d.n) + 1, 0);
  for (const auto& e : part.edges) {
    ++d.offsets[e.first + 1];
    ++d.offsets[e.second + 1];
  }
  for (uint32_t i = 0; i < d.n; ++i) d.offsets[i + 1] += d.offsets[i];
  d.neighbors.resize(d.offsets[d.n]);
  {
    // the edges sorted by (lower, higher): each list fills ascending
    std::vector<uint64_t> fill(d.offsets.begin(), d.offsets.end() - 1);
    for (const auto& e : part.edges) d.neighbors[fill[e.second]++] = e.first;
    for (const auto& e : part.edges) d.neighbors[fill[e.first]++] = e.second;
  }
  Options o = search_options(options, first);
  o.threads = int(dc.threads);
  o.progress = nullptr;  // the status line shows the passes meanwhile
  const auto budget = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.settings.dense_start_seconds));
  const auto now = std::chrono::steady_clock::now();
  o.deadline = options.deadline - now > budget ? now + budget : options.deadline;
  const Result r = solve(std::move(d), o);
  if (!r.ok || r.weight <= first) return first;
  clique = r.clique;
  return r.weight;
}

Pipeline_result search_csr(const std::string& path, stream::Kernel_edges& k, const Pipeline_options& options,
                           std::chrono::steady_clock::time_point started) {
  Pipeline_result out;
  auto since = [&](std::chrono::steady_clock::time_point t) { return std::chrono::duration<double>(t - started).count(); };
  if (!k.first_clique.empty()) out.history.push_back({since(k.first_found), k.first_weight});
  const unsigned threads = unsigned(options.threads > 0 ? options.threads
                                                        : int(std::max(1u, std::thread::hardware_concurrency())));
  Csr_graph c = kernel_csr(k, threads);

  // a bound on every clique: the first, or one within the kernel
  std::atomic<Weight> most{k.first_weight};
  in_parallel(threads, c.n, 1024, [&](uint64_t begin, uint64_t end) {
    Weight here = 0;
    for (uint64_t i = begin; i < end; ++i) {
      Weight s = c.weights[i];
      for (uint64_t e = c.offsets[i]; e < c.offsets[i + 1]; ++e) s += c.weights[c.neighbors[e]];
      here = std::max(here, s);
    }
    for (Weight now = most.load(); here > now && !most.compare_exchange_weak(now, here);) {
    }
  });
  const Weight bound = most.load();
  out.heuristic_weight = k.first_weight;
  if ((options.stop && options.stop->load()) || std::chrono::steady_clock::now() >= options.deadline) {
    out.weight = k.first_weight;
    out.upper_bound = bound;
    out.proven = bound == out.weight;
    out.kernel_vertices = c.n;
    for (Vertex v : k.first_clique) out.clique.push_back(v);
    return out;
  }
  Options o = search_options(options, k.first_weight);
  o.kernel_in_place = true;
  const double exact_started = since(std::chrono::steady_clock::now());
  // the search frees the CSR's lists once it has its kernel; the clique
  // is then checked against the file, one more pass
  const Result r = solve(std::move(c), o);
  if (!take_search_result(r, bound, exact_started, out)) return out;
  std::vector<Vertex> clique;
  if (!r.clique.empty()) {
    for (uint32_t v : r.clique) {
      if (v >= k.kept.size()) {
        out.ok = false;
        out.error = "the clique found fails its check: vertex " + std::to_string(v) + " is not in the kernel";
        return out;
      }
      clique.push_back(k.kept[v]);
    }
  } else {
    if (k.first_weight != r.weight) {
      out.ok = false;
      out.error = "no clique of weight " + std::to_string(r.weight);
      return out;
    }
    clique = k.first_clique;
  }
  std::string why;
  if (!stream::clique_in_file(path, clique, r.weight, threads, why)) {
    out.ok = false;
    out.error = "the clique found fails its check: " + why;
    return out;
  }
  for (Vertex v : clique) out.clique.push_back(v);
  return out;
}

Pipeline_result search_store(stream::Kernel_edges& k, const Pipeline_options& options, std::string& file_error) {
  const Vertex count = Vertex(k.kept.size());
  std::vector<Vertex> id = numbering(k);
  // each edge from its lower end, the edges of one end in file order
  std::vector<uint64_t> start(size_t(count) + 2, 0);
  for (size_t i = 0; i < k.ends.size(); i += 2) ++start[std::min(id[k.ends[i]], id[k.ends[i + 1]]) + 1];
  for (Vertex i = 1; i <= count; ++i) start[i + 1] += start[i];
  std::vector<Vertex> ends(k.ends.size());
  for (size_t i = 0; i < k.ends.size(); i += 2) {
    const Vertex a = id[k.ends[i]], b = id[k.ends[i + 1]];
    const uint64_t at = 2 * start[std::min(a, b)]++;
    ends[at] = std::min(a, b);
    ends[at + 1] = std::max(a, b);
  }
  std::vector<Vertex>().swap(k.ends);
  std::vector<Vertex>().swap(id);
  std::vector<Weight> weights(size_t(count) + 1, 0);
  for (Vertex i = 1; i <= count; ++i) weights[i] = k.kept_weight[i - 1];
  Graph g;
  // laid out for reading: solve_graph gives it its reverse positions where
  // its heuristic phase deletes from it
  if (!g.assign(count, std::move(weights), ends, false)) {
    file_error = "a vertex and its neighbors weigh more than 2^61 together";
    return Pipeline_result();
  }
  std::vector<Vertex>().swap(ends);
  g.find_repeated_neighbors();
  {
    Vertex v, u;
    uint32_t m;
    if (!g.repeated_edges_fit(v, u, m)) {
      file_error = "edge " + std::to_string(k.kept[v - 1]) + " " + std::to_string(k.kept[u - 1]) + " given " +
                   std::to_string(m) + " times: " + std::to_string(m) + " x the weight of the other neighbors of " +
                   std::to_string(k.kept[u - 1]) + " is above 2^61";
      return Pipeline_result();
    }
  }
  g.input_vertex.assign(size_t(count) + 1, 0);
  for (Vertex i = 1; i <= count; ++i) g.input_vertex[i] = k.kept[i - 1] == i ? 0 : int64_t(k.kept[i - 1]);
  Pipeline_options o = options;
  o.first.given = true;
  o.first.weight = k.first_weight;
  o.first.clique.assign(k.first_clique.begin(), k.first_clique.end());
  o.first.part = k.peeled;
  return solve_graph(std::move(g), o);
}

}  // namespace

Bounded_result solve_file_bounded(const std::string& path, const Bounded_options& options) {
  const auto started = std::chrono::steady_clock::now();
  Bounded_result b;
  Pipeline_result& out = b.result;
  const int threads = options.pipeline.threads > 0 ? options.pipeline.threads
                                                   : int(std::max(1u, std::thread::hardware_concurrency()));
  try {
    stream::Pass_options p;
    p.threads = unsigned(threads);
    p.memory_limit = options.memory_limit;
    p.greedy_starts = options.pipeline.greedy_starts;
    p.stop = options.pipeline.stop;
    p.deadline = options.pipeline.deadline;
    p.progress = options.passes;
    const Dense_context dense{options.pipeline, unsigned(threads)};
    if (options.pipeline.settings.dense_start_seconds > 0) {
      p.dense_vertices = options.pipeline.settings.dense_start_vertices;
      p.dense_from_edges = options.pipeline.settings.dense_start_edges;
      p.dense.search = dense_search;
      p.dense.context = const_cast<Dense_context*>(&dense);
    }
    stream::Kernel_edges k = stream::find_kernel(path, p);
    b.warning = k.warning;
    b.passes = k.passes;
    if (!k.ok && !k.stopped) {
      b.cannot_open = k.cannot_open;
      b.file_error = k.error;
      b.looks_like = k.looks_like;
      return b;
    }
    const uint64_t n = k.n, edges = k.edges;
    if (k.stopped) {
      out.weight = k.first_clique.empty() ? 0 : k.first_weight;
      for (Vertex v : k.first_clique) out.clique.push_back(v);
      out.upper_bound = std::max(k.bound, out.weight);
      out.proven = out.upper_bound == out.weight;
      out.heuristic_weight = out.weight;
      if (!k.first_clique.empty())
        out.history.push_back({std::chrono::duration<double>(k.first_found - started).count(), k.first_weight});
    } else if (!k.peeled || k.ends.size() <= options.pipeline.heuristic_max_entries) {
      std::string error;
      // its times from the start of this run, the passes included
      const double before = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      out = search_store(k, options.pipeline, error);
      for (Improvement& i : out.history) i.seconds += before;
      if (!error.empty()) {
        b.file_error = escaped_name(path) + ": " + error;
        return b;
      }
    } else {
      out = search_csr(path, k, options.pipeline, started);
    }
    if (!out.ok) return b;
    if (k.stopped) out.threads = threads;
    out.graph_vertices = n;
    out.graph_edges = edges;
  } catch (const std::bad_alloc&) {
    out = Pipeline_result();
    out.ok = false;
    out.out_of_memory = true;
    out.error = "out of memory";
    return b;
  } catch (const std::length_error&) {
    out = Pipeline_result();
    out.ok = false;
    out.out_of_memory = true;
    out.error = "out of memory";
    return b;
  }
  std::sort(out.clique.begin(), out.clique.end());
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return b;
}

}  // namespace exact
