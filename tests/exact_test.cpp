// Exact search library: results against brute force on random graphs, the
// proven optima of the fixture graphs, the CSR built from the graph store,
// input checks, and early stops (never a wrong `proven`).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "exact/bound.h"
#include "exact/branch.h"
#include "exact/exact.h"
#include "exact/from_store.h"
#include "exact/kernel.h"
#include "exact/local_order.h"
#include "exact/proof_estimate.h"
#include "exact/row_width.h"
#include "exact/state.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tests/test_util.h"

namespace {

using exact::Csr_graph;
using exact::Weight;

Csr_graph from_edges(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                     const std::vector<Weight>& weights) {
  std::vector<std::vector<uint32_t>> lists(n);
  for (auto [u, v] : edges) {
    lists[u].push_back(v);
    lists[v].push_back(u);
  }
  Csr_graph g;
  g.n = n;
  g.weights = weights;
  g.offsets.push_back(0);
  for (auto& l : lists) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
    g.neighbors.insert(g.neighbors.end(), l.begin(), l.end());
    g.offsets.push_back(g.neighbors.size());
  }
  return g;
}

bool adjacent(const Csr_graph& g, uint32_t u, uint32_t v) {
  return std::binary_search(g.neighbors.begin() + long(g.offsets[u]), g.neighbors.begin() + long(g.offsets[u + 1]), v);
}

// Heaviest clique weight by plain branching over bit sets (n <= 64).
Weight brute_force(const Csr_graph& g) {
  std::vector<uint64_t> adj(g.n, 0);
  for (uint32_t v = 0; v < g.n; ++v)
    for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) adj[v] |= uint64_t(1) << g.neighbors[e];
  Weight best = 0;
  // bounded by the weight of all candidates, as a plain branching would
  // take 2^40 steps on a complete graph
  std::function<void(uint64_t, Weight)> grow = [&](uint64_t cand, Weight sum) {
    best = std::max(best, sum);
    Weight rest = 0;
    for (uint64_t c = cand; c; c &= c - 1) rest += g.weights[__builtin_ctzll(c)];
    while (cand && sum + rest > best) {
      const int v = __builtin_ctzll(cand);
      cand &= cand - 1;
      grow(cand & adj[v], sum + g.weights[v]);
      rest -= g.weights[v];
    }
  };
  grow(g.n == 64 ? ~uint64_t(0) : (uint64_t(1) << g.n) - 1, 0);
  return best;
}

// The result's clique is a clique of g with the result's weight.
void expect_valid(const Csr_graph& g, const exact::Result& r) {
  ASSERT_TRUE(r.ok) << r.error;
  Weight sum = 0;
  for (size_t i = 0; i < r.clique.size(); ++i) {
    ASSERT_LT(r.clique[i], g.n);
    sum += g.weights[r.clique[i]];
    if (i > 0) {
      EXPECT_LT(r.clique[i - 1], r.clique[i]) << "clique not ascending";
    }
    for (size_t j = 0; j < i; ++j) EXPECT_TRUE(adjacent(g, r.clique[j], r.clique[i]));
  }
  EXPECT_EQ(sum, r.weight);
  EXPECT_GE(r.upper_bound, r.weight);
  if (r.proven) {
    EXPECT_EQ(r.upper_bound, r.weight);
  }
}

struct Random_case {
  uint32_t n;
  double density;
  // "small", "zero" (many zeros), "huge", "unit", "spread" (1..200, as
  // the weighted benchmark graphs: colour classes of mixed weights, where
  // the bound reads a class by the heaviest member left)
  const char* weights;
};

Csr_graph random_graph(const Random_case& c, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coin(0, 1);
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (uint32_t u = 0; u < c.n; ++u)
    for (uint32_t v = u + 1; v < c.n; ++v)
      if (coin(rng) < c.density) edges.push_back({u, v});
  std::vector<Weight> w(c.n);
  const std::string kind = c.weights;
  for (Weight& x : w) {
    if (kind == "small") x = Weight(rng() % 10 + 1);
    else if (kind == "zero") x = coin(rng) < 0.5 ? 0 : Weight(rng() % 5);
    else if (kind == "huge") x = Weight(rng() % (uint64_t(1) << 55));
    else if (kind == "spread") x = Weight(rng() % 200 + 1);
    else x = 1;
  }
  return from_edges(c.n, edges, w);
}

class Exact_random : public ::testing::TestWithParam<Random_case> {};

// Every combination of the switches of settings.h (a bound, a reduction or
// an order off, the local search beside the branch and bound or not), by
// the seed, on one or four threads; every third with the limits as tight
// as they go (the MaxSAT-style step given up at its first failure, no
// domination, the clock read at every node, no node shared below the
// root); every other seed with weight splitting, the MaxSAT-style step and
// the node reductions always run, or skipped but at the nodes that probe
// them, and of the others every other with the branch vertices heaviest
// first in every subproblem or in none. The
// local search, where on, takes part from the start: on every other seed
// it has the first moves (its cliques arrive first), else the branch and
// bound's cliques come first and are handed to it; with four threads, four
// local search threads from the start.
exact::Settings combination(uint64_t seed) {
  exact::Settings s = exact::switches_off(uint32_t(seed % (uint64_t(1) << exact::switch_count())));
  if (seed % 3 == 0) {
    s.maxsat_failures = 1;
    s.domination_misses = 0;
    s.check_every = 1;
    s.share_max_depth = 0;
  }
  // the steps that run only where they lately paid: always, or only at the
  // nodes that probe whether they pay
  if (seed % 4 == 1) s.maxsat_min_share = s.maxsat_min_share_by_degree = s.reduce_min_share = s.split_min_share =
        s.root_check_min_share = 0;
  if (seed % 4 == 3) s.maxsat_min_share = s.maxsat_min_share_by_degree = s.reduce_min_share = s.split_min_share =
        s.root_check_min_share = 1;
  // the branch vertices heaviest first in every subproblem, or in none
  if (seed % 4 == 2) s.heaviest_first_density = seed % 8 == 2 ? 0 : 2;
  s.local_first_moves = seed % 2 == 0 ? 2000 : 0;
  s.local_after_checks = uint32_t(seed % 5);
  s.local_turn_moves = uint32_t(1 + seed % 7 * 20);
  if (seed % 3 == 1) {  // every proof guessed long: more moves from the first turn
    s.local_long_nodes = 1;
    s.local_long_share = 0.5;
    s.local_long_turn = 10;
  }
  s.local_threads_per = 1;
  s.local_delay = s.local_delay_more = 0;
  return s;
}

TEST_P(Exact_random, EqualsBruteForce) {
  const Random_case c = GetParam();
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const Csr_graph g = random_graph(c, seed * 7919 + c.n);
    const Weight want = brute_force(g);
    for (int run = 0; run < 3; ++run) {
      const int threads = run == 0 ? 1 : run == 1 ? 4 : 1 + int(seed / 2 % 2) * 3;
      exact::Options o;
      o.threads = threads;
      if (run == 2) o.settings = combination(seed);
      const exact::Result r = exact::solve(g, o);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads) +
                   (run == 2 ? ", settings " + std::to_string(seed % (uint64_t(1) << exact::switch_count())) : ""));
      expect_valid(g, r);
      EXPECT_TRUE(r.proven);
      EXPECT_EQ(r.weight, want);
      if (g.n > 0) {
        EXPECT_FALSE(r.clique.empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Exact_random,
                         ::testing::Values(Random_case{0, 0.0, "small"}, Random_case{1, 0.0, "zero"},
                                           Random_case{8, 0.5, "small"}, Random_case{20, 0.1, "small"},
                                           Random_case{20, 0.9, "zero"}, Random_case{30, 0.3, "huge"},
                                           Random_case{30, 0.6, "unit"}, Random_case{40, 0.25, "small"},
                                           Random_case{40, 0.5, "zero"}, Random_case{40, 0.75, "huge"},
                                           Random_case{40, 0.95, "small"}, Random_case{40, 1.0, "unit"},
                                           Random_case{30, 0.5, "spread"}, Random_case{40, 0.7, "spread"},
                                           Random_case{40, 0.85, "spread"}, Random_case{50, 0.9, "spread"}));

// The bound's copies with the processor's wider instructions take the same
// steps as the plain ones: one thread, the same nodes, clique and bound, on rows of one word to past
// sixteen (the generic loops) and weights of every kind; the dense ones
// stopped at a node limit or proven before it.
TEST(Exact, WideInstructionsTakeTheSameSteps) {
  if (!exact::wide_instructions_available()) GTEST_SKIP() << "no wider instructions on this processor";
  struct Case {
    Random_case graph;
    uint32_t node_limit;
  };
  const Case cases[] = {{{50, 0.9, "spread"}, 0},     {{70, 0.6, "zero"}, 0},      {{120, 0.5, "huge"}, 0},
                        {{150, 0.95, "small"}, 4000}, {{260, 0.9, "spread"}, 4000}, {{400, 0.3, "unit"}, 0},
                        {{520, 0.85, "zero"}, 3000},  {{700, 0.92, "small"}, 2000}, {{1150, 0.93, "spread"}, 1000}};
  for (const Case& c : cases) {
    const Csr_graph g = random_graph(c.graph, c.graph.n);
    exact::Result plain;
    for (int wide = 0; wide < 2; ++wide) {
      exact::Options o;
      o.settings.wide_instructions = wide == 1;
      o.settings.node_limit = c.node_limit;
      o.settings.tighten_seconds = 0;  // the bound of a stopped search lowered for no time: no clock in it
      const exact::Result r = exact::solve(g, o);
      expect_valid(g, r);
      if (wide == 0) {
        plain = r;
        continue;
      }
      SCOPED_TRACE("n " + std::to_string(c.graph.n));
      EXPECT_EQ(r.nodes, plain.nodes);
      EXPECT_EQ(r.clique, plain.clique);
      EXPECT_EQ(r.upper_bound, plain.upper_bound);
    }
    if (c.node_limit == 0) {
      EXPECT_TRUE(plain.proven);
    }
  }
}

// The colouring and weight splitting of a node against their rules
// written out plainly, class by class and member by member: each candidate
// in order into the first class free of it whose bound holds it, else the
// free class it raises least (the first on ties), else a class of its own,
// while the sum stays within the limit, the others branch vertices; then
// each branch vertex, from the back, spread over the classes free of it
// while its weight lasts, with a class of its own for the rest if that fits.
// Random subproblems of one word to past sixteen (the generic loops), few
// classes and past 64, ties of weight, and limits from nothing to none.
TEST(Exact, ColouringAndSplittingFollowTheirRules) {
  struct Plain_class {
    std::vector<uint32_t> members;  // in the order they joined
    Weight cap = 0;
    uint32_t top = 0, size = 0;
  };
  std::mt19937_64 rng(2027);
  const uint32_t sizes[] = {1, 7, 40, 64, 65, 130, 200, 300, 1090};
  const double densities[] = {0.05, 0.3, 0.5, 0.8, 0.97};
  uint32_t many_classes = 0, split_any = 0, branched = 0;
  // one scratch for all, as a search reuses it from node to node
  exact::Bound_scratch bound;
  exact::size_bound_scratch(bound, 1090, 18, false);
  exact::Colour_classes& cc = bound.classes;
  for (uint32_t k : sizes)
    for (double density : densities)
      for (int round = 0; round < 6; ++round) {
        exact::Subproblem sub;
        sub.k = k;
        sub.words = (k + 63) / 64;
        sub.weight.resize(k);
        const Weight spread = round == 0 ? 3 : 1000;  // many ties, or few
        for (Weight& x : sub.weight) x = 1 + Weight(rng() % uint64_t(spread));
        sub.adj.assign(size_t(k) * sub.words, 0);
        for (uint32_t u = 0; u < k; ++u)
          for (uint32_t v = u + 1; v < k; ++v)
            if (double(rng() % 1000) < density * 1000) {
              exact::set_bit(sub.adj.data() + size_t(u) * sub.words, v);
              exact::set_bit(sub.adj.data() + size_t(v) * sub.words, u);
            }
        auto adjacent = [&](uint32_t u, uint32_t v) { return exact::test_bit(sub.row(u), v); };
        std::vector<uint64_t> P(sub.words, 0);
        const uint32_t keep = round == 2 ? 500 : 1000;  // per mille of the vertices
        Weight total = 0;
        for (uint32_t v = 0; v < k; ++v)
          if (rng() % 1000 < keep) {
            exact::set_bit(P.data(), v);
            total += sub.weight[v];
          }
        // no limit, a random one, or one near the sum of a colouring's classes
        Weight limit = round == 1 ? total : Weight(rng() % uint64_t(total + 1));
        if (round >= 3) {
          std::vector<uint32_t> none;
          limit = exact::colour_classes(cc, sub, P.data(), total, none) * Weight(round + 3) / 10;
        }
        SCOPED_TRACE("k " + std::to_string(k) + ", density " + std::to_string(density) + ", round " +
                     std::to_string(round));

        // the rules, plainly
        std::vector<Plain_class> plain;
        std::vector<uint32_t> plain_branch;
        Weight plain_sum = 0;
        auto free_of = [&](const Plain_class& c, uint32_t x) {
          for (uint32_t m : c.members)
            if (adjacent(x, m)) return false;
          return true;
        };
        for (uint32_t x = 0; x < k; ++x) {
          if (!exact::test_bit(P.data(), x)) continue;
          const Weight wx = sub.weight[x];
          int64_t into = -1;
          Weight raise = wx;
          for (size_t c = 0; c < plain.size(); ++c) {
            if (!free_of(plain[c], x)) continue;
            if (plain[c].cap >= wx) {
              into = int64_t(c);
              raise = 0;
              break;
            }
            if (wx - plain[c].cap < raise) {
              into = int64_t(c);
              raise = wx - plain[c].cap;
            }
          }
          if (raise > limit - plain_sum) {
            plain_branch.push_back(x);
            continue;
          }
          if (into < 0) {
            plain.push_back({{}, 0, x, 0});
            into = int64_t(plain.size() - 1);
          }
          Plain_class& c = plain[size_t(into)];
          if (c.members.empty() || wx > sub.weight[c.top]) c.top = x;
          c.members.push_back(x);
          c.cap += raise;
          ++c.size;
          plain_sum += raise;
        }

        auto same_classes = [&](const char* after) {
          SCOPED_TRACE(after);
          ASSERT_EQ(cc.count, plain.size());
          for (uint32_t c = 0; c < cc.count; ++c) {
            const Plain_class& p = plain[c];
            EXPECT_EQ(cc.cap[c], p.cap) << "class " << c;
            EXPECT_EQ(cc.top[c], p.top) << "class " << c;
            EXPECT_EQ(cc.size[c], p.size) << "class " << c;
            std::vector<uint64_t> members(sub.words, 0), nbrs(sub.words, 0);
            for (uint32_t m : p.members) {
              exact::set_bit(members.data(), m);
              for (uint32_t j = 0; j < sub.words; ++j) nbrs[j] |= sub.row(m)[j];
            }
            EXPECT_EQ(std::vector<uint64_t>(cc.members.begin() + long(c) * sub.words,
                                            cc.members.begin() + long(c + 1) * sub.words),
                      members)
                << "class " << c;
            EXPECT_EQ(std::vector<uint64_t>(cc.nbrs.begin() + long(c) * sub.words,
                                            cc.nbrs.begin() + long(c + 1) * sub.words),
                      nbrs)
                << "class " << c;
          }
        };
        std::vector<uint32_t> branch;
        const Weight sum = exact::colour_classes(cc, sub, P.data(), limit, branch);
        EXPECT_EQ(sum, plain_sum);
        EXPECT_EQ(branch, plain_branch);
        same_classes("colouring");
        for (const Plain_class& p : plain)
          for (uint32_t m : p.members) EXPECT_EQ(&plain[cc.member_class[m]], &p) << "member " << m;
        many_classes += plain.size() > 64;
        branched += !plain_branch.empty();

        // weight splitting, plainly: a class's members now include the
        // vertices split into it, a class of the rest has no weight of its own
        std::vector<std::vector<uint32_t>> plain_use(k);
        for (size_t b = plain_branch.size(); b-- > 0;) {
          const uint32_t x = plain_branch[b];
          Weight rest = sub.weight[x];
          std::vector<uint32_t> use;
          for (size_t c = 0; c < plain.size() && rest > 0; ++c) {
            if (!free_of(plain[c], x)) continue;
            rest -= plain[c].cap;
            use.push_back(uint32_t(c));
          }
          rest = std::max<Weight>(rest, 0);
          if (rest > limit - plain_sum) continue;
          if (rest > 0) {
            plain.push_back({{}, rest, x, 0});
            use.push_back(uint32_t(plain.size() - 1));
            plain_sum += rest;
          }
          for (uint32_t c : use) {
            Plain_class& p = plain[c];
            const Weight wt = sub.weight[p.top];
            if (p.size == 0 || sub.weight[x] > wt || (sub.weight[x] == wt && x < p.top)) p.top = x;
            p.members.push_back(x);
            ++p.size;
          }
          plain_use[x] = use;
          plain_branch.erase(plain_branch.begin() + long(b));
        }
        const Weight split_sum = exact::split_weights(cc, bound.split, sub, limit, sum, branch);
        EXPECT_EQ(split_sum, plain_sum);
        EXPECT_EQ(branch, plain_branch);
        same_classes("splitting");
        for (uint32_t x = 0; x < k; ++x) {
          if (plain_use[x].empty()) continue;
          split_any += plain_use[x].size() > 1;
          std::vector<uint32_t> use = {cc.member_class[x]};
          for (auto [v, c] : cc.extra)
            if (v == x) use.push_back(c);
          EXPECT_EQ(use, plain_use[x]) << "vertex " << x;
          EXPECT_EQ(exact::test_bit(cc.split.data(), x), plain_use[x].size() > 1) << "vertex " << x;
        }
      }
  // the cases reach what they are for
  EXPECT_GT(many_classes, 0u);
  EXPECT_GT(split_any, 0u);
  EXPECT_GT(branched, 0u);
}

// Regular graphs (circulants: i ~ j when |i - j| mod n is in a set of
// distances) are numbered by weight, the lightest first, in the kernel and
// its subproblems; the optimum is the same with that order or without it,
// on one thread or four.
TEST(Exact, RegularGraphsNumberedByWeight) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 24; ++round) {
    const uint32_t n = 6 + uint32_t(rng() % 59);
    std::vector<bool> distance(n / 2 + 1, false);
    for (uint32_t d = 1; d <= n / 2; ++d) distance[d] = rng() % 100 < uint64_t(30 + round * 3);
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (uint32_t u = 0; u < n; ++u)
      for (uint32_t v = u + 1; v < n; ++v)
        if (distance[std::min(v - u, n - (v - u))]) edges.push_back({u, v});
    std::vector<Weight> w(n);
    for (Weight& x : w) x = Weight(1 + rng() % (round % 3 ? 200 : 2));
    const Csr_graph g = from_edges(n, edges, w);
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n));
    exact::Kernel k;
    ASSERT_TRUE(exact::build_kernel(g, 0, k));
    if (!edges.empty()) {
      EXPECT_TRUE(k.by_weight);
      EXPECT_TRUE(std::is_sorted(k.weight.begin(), k.weight.end()));
    }
    const Weight want = brute_force(g);
    for (bool by_weight : {true, false})
      for (int threads : {1, 4}) {
        exact::Options o;
        o.threads = threads;
        o.settings.regular_by_weight = by_weight;
        const exact::Result r = exact::solve(g, o);
        expect_valid(g, r);
        EXPECT_TRUE(r.proven);
        EXPECT_EQ(r.weight, want) << "by weight " << by_weight << ", threads " << threads;
      }
  }
}

// A lower bound from elsewhere: nothing heavier means the initial clique
// (or none) comes back unproven-heavier but proven; a higher lower bound
// than the optimum is kept as the weight without a clique.
TEST(Exact, LowerBoundAndInitialClique) {
  const Csr_graph g = random_graph({30, 0.5, "small"}, 3);
  const Weight opt = brute_force(g);
  exact::Options o;
  o.lower_bound = opt;
  exact::Result r = exact::solve(g, o);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.proven);
  EXPECT_FALSE(r.improved);
  EXPECT_EQ(r.weight, opt);

  o.lower_bound = opt - 1;
  r = exact::solve(g, o);
  expect_valid(g, r);
  EXPECT_TRUE(r.improved);
  EXPECT_EQ(r.weight, opt);

  o.lower_bound = g.weights[0];
  o.initial_clique = {0};
  r = exact::solve(g, o);
  expect_valid(g, r);
  EXPECT_EQ(r.weight, opt);

  o.initial_clique = {0, 1};  // weight differs from the bound, or not a clique
  r = exact::solve(g, o);
  EXPECT_FALSE(r.ok);
}

TEST(Exact, RejectsBadGraphs) {
  const Csr_graph good = from_edges(3, {{0, 1}, {1, 2}}, {1, 2, 3});
  ASSERT_EQ(exact::check_graph(good), "");
  std::vector<std::pair<const char*, Csr_graph>> bad;
  Csr_graph g = good;
  g.neighbors[0] = 2;  // 0-2 at one end only, and 1-0 at one end only
  bad.push_back({"one end", g});
  g = good;
  g.weights[1] = -1;
  bad.push_back({"negative", g});
  g = good;
  g.weights[0] = exact::kMaxTotalWeight;
  bad.push_back({"more than", g});
  g = good;
  g.neighbors[1] = 1;  // vertex 1 lists itself
  bad.push_back({"own neighbor", g});
  g = good;
  g.neighbors[1] = 7;
  bad.push_back({"out of range", g});
  g = from_edges(3, {{0, 1}, {0, 2}}, {1, 1, 1});
  std::swap(g.neighbors[0], g.neighbors[1]);
  bad.push_back({"ascending", g});
  g = good;
  g.offsets.pop_back();
  bad.push_back({"n + 1", g});
  // a path over several of the threads' chunks of vertices, with faults
  // in two of them: the first vertex's is the one named
  const uint32_t n = 20000;
  std::vector<std::pair<uint32_t, uint32_t>> path;
  for (uint32_t v = 0; v + 1 < n; ++v) path.push_back({v, v + 1});
  const Csr_graph long_path = from_edges(n, path, std::vector<Weight>(n, 1));
  ASSERT_EQ(exact::check_graph(long_path, 4), "");
  g = long_path;
  g.neighbors[g.offsets[15000]] = 15000;    // lists itself
  g.neighbors[g.offsets[9000] + 1] = 8998;  // not ascending
  bad.push_back({"neighbors of vertex 9000 are not ascending", g});
  g = long_path;
  g.neighbors[g.offsets[12345] + 1] = 12347;  // 12345-12347 at one end only
  bad.push_back({"edge 12345-12347 is listed at one end only", g});
  g = long_path;
  g.weights[17000] = -1;
  g.neighbors[g.offsets[13000]] = 13000;
  bad.push_back({"vertex 13000 is its own neighbor", g});
  for (auto& [what, graph] : bad) {
    const std::string error = exact::check_graph(graph);
    EXPECT_NE(error.find(what), std::string::npos) << what << ": " << error;
    EXPECT_EQ(exact::check_graph(graph, 4), error) << what;
    for (int threads : {1, 4}) {
      exact::Options o;
      o.threads = threads;
      const exact::Result r = exact::solve(graph, o);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, error);
    }
  }
}

// The kernel built on several threads is the one of one thread, whatever
// the incumbent peels (nothing, some, everything).
TEST(Exact, KernelOnThreadsIsTheKernelOfOneThread) {
  std::mt19937_64 rng(5);
  const uint32_t n = 30000;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::set<std::pair<uint32_t, uint32_t>> seen;
  // a few hubs and many light vertices, so that the peel cascades
  for (int i = 0; i < 200000; ++i) {
    uint32_t u = uint32_t(rng() % n), v = uint32_t(rng() % (i % 3 ? n : 64));
    if (u == v) continue;
    if (u > v) std::swap(u, v);
    if (seen.insert({u, v}).second) edges.push_back({u, v});
  }
  std::vector<Weight> w(n);
  for (uint32_t v = 0; v < n; ++v) w[v] = Weight(1 + rng() % 200);
  const Csr_graph g = from_edges(n, edges, w);
  for (Weight incumbent : {Weight(0), Weight(900), Weight(2500), Weight(1) << 40}) {
    SCOPED_TRACE(incumbent);
    exact::Kernel one, four, in_place;
    ASSERT_TRUE(exact::build_kernel(g, incumbent, one, nullptr, 1));
    ASSERT_TRUE(exact::build_kernel(g, incumbent, four, nullptr, 4));
    // and built in the graph's own lists (many chunks of vertices)
    Csr_graph copy = g;
    ASSERT_TRUE(exact::build_kernel(copy, incumbent, in_place, nullptr, 4, true, &copy.neighbors));
    for (const exact::Kernel* k : {&four, &in_place}) {
      EXPECT_EQ(one.n, k->n);
      EXPECT_EQ(one.begin, k->begin);
      EXPECT_EQ(one.earlier, k->earlier);
      EXPECT_EQ(one.weight, k->weight);
      EXPECT_EQ(one.earlier_weight, k->earlier_weight);
      EXPECT_EQ(one.original, k->original);
      EXPECT_EQ(one.max_earlier, k->max_earlier);
    }
    if (incumbent == 900) {
      EXPECT_LT(one.n, n);
    }
  }
}

// The local numbering is the weighted degeneracy order by its definition:
// the vertex of least weight plus neighbor weight among those left (the
// lighter, then the lower row, on ties; by degree: of fewest neighbors
// left, the heavier, then the lower row) goes last, its neighbors' scores
// drop by its weight (by one).
// Rows over several words, neighbors outside the candidates (not counted),
// and weights with many ties; the weighted scores summed from the rows or
// given.
TEST(Exact, LocalOrderIsTheWeightedDegeneracyOrder) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    const bool by_degree = round >= 60;
    const uint32_t rows = 1 + uint32_t(rng() % 150), words = (rows + 63) / 64;
    const double density = double(rng() % 100) / 100;
    std::vector<uint64_t> matrix(size_t(rows) * words, 0), alive(words, 0);
    std::vector<Weight> weight(rows);
    for (uint32_t i = 0; i < rows; ++i) weight[i] = Weight(1 + rng() % (round % 2 ? 3 : 1000));
    for (uint32_t i = 0; i < rows; ++i)
      for (uint32_t j = i + 1; j < rows; ++j)
        if (double(rng() % 1000) < density * 1000) {
          exact::set_bit(matrix.data() + size_t(i) * words, j);
          exact::set_bit(matrix.data() + size_t(j) * words, i);
        }
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < rows; ++i)
      if (rng() % 4) {
        order.push_back(i);
        exact::set_bit(alive.data(), i);
      }
    std::shuffle(order.begin(), order.end(), rng);
    // by the definition, one vertex at a time
    std::vector<uint32_t> left = order, expected(order.size());
    for (size_t n = left.size(); n > 0; --n) {
      auto score = [&](uint32_t v) {
        Weight s = by_degree ? 0 : weight[v];
        for (uint32_t u : left)
          if (exact::test_bit(matrix.data() + size_t(v) * words, u)) s += by_degree ? 1 : weight[u];
        return std::make_tuple(s, by_degree ? -weight[v] : weight[v], v);
      };
      auto least = std::min_element(left.begin(), left.end(), [&](uint32_t a, uint32_t b) { return score(a) < score(b); });
      expected[n - 1] = *least;
      left.erase(least);
    }
    // from the rows, and from the neighbor weights given (the same order)
    std::vector<Weight> neighbor_weight(rows, 0);
    for (uint32_t v : order)
      for (uint32_t u : order)
        if (exact::test_bit(matrix.data() + size_t(v) * words, u)) neighbor_weight[v] += weight[u];
    std::vector<uint32_t> given = order;
    exact::Worker worker;
    exact::degeneracy_order(worker, matrix.data(), words, alive.data(), weight.data(), order, by_degree);
    EXPECT_EQ(order, expected);
    if (!by_degree) {
      exact::degeneracy_order(worker, matrix.data(), words, alive.data(), weight.data(), given, false,
                              neighbor_weight.data());
      EXPECT_EQ(given, expected);
    }
  }
}

// A subproblem's matrix is the kernel's adjacency among its candidates in
// the subproblem's own numbering: rows of several words (renumbered by
// 64 x 64 blocks) on dense graphs, single words and bit by bit on small
// sparse ones; with nothing to beat, every earlier neighbor is a candidate,
// and against its weight times the density the reduction leaves some out.
TEST(Exact, SubproblemMatrixIsTheKernelAdjacency) {
  for (const Random_case& c : {Random_case{200, 0.8, "spread"}, Random_case{150, 0.5, "small"},
                               Random_case{90, 0.95, "spread"}, Random_case{60, 0.3, "zero"}}) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.density));
    const Csr_graph g = random_graph(c, c.n);
    exact::Kernel kernel;
    ASSERT_TRUE(exact::build_kernel(g, -1, kernel));
    auto adjacent = [&](uint32_t u, uint32_t v) {
      if (u < v) std::swap(u, v);
      return std::binary_search(kernel.earlier.begin() + long(kernel.begin[u]),
                                kernel.earlier.begin() + long(kernel.begin[u + 1]), v);
    };
    exact::Shared shared;
    shared.kernel = &kernel;
    exact::Worker worker;
    exact::prepare_worker(worker, shared);
    uint32_t multi_word = 0, reduced = 0;
    for (uint32_t pos = 0; pos < 2 * kernel.n; ++pos) {
      const uint32_t root = pos / 2;
      const Weight best = pos % 2 ? Weight(double(kernel.earlier_weight[root]) * c.density) : -1;
      const std::shared_ptr<exact::Subproblem> sub = exact::build_subproblem(worker, root, best);
      const std::vector<uint32_t> earlier(kernel.earlier.begin() + long(kernel.begin[root]),
                                          kernel.earlier.begin() + long(kernel.begin[root + 1]));
      if (earlier.empty()) {
        EXPECT_FALSE(sub);
        continue;
      }
      if (!sub) {
        EXPECT_EQ(pos % 2, 1u);
        continue;
      }
      std::vector<uint32_t> vertices = sub->vertex;
      std::sort(vertices.begin(), vertices.end());
      if (pos % 2 == 0) {
        ASSERT_EQ(vertices, earlier);
      }
      ASSERT_TRUE(std::includes(earlier.begin(), earlier.end(), vertices.begin(), vertices.end()));
      reduced += vertices.size() < earlier.size();
      multi_word += sub->words > 1;
      for (uint32_t a = 0; a < sub->k; ++a)
        for (uint32_t b = 0; b < sub->words * 64; ++b)
          ASSERT_EQ(exact::test_bit(sub->row(a), b), b < sub->k && b != a && adjacent(sub->vertex[a], sub->vertex[b]))
              << "subproblem " << pos << ", rows " << a << " and " << b;
    }
    if (c.density >= 0.8) {
      EXPECT_GT(multi_word, 0u);
    }
    EXPECT_GT(reduced, 0u);
  }
}

// A subproblem is numbered by degree where its weights fall as its degrees
// rise: only its candidates' rows and the edges among them count, and a
// constant weight or degree is no trend either way.
TEST(Exact, WeightFallsWithDegree) {
  struct Case {
    const char* what;
    uint32_t rows;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<Weight> weight;
    std::vector<uint32_t> candidates;
    double below;
    bool falls;
  };
  // a star on 0 with leaves 1..4; 5 and 6 hang on the leaves
  const std::vector<std::pair<uint32_t, uint32_t>> star = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
  std::vector<std::pair<uint32_t, uint32_t>> star_outside = star;
  for (uint32_t leaf = 1; leaf <= 4; ++leaf) star_outside.push_back({leaf, 5}), star_outside.push_back({leaf, 6});
  const Case cases[] = {
      {"light hub, heavy leaves", 5, star, {1, 9, 8, 9, 7}, {0, 1, 2, 3, 4}, 0.3, true},
      {"heavy hub", 5, star, {9, 1, 2, 1, 3}, {0, 1, 2, 3, 4}, 0.3, false},
      {"equal weights", 5, star, {4, 4, 4, 4, 4}, {0, 1, 2, 3, 4}, 0.3, false},
      {"equal degrees", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {1, 5, 2, 8}, {0, 1, 2, 3}, 0.3, false},
      {"edges to rows outside", 7, star_outside, {1, 9, 8, 9, 7, 1, 1}, {0, 1, 2, 3, 4}, 0.3, true},
      {"a weak trend, a strict bar", 5, star, {4, 9, 2, 6, 5}, {0, 1, 2, 3, 4}, 0.3, false},
      {"the same trend, a loose bar", 5, star, {4, 9, 2, 6, 5}, {0, 1, 2, 3, 4}, 0.2, true},
      {"two candidates", 2, {{0, 1}}, {1, 9}, {0, 1}, 0.3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t words = (c.rows + 63) / 64;
    std::vector<uint64_t> matrix(size_t(c.rows) * words, 0), alive(words, 0);
    for (auto [u, v] : c.edges) {
      exact::set_bit(matrix.data() + size_t(u) * words, v);
      exact::set_bit(matrix.data() + size_t(v) * words, u);
    }
    for (uint32_t i : c.candidates) exact::set_bit(alive.data(), i);
    EXPECT_EQ(exact::weight_falls_with_degree(matrix.data(), words, alive.data(), c.weight.data(), c.candidates,
                                              c.below),
              c.falls);
  }
}

// Stopped before or during the search: whatever it has must be true, and
// never claimed proven unless it is.
// Every setting is read back by name in the form it is written; values of
// the wrong kind or out of range, and unknown names, are refused and leave
// the settings as they were.
TEST(Exact, SettingsByName) {
  const exact::Settings defaults;
  for (const exact::Setting& row : exact::kSettings) {
    SCOPED_TRACE(row.name);
    exact::Settings s;
    EXPECT_EQ(exact::set_setting(s, row.name, exact::setting_text(defaults, row)), "");
    const bool is_switch = std::holds_alternative<bool exact::Settings::*>(row.field);
    const std::string other = is_switch ? (exact::setting_text(defaults, row) == "true" ? "0" : "1") : "7";
    EXPECT_EQ(exact::set_setting(s, row.name, other), "");
    EXPECT_NE(exact::setting_text(s, row), exact::setting_text(defaults, row));
    for (const char* bad : {"", "-1", "x", "1e999", "4294967296", "yes", "0x10"}) {
      exact::Settings t = s;
      const std::string error = exact::set_setting(t, row.name, bad);
      if (std::string(bad) == "4294967296" && std::holds_alternative<double exact::Settings::*>(row.field))
        continue;  // a number of seconds
      EXPECT_NE(error, "") << bad;
      EXPECT_EQ(exact::setting_text(t, row), exact::setting_text(s, row)) << bad;
    }
  }
  exact::Settings s;
  EXPECT_EQ(exact::set_setting(s, "max_sat", "0"), "unknown setting \"max_sat\"");
  EXPECT_EQ(exact::set_setting(s, "tighten_seconds", "0.25"), "");
  EXPECT_EQ(s.tighten_seconds, 0.25);
  // the switches, in table order, for the combinations the tests run
  EXPECT_GE(exact::switch_count(), 4u);
  EXPECT_FALSE(exact::switches_off(~0u).maxsat);
  EXPECT_FALSE(exact::switches_off(~0u).node_reductions);
  EXPECT_TRUE(exact::switches_off(0).degeneracy_order);
  EXPECT_EQ(exact::settings_help().find("  check_every=1024 "), 0u);
}

TEST(Exact, StopsEarlyWithValidBound) {
  const Csr_graph g = random_graph({40, 0.8, "huge"}, 9);
  const Weight opt = brute_force(g);
  std::atomic<bool> stop{true};
  exact::Options o;
  o.stop = &stop;
  exact::Result r = exact::solve(g, o);
  expect_valid(g, r);
  EXPECT_FALSE(r.proven);
  EXPECT_GE(r.upper_bound, opt);

  stop = false;
  o.deadline = std::chrono::steady_clock::now();
  o.threads = 3;
  r = exact::solve(g, o);
  expect_valid(g, r);
  EXPECT_GE(r.upper_bound, opt);
  if (r.proven) {
    EXPECT_EQ(r.weight, opt);
  }

  // Weights near the library's limit on a complete graph, stopped at the
  // first node: the subproblems never searched are bounded by all their
  // weight, far past half the limit.
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (uint32_t u = 0; u < 40; ++u)
    for (uint32_t v = u + 1; v < 40; ++v) all.push_back({u, v});
  const Csr_graph heavy = from_edges(40, all, std::vector<Weight>(40, (exact::kMaxTotalWeight - 1) / 41));
  exact::Options first;
  first.threads = 1;
  first.deadline = std::chrono::steady_clock::now();
  first.settings.check_every = 1;
  r = exact::solve(heavy, first);
  expect_valid(heavy, r);
  EXPECT_FALSE(r.proven);
  EXPECT_EQ(r.upper_bound, 40 * heavy.weights[0]);
}

// Stopped after a given number of nodes, anywhere in the search, on one
// thread and on three: the bound stays at or above the optimum. With a hub
// adjacent to every vertex and as heavy as all the others, the hub's
// subproblem holds the largest bound, so what a stop leaves open in the
// middle of a subproblem (the branches not yet taken at each level of the
// path, the node it stopped at) is what the bound reports; and being the
// largest part's, not a sum, it stays below the graph's whole weight.
TEST(Exact, StoppedInTheMiddleBoundsTheOptimum) {
  const Random_case cases[] = {{40, 0.7, "spread"}, {40, 0.85, "spread"}, {30, 0.5, "huge"}, {36, 0.9, "small"}};
  for (const Random_case& c : cases)
    for (uint64_t seed = 1; seed <= 4; ++seed)
      for (bool hub : {false, true}) {
        Csr_graph g = random_graph(c, seed * 31 + c.n);
        Weight total = 0;
        for (Weight w : g.weights) total += w;
        if (hub) {
          std::vector<std::pair<uint32_t, uint32_t>> edges;
          for (uint32_t v = 0; v < g.n; ++v) {
            edges.push_back({v, g.n});
            for (uint64_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) edges.push_back({v, g.neighbors[e]});
          }
          std::vector<Weight> w = g.weights;
          w.push_back(total);
          g = from_edges(g.n + 1, edges, w);
          total *= 2;
        }
        const Weight opt = brute_force(g);
        exact::Options o;
        o.settings.check_every = 1;
        const uint64_t all = exact::solve(g, o).nodes;
        for (uint64_t limit = 1; limit < all; limit += 1 + all / 64)
          for (int threads : {1, 3}) {
            o.threads = threads;
            o.settings.node_limit = uint32_t(limit);
            o.settings.tighten_seconds = seed % 2 ? 0 : 10;
            o.settings.tighten_share = 1e6;  // a stop after microseconds still lowers its bounds
            const exact::Result r = exact::solve(g, o);
            SCOPED_TRACE("n " + std::to_string(c.n) + ", seed " + std::to_string(seed) + (hub ? ", hub" : "") +
                         ", nodes " + std::to_string(o.settings.node_limit) + ", threads " + std::to_string(threads));
            expect_valid(g, r);
            EXPECT_GE(r.upper_bound, opt);
            if (r.proven) {
              EXPECT_EQ(r.weight, opt);
            }
            if (hub) {
              EXPECT_LT(r.upper_bound, total);
            }
          }
      }
}

// Two searches in two threads at once, and twice in a row, give the same.
TEST(Exact, IndependentRuns) {
  const Csr_graph a = random_graph({40, 0.7, "small"}, 5), b = random_graph({40, 0.6, "huge"}, 6);
  exact::Result ra, rb;
  std::thread t([&] { ra = exact::solve(a, exact::Options()); });
  rb = exact::solve(b, exact::Options());
  t.join();
  EXPECT_EQ(ra.weight, brute_force(a));
  EXPECT_EQ(rb.weight, brute_force(b));
  const exact::Result again = exact::solve(a, exact::Options());
  EXPECT_EQ(again.clique, ra.clique);
}

// A graph whose heavy cliques lie in a dense core, with light vertices
// around it that the kernel deletes: the kernel's numbering differs from
// the graph's, so a clique of the local search (in kernel numbers) must be
// mapped back to be right.
Csr_graph core_and_fringe(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  const uint32_t n = 60;
  std::vector<Weight> w(n);
  // core: every third vertex, density 0.85, weights 20..219; fringe: weight 1
  for (uint32_t v = 0; v < n; ++v) w[v] = v % 3 == 0 ? Weight(20 + rng() % 200) : 1;
  for (uint32_t u = 0; u < n; ++u)
    for (uint32_t v = u + 1; v < n; ++v) {
      const bool core = u % 3 == 0 && v % 3 == 0;
      if (rng() % 100 < (core ? 85u : 5u)) edges.push_back({u, v});
    }
  return from_edges(n, edges, w);
}

// The local search and the branch and bound side by side: the local
// search's cliques first (it has moves before the search starts), or the
// branch and bound's first (offered to the local search when its turns
// come), on one thread and several; always the optimum, a clique of the
// graph in its own numbers.
TEST(Exact, PortfolioBothOrders) {
  struct Case {
    const char* what;
    uint32_t first_moves, after_checks;
    int threads;
    uint32_t long_nodes;  // a proof guessed this long gives more moves
  };
  const Case cases[] = {{"local search first", 5000, 0, 1, 3000000},
                        {"branch and bound first", 0, 3, 1, 3000000},
                        {"moves for a long proof only", 0, 3, 1, 1},
                        {"threads", 0, 0, 4, 3000000}};
  for (const Case& c : cases)
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      const Csr_graph g = core_and_fringe(seed);
      exact::Options o;
      o.threads = c.threads;
      o.seed = seed;
      o.settings.check_every = 1;
      o.settings.local_first_moves = c.first_moves;
      o.settings.local_after_checks = c.after_checks;
      o.settings.local_turn_moves = c.long_nodes == 1 ? 0 : 50;
      o.settings.local_long_nodes = c.long_nodes;
      o.settings.local_long_turn = 20;
      o.settings.local_long_share = 1;
      o.settings.local_threads_per = 2;
      o.settings.local_delay = o.settings.local_delay_more = 0;
      const exact::Result r = exact::solve(g, o);
      expect_valid(g, r);
      EXPECT_TRUE(r.proven);
      EXPECT_EQ(r.weight, brute_force(g));
      EXPECT_LT(r.kernel_vertices, g.n);
      if (c.first_moves > 0) {
        // the optimum by the local search alone, before any node
        EXPECT_GE(r.local_found, 1u);
        ASSERT_FALSE(r.history.empty());
        EXPECT_EQ(r.history.front().weight, r.weight);
      }
      if (c.threads == 1 && c.first_moves == 0) {
        EXPECT_GE(r.local_offered, 1u);
      }
      // with threads of its own the local search may not have moved before
      // the proof ends; in turns it always has
      if (c.threads == 1) {
        EXPECT_GT(r.local_moves, 0);
      }
      for (size_t i = 1; i < r.history.size(); ++i) EXPECT_GT(r.history[i].weight, r.history[i - 1].weight);
      if (!r.history.empty()) {
        EXPECT_EQ(r.history.back().weight, r.weight);
      }
    }
}

// The proof's size guessed from the nodes at the ends of the last 16 kernel
// positions: their rate over the positions left, plus the nodes so far.
TEST(Exact, ProofEstimate) {
  struct Case {
    const char* what;
    std::vector<uint64_t> ends;  // nodes at the end of positions 0, 1, ...
    uint64_t now;
    uint32_t n;
    uint64_t want;
  };
  std::vector<uint64_t> late(40, 1000);  // a first position of 1000 nodes, then none
  for (uint32_t p = 20; p < 40; ++p) late[p] = 1000 + 3 * (p - 19);  // then 3 a position
  const Case cases[] = {
      {"nothing ended yet", {}, 100, 10, 100},
      {"ring not full", {10, 20, 30, 40}, 45, 10, 45 + 10 * 6},
      {"only the last 16 positions count", late, 1060, 50, 1060 + 3 * 10},
      {"the last position ended", {5, 9, 12}, 12, 3, 12},
      {"positions that ended at once", {0, 0, 0, 0}, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exact::Proof_estimate e;
    for (size_t p = 0; p < c.ends.size(); ++p) e.ended(uint32_t(p), c.ends[p]);
    EXPECT_EQ(e.total(c.now, c.n), c.want);
  }
}

// One thread without a deadline: the turns of the local search fall at the
// same nodes, so the same clique, node count and history every run.
TEST(Exact, PortfolioOneThreadRepeats) {
  const Csr_graph g = random_graph({50, 0.9, "spread"}, 17);
  exact::Options o;
  o.threads = 1;
  o.settings.check_every = 8;
  o.settings.local_after_checks = 2;
  o.settings.local_turn_moves = 30;
  const exact::Result a = exact::solve(g, o), b = exact::solve(g, o);
  expect_valid(g, a);
  EXPECT_EQ(a.weight, brute_force(g));
  EXPECT_GT(a.local_moves, 0);
  EXPECT_EQ(a.clique, b.clique);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.local_moves, b.local_moves);
  ASSERT_EQ(a.history.size(), b.history.size());
  for (size_t i = 0; i < a.history.size(); ++i) EXPECT_EQ(a.history[i].weight, b.history[i].weight);
}

// Stopped in the middle (from another thread, while both run): a clique of
// the graph, a bound at or above the optimum, never a wrong proof; with
// threads of its own, started at once or at a look at the clock after a
// delay.
TEST(Exact, PortfolioStopInTheMiddle) {
  const Csr_graph g = random_graph({64, 0.95, "spread"}, 23);
  const Weight opt = brute_force(g);
  for (const auto& [threads, delay] : {std::pair<int, double>{1, 0}, {3, 0}, {3, 0.001}}) {
    SCOPED_TRACE("threads " + std::to_string(threads) + ", delay " + std::to_string(delay));
    std::atomic<bool> stop{false};
    exact::Options o;
    o.threads = threads;
    o.stop = &stop;
    o.settings.check_every = 1;
    o.settings.local_after_checks = 0;
    o.settings.local_turn_moves = 100;
    o.settings.local_threads_per = 1;
    o.settings.local_delay = delay;
    o.settings.local_delay_more = 0;
    o.settings.maxsat = false;  // a longer search, to stop it inside
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      stop = true;
    });
    const exact::Result r = exact::solve(g, o);
    stopper.join();
    expect_valid(g, r);
    EXPECT_LE(r.weight, opt);
    EXPECT_GE(r.upper_bound, opt);
    if (r.proven) {
      EXPECT_EQ(r.weight, opt);
    }
  }
}

// The CSR from the store: repeated edge lines merged, lists ascending,
// numbered in input order, and the optimum unchanged.
TEST(Exact, CsrFromStore) {
  Graph graph;
  load_text("p edge 5 7\nv 1 3\nv 2 4\nv 3 5\nv 4 1\nv 5 9\ne 1 2\ne 2 1\ne 2 3\ne 1 3\ne 3 4\ne 4 5\ne 5 4\n",
            graph);
  const exact::Store_csr s = exact::csr_from_store(graph);
  EXPECT_EQ(exact::check_graph(s.graph), "");
  EXPECT_EQ(s.graph.n, 5u);
  EXPECT_EQ(s.graph.neighbors.size(), 10u);
  EXPECT_EQ(s.input_vertex, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  const exact::Result r = exact::solve(s.graph, exact::Options());
  EXPECT_EQ(r.weight, 12);
  EXPECT_EQ(r.clique, (std::vector<uint32_t>{0, 1, 2}));
}

// The fixture graphs with proven optima (tests/data/exact/README.md).
std::map<std::string, Weight> known_optima() {
  std::map<std::string, Weight> out;
  std::ifstream in(data_path("exact/README.md"));
  std::string line;
  while (std::getline(in, line)) {
    // | file | vertices | edges | optimum |
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '|')) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    if (cells.size() >= 5 && cells[1].size() > 4 && cells[1].substr(cells[1].size() - 4) == ".txt")
      out[cells[1]] = std::stoll(cells[4]);
  }
  return out;
}

TEST(Exact, ProvesKnownOptima) {
  const auto optima = known_optima();
  ASSERT_GE(optima.size(), 5u);
  for (const auto& [file, optimum] : optima) {
    SCOPED_TRACE(file);
    Graph graph;
    const Load_report report = load_graph(data_path("exact/" + file), graph);
    ASSERT_EQ(report.status, Load_status::ok) << report.error;
    const exact::Store_csr s = exact::csr_from_store(graph);
    exact::Options o;
    o.threads = 0;
    const exact::Result r = exact::solve(s.graph, o);
    expect_valid(s.graph, r);
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.weight, optimum);
  }
}

}  // namespace
