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
//    ascending vertex numbers, lists ascending and free of repeats), the
//    search started from the first clique, as in memory.
// With one thread the output is then the in-memory run's, clique and all;
// with more the weight and the proof are (the clique may be another
// optimum, as between two in-memory runs). The clique is checked against
// the kernel's edges, which are the file's edges among its vertices, or,
// when the search had the kernel as its CSR (whose lists it frees), by one
// more pass over the file.
#include "exact/bounded.h"

#include <algorithm>
#include <atomic>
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
// order of `kept`, lists ascending, repeats merged), built on all threads:
// degrees and the lists' entries by atomic counters, each list sorted by
// one thread, then the lists moved together where repeats were merged.
Csr_graph kernel_csr(stream::Kernel_edges& k, unsigned threads) {
  std::vector<Vertex> id = numbering(k);
  Csr_graph c;
  c.n = uint32_t(k.kept.size());
  c.weights = k.kept_weight;
  c.offsets.assign(size_t(c.n) + 1, 0);
  const uint64_t edges = k.ends.size() / 2;
  constexpr uint64_t kEdgeChunk = uint64_t(1) << 16;
  uint64_t* offsets = c.offsets.data();
  const Vertex* ends = k.ends.data();
  const Vertex* ids = id.data();
  in_parallel(threads, edges, kEdgeChunk, [&](uint64_t begin, uint64_t end) {
    for (uint64_t e = begin; e < end; ++e) {
      __atomic_fetch_add(&offsets[ids[ends[2 * e]]], uint64_t(1), __ATOMIC_RELAXED);
      __atomic_fetch_add(&offsets[ids[ends[2 * e + 1]]], uint64_t(1), __ATOMIC_RELAXED);
    }
  });
  for (uint32_t i = 0; i < c.n; ++i) c.offsets[i + 1] += c.offsets[i];
  // offsets[i + 1] is now the end of list i: filled from the back
  c.neighbors.resize(c.offsets[c.n]);
  uint32_t* neighbors = c.neighbors.data();
  in_parallel(threads, edges, kEdgeChunk, [&](uint64_t begin, uint64_t end) {
    for (uint64_t e = begin; e < end; ++e) {
      const uint32_t a = ids[ends[2 * e]] - 1, b = ids[ends[2 * e + 1]] - 1;
      neighbors[__atomic_sub_fetch(&offsets[a + 1], uint64_t(1), __ATOMIC_RELAXED)] = b;
      neighbors[__atomic_sub_fetch(&offsets[b + 1], uint64_t(1), __ATOMIC_RELAXED)] = a;
    }
  });
  std::vector<Vertex>().swap(k.ends);
  std::vector<Vertex>().swap(id);
  // offsets[i + 1] is the start of list i now; shift, then each list
  // sorted and its repeats merged in place, its new length in `length`
  for (uint32_t i = 0; i < c.n; ++i) c.offsets[i] = c.offsets[i + 1];
  c.offsets[c.n] = c.neighbors.size();
  std::vector<uint32_t> length(c.n, 0);
  in_parallel(threads, c.n, 256, [&](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) {
      uint32_t* first = neighbors + offsets[i];
      uint32_t* last = neighbors + offsets[i + 1];
      std::sort(first, last);
      length[i] = uint32_t(std::unique(first, last) - first);
    }
  });
  uint64_t write = 0;
  for (uint32_t i = 0; i < c.n; ++i) {
    const uint64_t begin = c.offsets[i];
    c.offsets[i] = write;
    if (write != begin) std::memmove(neighbors + write, neighbors + begin, sizeof(uint32_t) * length[i]);
    write += length[i];
  }
  c.offsets[c.n] = write;
  c.neighbors.resize(write);
  c.neighbors.shrink_to_fit();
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
