// Fuzz target: the exact search library against brute force on graphs of
// at most 40 vertices, given as bytes (not as a file, so every input is a
// graph):
//   byte 0   n = byte % 41
//   byte 1   threads = 1 + byte % 4; the bits above: the search's switches
//            (exact/settings.h) turned off, bit 2 the first switch, and so on
//   byte 2   weights: % 3 == 0 the bytes themselves, 1 the bytes % 3 (zeros
//            and ties), 2 the bytes << 47 (near the library's limit on
//            their sum); bit 2 set: edge bits inverted (dense graphs); bit
//            3 set: the whole run (below) without its heuristic phase;
//            bit 4 set: weight splitting, the MaxSAT-style step and the
//            node reductions skipped at every node but the probes (shares
//            at 1); bit 5 set: the branch vertices heaviest first in every
//            subproblem
//   byte 3   lower bound: % 4 == 0 none, 1 the optimum, 2 the optimum - 1,
//            3 the heaviest vertex with it as the initial clique; bit 2: the
//            local search (when its switch is on) has moves before the
//            branch and bound (its cliques arrive first), else the branch
//            and bound's come first; bits 3-4: the looks at the clock (one
//            per node) before the local search's turns; bit 5: one local
//            search thread per search thread, from the start; bits 6-7:
//            where a second search is stopped, in quarters of the first
//            one's nodes
//   n bytes  the weights
//   then     one bit per pair u < v, in order: the edge u-v (0 past the end)
// The result must be a clique of the graph with its weight, proven, and the
// heaviest clique's weight (or the lower bound when that is higher); the
// stopped search's, a clique no heavier and a bound no lower than that.
// The same graph then goes through the whole exact run (exact::solve_graph:
// greedy clique, peel, the heuristic phase or not as bit 3 of byte 2 says,
// the search), which must prove the heaviest clique's weight with a clique
// of the graph.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "exact/exact.h"
#include "exact/pipeline.h"
#include "graph/from_arrays.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

using exact::Weight;

// Heaviest clique by Russian dolls: c[i] is the heaviest clique among
// vertices i..n-1, found from the last vertex down; a branch whose next
// candidate is j cannot beat sum + c[j], nor sum + the candidates' weight.
// Independent of the library and
// fast enough on dense graphs of 40 vertices.
struct Dolls {
  const std::vector<uint64_t>& adj;
  const std::vector<Weight>& w;
  std::vector<Weight> c;
  Weight best = 0;

  void grow(uint64_t cand, Weight sum) {
    if (sum > best) best = sum;
    Weight rest = 0;
    for (uint64_t x = cand; x; x &= x - 1) rest += w[size_t(__builtin_ctzll(x))];
    while (cand) {
      const int j = __builtin_ctzll(cand);
      if (sum + std::min(c[size_t(j)], rest) <= best) return;
      cand &= cand - 1;
      rest -= w[size_t(j)];
      grow(cand & adj[size_t(j)], sum + w[size_t(j)]);
    }
  }
};

Weight heaviest(const std::vector<uint64_t>& adj, const std::vector<Weight>& w) {
  const size_t n = w.size();
  Dolls d{adj, w, std::vector<Weight>(n + 1, 0)};
  for (size_t i = n; i-- > 0;) {
    d.best = d.c[i + 1];
    const uint64_t later = i + 1 >= 64 ? 0 : ~uint64_t(0) << (i + 1);
    d.grow(adj[i] & later, w[i]);
    d.c[i] = d.best;
  }
  return d.c[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Byte_source in{data, size};
  const uint32_t n = in.byte() % 41;
  const uint8_t threads_byte = in.byte();
  const int threads = 1 + threads_byte % 4;
  const exact::Settings settings = exact::switches_off(uint32_t(threads_byte >> 2));
  const uint8_t weights = in.byte();
  const uint8_t bound_byte = in.byte();
  const uint8_t bound = bound_byte % 4;
  std::vector<Weight> w(n);
  for (Weight& x : w) {
    const uint8_t b = in.byte();
    x = weights % 3 == 0 ? Weight(b) : weights % 3 == 1 ? Weight(b % 3) : Weight(b) << 47;
  }
  std::vector<uint64_t> adj(n, 0);
  uint8_t bits = 0;
  int left = 0;
  for (uint32_t u = 0; u < n; ++u)
    for (uint32_t v = u + 1; v < n; ++v) {
      if (left == 0) {
        bits = in.byte();
        left = 8;
      }
      const bool edge = ((bits & 1) != 0) != ((weights & 4) != 0);
      bits >>= 1;
      --left;
      if (edge) {
        adj[u] |= uint64_t(1) << v;
        adj[v] |= uint64_t(1) << u;
      }
    }
  exact::Csr_graph g;
  g.n = n;
  g.weights = w;
  g.offsets.push_back(0);
  for (uint32_t v = 0; v < n; ++v) {
    for (uint32_t u = 0; u < n; ++u)
      if (adj[v] >> u & 1) g.neighbors.push_back(u);
    g.offsets.push_back(g.neighbors.size());
  }
  check(exact::check_graph(g).empty(), "a well-formed graph was refused");
  const Weight optimum = heaviest(adj, w);

  exact::Options o;
  o.threads = threads;
  o.settings = settings;
  o.settings.check_every = 1;
  o.settings.local_first_moves = bound_byte & 4 ? 500 : 0;
  o.settings.local_after_checks = uint32_t(bound_byte >> 3 & 3);
  o.settings.local_turn_moves = 16;
  // every proof taken for a long one: the local search's extra moves too
  if (bound_byte & 64) {
    o.settings.local_long_nodes = 1;
    o.settings.local_long_share = 1;
    o.settings.local_long_turn = 8;
  }
  if (weights & 16)
    o.settings.maxsat_min_share = o.settings.maxsat_min_share_by_degree = o.settings.reduce_min_share =
        o.settings.split_min_share = o.settings.root_check_min_share = 1;
  if (weights & 32) o.settings.heaviest_first_density = 0;
  if (bound_byte & 32) {
    o.settings.local_threads_per = 1;
    o.settings.local_delay = o.settings.local_delay_more = 0;
  }
  if (bound == 1) o.lower_bound = optimum;
  if (bound == 2) o.lower_bound = std::max<Weight>(0, optimum - 1);
  if (bound == 3 && n > 0) {
    const uint32_t v = uint32_t(std::max_element(w.begin(), w.end()) - w.begin());
    o.lower_bound = w[v];
    o.initial_clique = {v};
  }
  const exact::Result r = exact::solve(g, o);
  check(r.ok, "the search refused a valid input");
  check(r.proven, "the search did not finish without a limit");
  check(r.upper_bound == r.weight, "a proven result with an upper bound above its weight");
  check(r.weight == std::max(optimum, o.lower_bound), "wrong optimum");
  Weight sum = 0;
  for (size_t i = 0; i < r.clique.size(); ++i) {
    check(r.clique[i] < n, "clique vertex out of range");
    check(i == 0 || r.clique[i - 1] < r.clique[i], "clique not ascending");
    sum += w[r.clique[i]];
    for (size_t j = 0; j < i; ++j) check(adj[r.clique[i]] >> r.clique[j] & 1, "clique vertices not adjacent");
  }
  if (!r.clique.empty() || bound != 1) check(sum == r.weight, "clique weight differs from the result's");
  check(n == 0 || !r.clique.empty() || bound == 1 || bound == 2, "no clique returned");
  check(r.improved == (r.weight > o.lower_bound), "improved flag wrong");
  for (size_t i = 0; i < r.history.size(); ++i)
    check(r.history[i].weight > (i ? r.history[i - 1].weight : o.lower_bound), "history not rising");
  check(r.history.empty() || r.history.back().weight == r.weight, "history does not end at the result");

  // The same search stopped part-way: its bound stays a bound.
  exact::Options part = o;
  part.settings.check_every = 1;
  part.settings.node_limit = uint32_t(1 + r.nodes * (bound_byte >> 6) / 4);
  part.settings.tighten_share = 1e6;  // its bounds lowered after a stop of microseconds
  const exact::Result s = exact::solve(g, part);
  const Weight want = std::max(optimum, o.lower_bound);
  check(s.ok, "the stopped search failed");
  check(s.weight <= want && s.upper_bound >= want, "the stopped search's bound is below the optimum");
  check(!s.proven || s.weight == want, "the stopped search proved a wrong optimum");

  // The whole run, on the graph as a store (vertex v is v + 1 there).
  std::vector<int64_t> store_weights(w.begin(), w.end()), ends;
  for (uint32_t u = 0; u < n; ++u)
    for (uint32_t v = u + 1; v < n; ++v)
      if (adj[u] >> v & 1) {
        ends.push_back(u);
        ends.push_back(v);
      }
  Graph graph;
  const From_arrays_report report = graph_from_arrays(n, store_weights.data(), ends.data(), ends.size(), graph);
  if (!report.error.empty()) return 0;  // sums past the store's limit, which the search's own graph allows
  exact::Pipeline_options po;
  po.threads = threads;
  po.settings = settings;
  po.heuristic_seconds = 0.001;
  if (weights & 8) po.heuristic_max_entries = 0;
  const exact::Pipeline_result pr = exact::solve_graph(std::move(graph), po);
  check(pr.ok, "the whole run failed");
  check(pr.proven && pr.upper_bound == pr.weight, "the whole run did not prove its result");
  check(pr.weight == optimum, "the whole run found a wrong optimum");
  sum = 0;
  for (size_t i = 0; i < pr.clique.size(); ++i) {
    check(pr.clique[i] >= 1 && pr.clique[i] <= int64_t(n), "whole run: clique vertex out of range");
    check(i == 0 || pr.clique[i - 1] < pr.clique[i], "whole run: clique not ascending");
    const size_t a = size_t(pr.clique[i] - 1);
    sum += w[a];
    for (size_t j = 0; j < i; ++j) check(adj[a] >> size_t(pr.clique[j] - 1) & 1, "whole run: clique vertices not adjacent");
  }
  check(sum == pr.weight, "whole run: clique weight differs from the result's");
  return 0;
}
