// The kernel of a graph file by passes over its edges, holding per-vertex
// state only until what is left fits in the memory given.
//
// 1. Degrees and neighbor weight sums, one pass (threads add into shared
//    arrays with relaxed atomic adds: the sums do not depend on the order).
// 2. The first clique, as the in-memory run finds it (exact/greedy_start):
//    walks from the vertices of highest degree, each step taking the
//    candidate of highest degree. A walk from hub h only ever looks at
//    edges among N(h), so one pass collects the hubs' lists and a second
//    the edges among each hub's neighbors (a 16-bit mask a vertex says
//    whose neighbor it is); the walks then run in memory and give the
//    same clique as in memory. Hubs whose neighborhoods hold too many
//    edges for the memory given are walked one at a time, and one that
//    still does not fit is left out (the clique is then only a lower
//    bound of another value: the proof stands on any).
//    On a large file the caller may then search the densest part for a
//    heavier clique (Pass_options::dense): one pass collects the edges
//    among the vertices of highest degree, where the heaviest cliques of
//    hub graphs lie and where the walks fall short; a heavier clique
//    there is fewer vertices and edges left by the peel.
// 3. The peel: a vertex v with w(v) + nw(v) <= W (nw over the neighbors
//    not yet peeled) lies in no clique heavier than the first, W. Each
//    pass recomputes the sums of the vertices left and peels, until a pass
//    peels nothing; the greatest set in which every vertex passes the test
//    is unique, so this ends on the same vertices as the in-memory peel.
//    The first pass whose edges among the vertices left fit in the memory
//    given beside the vertices' state (4 bytes an entry) also keeps them,
//    and the passes go on over those in memory, on the vertices left
//    numbered densely. When none fits, the pass after one that peeled
//    nothing keeps them beside the kept flags alone (the weights, sums
//    and degrees freed first): that pass would peel nothing either.
//
// What is left (vertices, weights, the edges among them in file order) is
// what the exact search needs; the rest of the graph is read, never held.
#include "stream/passes.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "io/numbers.h"

namespace stream {

namespace {

template <class T>
inline void add(T& x, T d) {
  __atomic_fetch_add(&x, d, __ATOMIC_RELAXED);
}

template <class Obj>
Edge_sink sink_of(Obj& o) {
  Edge_sink s;
  s.take = [](void* c, unsigned worker, size_t range, const Vertex* e, size_t count) {
    static_cast<Obj*>(c)->take(worker, range, e, count);
  };
  s.context = &o;
  return s;
}

constexpr unsigned kHubsAtOnce = 16;  // bits of a mask
constexpr size_t kPad = 8;            // counters of a worker, a cache line apart

// The edges of a pass whose two ends both lie in a set of vertices, each
// worker's in a list of its own, as (smaller, larger) pairs.
struct Edges_among {
  std::vector<uint64_t> in;  // the set, a bit a vertex
  std::vector<std::vector<std::pair<Vertex, Vertex>>> parts;
  Edges_among(Vertex n, const std::vector<Vertex>& members, unsigned threads)
      : in(size_t(n) / 64 + 1, 0), parts(threads) {
    for (Vertex v : members) in[v / 64] |= uint64_t(1) << (v % 64);
  }
  void take(unsigned worker, size_t, const Vertex* e, size_t count) {
    const uint64_t* bits = in.data();
    for (size_t i = 0; i < count; i += 2) {
      const Vertex u = e[i], v = e[i + 1];
      if ((bits[u / 64] >> (u % 64) & 1) && (bits[v / 64] >> (v % 64) & 1))
        parts[worker].push_back({std::min(u, v), std::max(u, v)});
    }
  }
};

struct Induced_edge {
  Vertex u, v;
  uint16_t hubs;
};

struct Run {
  const Pass_options& o;
  Kernel_edges& out;
  std::unique_ptr<Edge_source> src;
  unsigned threads = 1;
  Pass_control control;
  std::vector<Weight> w;
  std::vector<uint32_t> deg;
  std::vector<Weight> sum;
  std::vector<uint8_t> kept;
  Vertex n = 0;
  bool kept_taken = false;

  // A pass that, when the source asks for it, starts again from `reset`.
  template <class Obj, class Reset>
  bool pass(Obj& obj, Reset&& reset) {
    const Edge_sink sink = sink_of(obj);
    if (o.progress) {
      o.progress->pass.fetch_add(src->memory.empty() || src->text || src->binary ? 1 : 0);
      o.progress->bytes.store(0);
      o.progress->total.store(src->bytes());
    }
    for (;;) {
      std::string error;
      if (src->pass(sink, threads, control, error)) return true;
      if (!src->again) {
        if (error == "interrupted") {
          out.stopped = true;
        } else {
          out.error = error;
        }
        return false;
      }
      reset();
      if (o.progress) o.progress->bytes.store(0);
    }
  }

  bool degree_pass() {
    struct Body {
      Run& r;
      std::vector<uint64_t> edges;
      void take(unsigned worker, size_t, const Vertex* e, size_t count) {
        uint32_t* deg = r.deg.data();
        Weight* sum = r.sum.data();
        const Weight* w = r.w.data();
        for (size_t i = 0; i < count; i += 2) {
          const Vertex u = e[i], v = e[i + 1];
          add(deg[u], 1u);
          add(deg[v], 1u);
          add(sum[u], w[v]);
          add(sum[v], w[u]);
        }
        edges[worker * kPad] += count / 2;
      }
    } body{*this, std::vector<uint64_t>(threads * kPad, 0)};
    auto reset = [&] {
      std::fill(deg.begin(), deg.end(), 0);
      std::fill(sum.begin(), sum.end(), 0);
      std::fill(body.edges.begin(), body.edges.end(), 0);
    };
    if (!pass(body, reset)) return false;
    ++out.passes;
    for (uint64_t e : body.edges) out.edges += e;
    out.warning = src->warning;
    for (Vertex v = 1; v <= n; ++v)
      if (sum[v] > kMaxWeightSum - w[v]) {
        out.error = src->name + (src->text ? ":" + std::to_string(src->last_line) : std::string()) +
                    ": a vertex and its neighbors weigh more than 2^61 together";
        return false;
      }
    return true;
  }

  bool higher(Vertex a, Vertex b) const { return deg[a] != deg[b] ? deg[a] > deg[b] : a < b; }

  // The lists of the hubs (each neighbor once, ascending).
  bool hub_lists(const std::vector<Vertex>& hubs, std::vector<std::vector<Vertex>>& lists) {
    std::vector<uint8_t> hub_of(size_t(n) + 1, 0);
    for (size_t i = 0; i < hubs.size(); ++i) hub_of[hubs[i]] = uint8_t(i + 1);
    const size_t k = hubs.size();
    struct Body {
      const std::vector<uint8_t>& hub_of;
      size_t k;
      std::vector<std::vector<Vertex>> parts;  // worker * k + hub
      void take(unsigned worker, size_t, const Vertex* e, size_t count) {
        for (size_t i = 0; i < count; i += 2) {
          const Vertex u = e[i], v = e[i + 1];
          if (hub_of[u]) parts[worker * k + hub_of[u] - 1].push_back(v);
          if (hub_of[v]) parts[worker * k + hub_of[v] - 1].push_back(u);
        }
      }
    } body{hub_of, k, std::vector<std::vector<Vertex>>(threads * k)};
    if (!pass(body, [&] {
          for (auto& p : body.parts) p.clear();
        }))
      return false;
    ++out.passes;
    lists.assign(k, {});
    for (size_t h = 0; h < k; ++h) {
      for (unsigned t = 0; t < threads; ++t) {
        std::vector<Vertex>& p = body.parts[t * k + h];
        lists[h].insert(lists[h].end(), p.begin(), p.end());
        std::vector<Vertex>().swap(p);
      }
      std::sort(lists[h].begin(), lists[h].end());
      lists[h].erase(std::unique(lists[h].begin(), lists[h].end()), lists[h].end());
    }
    return true;
  }

  // The edges among the neighbors of each hub, as long as they fit in
  // `cap` records; false with `overflow` set when they do not.
  bool induced_edges(const std::vector<std::vector<Vertex>>& lists, uint64_t cap, std::vector<Induced_edge>& edges,
                     bool& overflow) {
    std::vector<uint16_t> mask(size_t(n) + 1, 0);
    for (size_t h = 0; h < lists.size(); ++h)
      for (Vertex c : lists[h]) mask[c] = uint16_t(mask[c] | (1u << h));
    struct Body {
      const std::vector<uint16_t>& mask;
      uint64_t cap;
      std::vector<std::vector<Induced_edge>> parts;
      uint64_t held = 0;
      bool overflow = false;
      void take(unsigned worker, size_t, const Vertex* e, size_t count) {
        std::vector<Induced_edge>& part = parts[worker];
        for (size_t i = 0; i < count; i += 2) {
          const Vertex u = e[i], v = e[i + 1];
          const uint16_t m = uint16_t(mask[u] & mask[v]);
          if (!m) continue;
          if (__atomic_add_fetch(&held, uint64_t(1), __ATOMIC_RELAXED) > cap) {
            __atomic_store_n(&overflow, true, __ATOMIC_RELAXED);
            continue;
          }
          part.push_back({u, v, m});
        }
      }
    } body{mask, cap, std::vector<std::vector<Induced_edge>>(threads)};
    if (!pass(body, [&] {
          for (auto& p : body.parts) p.clear();
          body.held = 0;
          body.overflow = false;
        }))
      return false;
    ++out.passes;
    overflow = body.overflow;
    edges.clear();
    if (overflow) return true;
    for (auto& p : body.parts) {
      edges.insert(edges.end(), p.begin(), p.end());
      std::vector<Induced_edge>().swap(p);
    }
    return true;
  }

  // The greedy walk from hub `h` (bit `bit` of the records), as
  // greedy_start walks it; the clique is checked against the records read
  // from the file before it counts.
  Weight walk(Vertex h, const std::vector<Vertex>& cand_all, const std::vector<Induced_edge>& edges, unsigned bit,
              std::vector<Vertex>& clique) {
    const size_t c = cand_all.size();
    auto local = [&](Vertex v) { return size_t(std::lower_bound(cand_all.begin(), cand_all.end(), v) - cand_all.begin()); };
    std::vector<uint64_t> begin(c + 1, 0);
    for (const Induced_edge& e : edges)
      if (e.hubs >> bit & 1) {
        ++begin[local(e.u) + 1];
        ++begin[local(e.v) + 1];
      }
    for (size_t i = 0; i < c; ++i) begin[i + 1] += begin[i];
    std::vector<uint32_t> adj(begin[c]);
    std::vector<uint64_t> fill(begin.begin(), begin.end() - 1);
    for (const Induced_edge& e : edges)
      if (e.hubs >> bit & 1) {
        const size_t a = local(e.u), b = local(e.v);
        adj[fill[a]++] = uint32_t(b);
        adj[fill[b]++] = uint32_t(a);
      }
    for (size_t i = 0; i < c; ++i) std::sort(adj.begin() + long(begin[i]), adj.begin() + long(begin[i + 1]));
    std::vector<uint32_t> stamp(c, 0), cand(c);
    for (size_t i = 0; i < c; ++i) cand[i] = uint32_t(i);
    uint32_t now = 0;
    clique.assign(1, h);
    std::vector<uint32_t> taken;
    Weight weight = w[h];
    while (!cand.empty()) {
      const uint32_t v = *std::min_element(cand.begin(), cand.end(),
                                           [&](uint32_t a, uint32_t b) { return higher(cand_all[a], cand_all[b]); });
      clique.push_back(cand_all[v]);
      taken.push_back(v);
      weight += w[cand_all[v]];
      ++now;
      for (uint64_t p = begin[v]; p < begin[v + 1]; ++p) stamp[adj[p]] = now;
      size_t keep = 0;
      for (uint32_t x : cand)
        if (stamp[x] == now && x != v) cand[keep++] = x;
      cand.resize(keep);
    }
    // every pair of the walk's vertices joined by an edge of the file
    for (size_t i = 0; i < taken.size(); ++i)
      for (size_t j = i + 1; j < taken.size(); ++j)
        if (!std::binary_search(adj.begin() + long(begin[taken[i]]), adj.begin() + long(begin[taken[i] + 1]), taken[j]))
          return -1;
    return weight;
  }

  // The same walks when the edges among N(h) do not fit, for up to 16 hubs
  // at once: each pass collects, for every walk, the lists (among its
  // candidates) of its highest candidates, as many as `cap` records allow,
  // at least one; the walk then goes on in memory while its next vertex is
  // one of those (the highest candidate left is one while any of them is
  // left). Returns false when a pass fails.
  bool walk_by_passes(const std::vector<Vertex>& hubs, std::vector<std::vector<Vertex>>& cand, uint64_t cap,
                      std::vector<std::vector<Vertex>>& cliques, std::vector<Weight>& weights) {
    const size_t k = hubs.size();
    cliques.assign(k, {});
    weights.assign(k, 0);
    for (size_t j = 0; j < k; ++j) {
      cliques[j].assign(1, hubs[j]);
      weights[j] = w[hubs[j]];
    }
    std::vector<uint16_t> in_cand(size_t(n) + 1, 0), probe(size_t(n) + 1, 0);
    auto by_degree = [&](Vertex a, Vertex b) { return higher(a, b); };
    for (;;) {
      bool any = false;
      std::vector<std::vector<Vertex>> probes(k);
      const uint64_t share = std::max<uint64_t>(cap / std::max<size_t>(k, 1), 1);
      for (size_t j = 0; j < k; ++j) {
        if (cand[j].empty()) continue;
        any = true;
        std::sort(cand[j].begin(), cand[j].end(), by_degree);
        uint64_t used = 0;
        for (Vertex c : cand[j]) {
          const uint64_t cost = std::min<uint64_t>(deg[c], cand[j].size());
          if (!probes[j].empty() && used + cost > share) break;
          probes[j].push_back(c);
          used += cost;
        }
        for (Vertex c : cand[j]) in_cand[c] = uint16_t(in_cand[c] | (1u << j));
        for (Vertex c : probes[j]) probe[c] = uint16_t(probe[c] | (1u << j));
      }
      if (!any) return true;
      struct Body {
        const std::vector<uint16_t>& in_cand;
        const std::vector<uint16_t>& probe;
        std::vector<std::vector<Induced_edge>> parts;
        void take(unsigned worker, size_t, const Vertex* e, size_t count) {
          for (size_t i = 0; i < count; i += 2) {
            const Vertex u = e[i], v = e[i + 1];
            const uint16_t a = uint16_t(probe[u] & in_cand[v]), b = uint16_t(probe[v] & in_cand[u]);
            if (a) parts[worker].push_back({u, v, a});
            if (b) parts[worker].push_back({v, u, b});
          }
        }
      } body{in_cand, probe, std::vector<std::vector<Induced_edge>>(threads)};
      if (!pass(body, [&] {
            for (auto& p : body.parts) p.clear();
          }))
        return false;
      ++out.passes;
      for (size_t j = 0; j < k; ++j) {
        for (Vertex c : cand[j]) in_cand[c] = 0;
        for (Vertex c : probes[j]) probe[c] = 0;
      }
      // each walk's probe lists: (probe, neighbor) pairs, sorted
      for (size_t j = 0; j < k; ++j) {
        if (cand[j].empty()) continue;
        std::vector<std::pair<Vertex, Vertex>> lists;
        for (const auto& part : body.parts)
          for (const Induced_edge& e : part)
            if (e.hubs >> j & 1) lists.push_back({e.u, e.v});
        std::sort(lists.begin(), lists.end());
        std::vector<Vertex> probed(probes[j]);
        std::sort(probed.begin(), probed.end());
        // cand[j] is in degree order: its first element is the walk's next vertex
        while (!cand[j].empty() && std::binary_search(probed.begin(), probed.end(), cand[j].front())) {
          const Vertex v = cand[j].front();
          cliques[j].push_back(v);
          weights[j] += w[v];
          auto from = std::lower_bound(lists.begin(), lists.end(), std::make_pair(v, Vertex(0)));
          std::vector<Vertex> nv;
          for (; from != lists.end() && from->first == v; ++from) nv.push_back(from->second);
          std::sort(nv.begin(), nv.end());
          size_t keep = 0;
          for (Vertex c : cand[j])
            if (c != v && std::binary_search(nv.begin(), nv.end(), c)) cand[j][keep++] = c;
          cand[j].resize(keep);  // still in degree order
        }
      }
    }
  }

  bool first_clique() {
    const uint32_t starts = std::min<uint64_t>(o.greedy_starts, n);
    if (starts == 0) return true;
    // the vertices of highest degree, ties by number
    std::vector<Vertex> hubs;
    for (Vertex v = 1; v <= n; ++v) {
      if (hubs.size() == starts && !higher(v, hubs.back())) continue;
      auto at = std::lower_bound(hubs.begin(), hubs.end(), v, [&](Vertex a, Vertex b) { return higher(a, b); });
      hubs.insert(at, v);
      if (hubs.size() > starts) hubs.pop_back();
    }
    const uint64_t held = state_bytes(n);
    const uint64_t room = o.memory_limit > held ? o.memory_limit - held : 0;
    const uint64_t cap = std::max<uint64_t>(room / 4 / sizeof(Induced_edge), 1 << 16);
    Weight best = -1;
    std::vector<Vertex> clique;
    // the group's walks a few steps a pass, in the group's order
    auto by_passes = [&](const std::vector<Vertex>& group, std::vector<std::vector<Vertex>>& lists) {
      std::vector<std::vector<Vertex>> cliques;
      std::vector<Weight> weights;
      if (!walk_by_passes(group, lists, cap, cliques, weights)) return false;
      for (size_t i = 0; i < group.size(); ++i)
        if (weights[i] > best) {
          best = weights[i];
          out.first_clique = cliques[i];
          out.first_weight = best;
        }
      return true;
    };
    auto walk_group = [&](const std::vector<Vertex>& group, bool& overflow) {
      std::vector<std::vector<Vertex>> lists;
      if (!hub_lists(group, lists)) return false;
      // the edges among the neighbors, at most: when even that fits, or
      // may, one pass collects them; otherwise the walks go by passes
      uint64_t most = 0;
      for (const std::vector<Vertex>& list : lists)
        for (Vertex c : list) most += std::min<uint64_t>(deg[c], list.size());
      if (most / 2 > 4 * cap) {
        overflow = true;
        return by_passes(group, lists);
      }
      std::vector<Induced_edge> edges;
      if (!induced_edges(lists, cap, edges, overflow)) return false;
      if (overflow) return by_passes(group, lists);
      for (size_t i = 0; i < group.size(); ++i) {
        const Weight weight = walk(group[i], lists[i], edges, unsigned(i), clique);
        if (weight > best) {
          best = weight;
          out.first_clique = clique;
          out.first_weight = weight;
        }
      }
      return true;
    };
    for (size_t first = 0; first < hubs.size(); first += kHubsAtOnce) {
      const std::vector<Vertex> group(hubs.begin() + long(first), hubs.begin() + long(std::min(hubs.size(), first + kHubsAtOnce)));
      bool overflow = false;
      if (!walk_group(group, overflow)) return false;
    }
    if (best < 0) {  // no walk (cannot happen with a vertex): the heaviest vertex
      Vertex top = 1;
      for (Vertex v = 2; v <= n; ++v)
        if (w[v] > w[top]) top = v;
      best = w[top];
      out.first_clique.assign(1, top);
    }
    out.first_weight = best;
    out.first_found = std::chrono::steady_clock::now();
    if (o.progress) o.progress->best.store(best);
    return true;
  }

  // The edges among the dense_vertices vertices of highest degree, one
  // pass; the caller's search there, its clique checked against them.
  bool dense_clique() {
    const uint32_t top = uint32_t(std::min<uint64_t>(o.dense_vertices, n));
    // the lowest degree taken: all above it, and the lowest numbers at it
    uint32_t most = 0;
    for (Vertex v = 1; v <= n; ++v) most = std::max(most, deg[v]);
    std::vector<uint32_t> at_degree(size_t(most) + 1, 0);
    for (Vertex v = 1; v <= n; ++v) ++at_degree[deg[v]];
    uint32_t lowest = most;
    uint64_t above = 0;  // vertices of degree above `lowest`
    while (lowest > 0 && above + at_degree[lowest] < top) above += at_degree[lowest--];
    std::vector<uint32_t>().swap(at_degree);
    Dense_part part;
    uint64_t ties = top - above;
    for (Vertex v = 1; v <= n; ++v)
      if (deg[v] > lowest || (deg[v] == lowest && ties > 0 && (--ties, true))) part.vertices.push_back(v);
    Edges_among body(n, part.vertices, threads);
    if (!pass(body, [&] {
          for (auto& p : body.parts) p.clear();
        }))
      return false;
    ++out.passes;
    std::vector<uint64_t>().swap(body.in);
    auto local = [&](Vertex v) {
      return uint32_t(std::lower_bound(part.vertices.begin(), part.vertices.end(), v) - part.vertices.begin());
    };
    for (auto& p : body.parts) {
      for (const auto& e : p) part.edges.push_back({local(e.first), local(e.second)});
      std::vector<std::pair<Vertex, Vertex>>().swap(p);
    }
    std::sort(part.edges.begin(), part.edges.end());
    part.edges.erase(std::unique(part.edges.begin(), part.edges.end()), part.edges.end());
    for (Vertex v : part.vertices) part.weights.push_back(w[v]);
    std::vector<uint32_t> clique;
    const Weight weight = o.dense.search(o.dense.context, part, out.first_weight, clique);
    if (weight <= out.first_weight || clique.empty()) return true;
    // a clique of the edges read, its weights adding up
    std::sort(clique.begin(), clique.end());
    Weight sum = 0;
    for (size_t i = 0; i < clique.size(); ++i) {
      if (clique[i] >= part.vertices.size() || (i > 0 && clique[i] == clique[i - 1])) return true;
      sum += part.weights[clique[i]];
      for (size_t j = i + 1; j < clique.size(); ++j)
        if (!std::binary_search(part.edges.begin(), part.edges.end(), std::make_pair(clique[i], clique[j]))) return true;
    }
    if (sum != weight) return true;
    out.first_clique.clear();
    for (uint32_t c : clique) out.first_clique.push_back(part.vertices[c]);
    out.first_weight = weight;
    out.first_found = std::chrono::steady_clock::now();
    if (o.progress) o.progress->best.store(weight);
    return true;
  }

  Weight bound_now() const {
    Weight bound = out.first_weight;
    for (Vertex v = 1; v <= n; ++v)
      if (kept[v]) bound = std::max(bound, w[v] + sum[v]);
    return bound;
  }

  bool peel() {
    const Weight W = out.first_weight;
    uint64_t left = 0;
    for (Vertex v = 1; v <= n; ++v) {
      kept[v] = w[v] + sum[v] > W;
      left += kept[v];
    }
    if (left < n) out.peeled = true;
    if (o.progress) o.progress->left.store(left);
    uint64_t entries_bound = 2 * out.edges;  // list entries among the vertices left, at most
    const uint64_t held = state_bytes(n);
    bool in_memory = false;
    std::vector<Vertex> ends;
    // list entries among the vertices left in each range at the last pass:
    // where a range's edges go in `ends` when they are kept
    std::vector<uint64_t> range_bound;
    for (bool last = false;;) {
      if (left == 0) {
        ends.clear();
        break;
      }
      // the edges kept, 4 bytes an entry, beside the vertices' state: the
      // peel goes on over them in memory, and the search's graph (as much
      // again) is built from what is left once the state is freed
      const bool collect =
          !in_memory && !range_bound.empty() && (last || held + 4 * entries_bound <= o.memory_limit);
      const Weight bound = bound_now();
      // the pass before peeled nothing: this one only keeps the edges,
      // and the vertices' weights, sums and degrees go first (the kept
      // flags stay), so that the edges are read in beside the flags only
      const bool keep_only = collect && last;
      if (keep_only) {
        take_kept();
        std::vector<Weight>().swap(w);
        std::vector<Weight>().swap(sum);
        std::vector<uint32_t>().swap(deg);
      }
      struct Body {
        Run& r;
        bool collect;
        bool keep_only;
        std::vector<uint64_t> entries;
        std::vector<uint64_t> per_range;  // entries of each range
        Vertex* ends;                     // when collecting: a range's edges from start[range]
        std::vector<uint64_t> start;
        void take(unsigned worker, size_t range, const Vertex* e, size_t count) {
          const uint8_t* kept = r.kept.data();
          const Weight* w = r.w.data();
          Weight* sum = r.sum.data();
          uint64_t held = 0;
          for (size_t i = 0; i < count; i += 2) {
            const Vertex u = e[i], v = e[i + 1];
            if (!kept[u] || !kept[v]) continue;
            if (!keep_only) {
              add(sum[u], w[v]);
              add(sum[v], w[u]);
            }
            held += 2;
            if (collect) {
              // within the count of the pass before: the vertices left are fewer
              Vertex* at = ends + start[range] + per_range[range] + held - 2;
              at[0] = u;
              at[1] = v;
            }
          }
          entries[worker * kPad] += held;
          per_range[range] += held;
        }
      } body{*this, collect, keep_only, std::vector<uint64_t>(threads * kPad, 0), {}, nullptr, {}};
      if (collect) {
        body.start.assign(range_bound.size() + 1, 0);
        for (size_t i = 0; i < range_bound.size(); ++i) body.start[i + 1] = body.start[i] + range_bound[i];
        ends.assign(size_t(body.start.back()), 0);
        body.ends = ends.data();
      }
      auto reset = [&] {
        if (!keep_only) std::fill(sum.begin(), sum.end(), 0);
        std::fill(body.entries.begin(), body.entries.end(), 0);
        body.per_range.assign(std::max<size_t>(src->ranges(), 1), 0);
      };
      // the ranges of a text file are known after its first pass, which was before
      reset();
      const bool file = !in_memory;
      if (!pass(body, reset)) {
        if (out.stopped) out.bound = bound;
        out.kept.clear();
        out.kept_weight.clear();
        return false;
      }
      if (file) ++out.passes;
      uint64_t entries = 0;
      for (uint64_t e : body.entries) entries += e;
      entries_bound = entries;
      if (!collect) range_bound = body.per_range;
      uint64_t removed = 0;
      for (Vertex v = 1; v <= n && !keep_only; ++v)
        if (kept[v] && w[v] + sum[v] <= W) {
          kept[v] = 0;
          ++removed;
        }
      left -= removed;
      if (removed) out.peeled = true;
      if (o.progress) o.progress->left.store(left);
      if (collect) {
        // the ranges' edges moved together, in range order
        size_t write = 0;
        for (size_t i = 0; i + 1 < body.start.size(); ++i) {
          assert(body.per_range[i] <= range_bound[i]);
          std::memmove(ends.data() + write, ends.data() + body.start[i], sizeof(Vertex) * size_t(body.per_range[i]));
          write += size_t(body.per_range[i]);
        }
        ends.resize(write);
        std::vector<uint64_t>().swap(range_bound);
        in_memory = true;
        src = memory_source(n, {}, {});
        if (o.progress) o.progress->in_memory.store(true);
      }
      if (in_memory) {
        // (nothing peeled: every edge kept has both ends left)
        if (removed != 0 && !continue_in_memory(W, left, ends)) return false;
        break;
      }
      if (removed == 0) last = true;  // one more pass keeps the edges
    }
    // the edges beside the kept flags (the rest of the state is freed
    // before the search's lists are built in the edges' own array); when
    // the edges were kept beside the whole state, that fitted
    if (uint64_t(n) + 1 + 4 * uint64_t(ends.size()) > o.memory_limit)
      out.warning = (out.warning.empty() ? "" : out.warning + "; ") +
                    std::string("the graph left after peeling does not fit in the memory given: it is loaded anyway");
    release_tail(ends);
    out.ends.swap(ends);
    return true;
  }

  // Passes over the edges in memory until nothing more is peeled. The
  // vertices left are numbered 1.. densely for these passes (their sums
  // and flags then fit the caches, where the file's numbers spread them
  // over the arrays of every vertex), the ends renumbered in place (those
  // of peeled vertices to 0), and back to the file's numbers at the end.
  // A pass skips the edges with an end peeled; they are dropped once they
  // are a quarter of those held, and at the end.
  bool continue_in_memory(Weight W, uint64_t& left, std::vector<Vertex>& ends) {
    std::vector<Vertex> file_of(1, 0);
    file_of.reserve(size_t(left) + 1);
    uint32_t* id = deg.data();  // the degrees are not needed any more
    for (Vertex v = 1; v <= n; ++v) {
      id[v] = kept[v] ? Vertex(file_of.size()) : 0;
      if (kept[v]) file_of.push_back(v);
    }
    const size_t m = file_of.size();
    std::vector<Weight> dw(m, 0), dsum(m, 0);
    std::vector<uint8_t> dkept(m, 1);
    dkept[0] = 0;
    for (size_t i = 1; i < m; ++i) {
      dw[i] = w[file_of[i]];
      dsum[i] = sum[file_of[i]];  // of the last pass: a bound until the next
    }
    for_chunks(ends.size(), [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) ends[i] = id[ends[i]];
    });
    src = memory_source(Vertex(m - 1), {}, {});
    src->memory.swap(ends);
    for (uint64_t removed = 1; removed != 0 && left != 0;) {
      Weight bound = 0;
      for (size_t i = 1; i < m; ++i)
        if (dkept[i]) bound = std::max(bound, dw[i] + dsum[i]);
      std::fill(dsum.begin(), dsum.end(), 0);
      struct Body {
        const Weight* w;
        Weight* sum;
        const uint8_t* kept;
        std::vector<uint64_t> entries;
        void take(unsigned worker, size_t, const Vertex* e, size_t count) {
          uint64_t held = 0;
          for (size_t i = 0; i < count; i += 2) {
            const Vertex a = e[i], b = e[i + 1];
            if (!kept[a] || !kept[b]) continue;
            add(sum[a], w[b]);
            add(sum[b], w[a]);
            held += 2;
          }
          entries[worker * kPad] += held;
        }
      } body{dw.data(), dsum.data(), dkept.data(), std::vector<uint64_t>(threads * kPad, 0)};
      if (!pass(body, [&] {
            std::fill(dsum.begin(), dsum.end(), 0);
            std::fill(body.entries.begin(), body.entries.end(), 0);
          })) {
        if (out.stopped) out.bound = bound;
        return false;
      }
      uint64_t entries = 0;
      for (uint64_t e : body.entries) entries += e;
      removed = 0;
      for (size_t i = 1; i < m; ++i)
        if (dkept[i] && dw[i] + dsum[i] <= W) {
          dkept[i] = 0;
          kept[file_of[i]] = 0;
          ++removed;
        }
      left -= removed;
      if (o.progress) o.progress->left.store(left);
      if (4 * entries < 3 * uint64_t(src->memory.size())) drop_dense(src->memory, dkept);
    }
    drop_dense(src->memory, dkept);
    ends.swap(src->memory);
    for_chunks(ends.size(), [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) ends[i] = file_of[ends[i]];
    });
    return true;
  }

  // Keeps the edges whose two ends are flagged in `alive`, in order.
  static void drop_dense(std::vector<Vertex>& ends, const std::vector<uint8_t>& alive) {
    size_t keep = 0;
    for (size_t i = 0; i < ends.size(); i += 2)
      if (alive[ends[i]] && alive[ends[i + 1]]) {
        ends[keep++] = ends[i];
        ends[keep++] = ends[i + 1];
      }
    ends.resize(keep);
  }

  // f(begin, end) over [0, count) in pieces on the run's threads (on this
  // one alone when no other can be had).
  template <class F>
  void for_chunks(size_t count, F f) const {
    const size_t pieces = std::min<size_t>(threads, count / 65536 + 1);
    std::vector<std::thread> pool;
    for (size_t p = 1; p < pieces; ++p) {
      const size_t begin = count * p / pieces, end = count * (p + 1) / pieces;
      try {
        pool.emplace_back([&f, begin, end] { f(begin, end); });
      } catch (const std::system_error&) {
        f(begin, end);
      }
    }
    f(0, count / pieces);
    for (std::thread& t : pool) t.join();
  }

  // The vertices left and their weights into `out`, once.
  void take_kept() {
    if (kept_taken) return;
    kept_taken = true;
    for (Vertex v = 1; v <= n; ++v)
      if (kept[v]) {
        out.kept.push_back(v);
        out.kept_weight.push_back(w[v]);
      }
  }

  Weight bound_of_all() const {
    Weight bound = 0;
    for (Vertex v = 1; v <= n; ++v) bound = std::max(bound, w[v] + sum[v]);
    return bound;
  }
};

}  // namespace

void release_tail(std::vector<Vertex>& v) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(v.data() + v.size());
  const uintptr_t room = reinterpret_cast<uintptr_t>(v.data() + v.capacity());
  const uintptr_t from = (end + uintptr_t(page) - 1) / uintptr_t(page) * uintptr_t(page);
  const uintptr_t to = room / uintptr_t(page) * uintptr_t(page);
  if (to > from + (uintptr_t(1) << 20)) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// weight 8, sum 8, degree 4, kept 1, and during the walks two masks 2 + 2
uint64_t state_bytes(uint64_t n) { return 25 * (n + 1); }

namespace {
Kernel_edges find(const std::string& path, const Pass_options& options) {
  Kernel_edges out;
  Open_result opened = open_source(path);
  if (!opened.source) {
    out.cannot_open = opened.cannot_open;
    out.error = opened.error;
    out.looks_like = opened.looks_like;
    return out;
  }
  Run r{options, out, std::move(opened.source), 1, Pass_control(), {}, {}, {}, {}, 0};
  r.threads = std::max(1u, options.threads);
  r.control.stop = options.stop;
  r.control.deadline = options.deadline;
  r.control.progress = options.progress;
  r.n = out.n = r.src->n;
  r.w = std::move(r.src->weights);
  const uint64_t need = state_bytes(r.n);
  if (need > options.memory_limit) {
    out.error = "the passes need " + std::to_string(need) + " bytes for the state of " + std::to_string(r.n) +
                " vertices, more than the memory given (" + std::to_string(options.memory_limit) + " bytes)";
    return out;
  }
  Weight total = 0;
  for (Vertex v = 1; v <= r.n; ++v) total += r.w[v];
  out.bound = total;
  r.deg.assign(size_t(r.n) + 1, 0);
  r.sum.assign(size_t(r.n) + 1, 0);
  r.kept.assign(size_t(r.n) + 1, 0);
  if (options.progress) options.progress->left.store(r.n);
  if (!r.degree_pass()) return out;
  out.bound = r.bound_of_all();
  if (!r.first_clique()) return out;
  if (options.dense.search && options.dense_vertices > 1 && out.edges >= options.dense_from_edges &&
      !r.dense_clique())
    return out;
  out.bound = std::max(out.bound, out.first_weight);
  if (!r.peel()) return out;
  std::vector<uint32_t>().swap(r.deg);
  std::vector<Weight>().swap(r.sum);
  r.take_kept();
  out.ok = true;
  return out;
}
}  // namespace

bool clique_in_file(const std::string& path, const std::vector<Vertex>& clique, Weight weight, unsigned threads,
                    std::string& why) {
  Open_result opened = open_source(path);
  if (!opened.source) {
    why = opened.error;
    return false;
  }
  Edge_source& src = *opened.source;
  std::vector<Vertex> members(clique);
  std::sort(members.begin(), members.end());
  Weight sum = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i] < 1 || members[i] > src.n || (i > 0 && members[i] == members[i - 1])) {
      why = "vertex " + std::to_string(members[i]) + " is not one of the file's, or named twice";
      return false;
    }
    sum += src.weights[members[i]];
  }
  if (sum != weight) {
    why = "its weights add up to " + std::to_string(sum) + ", not " + std::to_string(weight);
    return false;
  }
  threads = std::max(1u, threads);
  Edges_among body(src.n, members, threads);
  const Edge_sink sink = sink_of(body);
  for (;;) {
    std::string error;
    if (src.pass(sink, threads, Pass_control(), error)) break;
    if (!src.again) {
      why = error;
      return false;
    }
    for (auto& p : body.parts) p.clear();
  }
  std::vector<std::pair<Vertex, Vertex>> pairs;
  for (const auto& p : body.parts) pairs.insert(pairs.end(), p.begin(), p.end());
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  if (pairs.size() != members.size() * (members.size() - (members.empty() ? 0 : 1)) / 2) {
    why = "two of its vertices are not adjacent";
    return false;
  }
  return true;
}

Kernel_edges find_kernel(const std::string& path, const Pass_options& options) {
  struct Done {
    Pass_progress* p;
    ~Done() {
      if (p) p->finished.store(true);
    }
  } done{options.progress};
  return find(path, options);
}

}  // namespace stream
