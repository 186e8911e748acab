// Depth-first branch and bound inside a subproblem. At each node the bound
// (bound.h: colouring, weight splitting, the MaxSAT-style step, in turn)
// splits the candidates into vertices that need no branch and branch
// vertices b_1..b_m; branching on b_i with the candidates
// N(b_i) & (P minus b_i..b_m), from b_m down, meets every clique that could
// beat the incumbent exactly once (in the branch of its last branch vertex).
// The branch vertices are ordered by what their neighbors in P weigh less
// three times their own weight, the least branched first
// (`branch_by_neighbors`): a child's candidates are its vertex's neighbors
// and its limit is lowered by that vertex's weight, so the vertices whose
// children are the hardest come last, with the fewest candidates left.
// Against the order the colouring set them aside in (the densest core's
// first, and heaviest first in subproblems of density 0.9 or more), the
// optimum as the incumbent, nodes: p_hat500-3 0.89, p_hat1000-2 0.94,
// san200_0.9_3 0.91, san400_0.7_1 0.90, p_hat300-3 0.93; less twice the
// weight 0.92 to 1.0 of those; by the neighbors' number alone 0.97 to
// 1.03 (san200_0.9_3 1.15); lightest first 1.3 to 5, the reverse of this
// order 1.2 to 6. Only at nodes where the MaxSAT-style step runs and pays
// (not where it is skipped or runs only to see whether it pays): there
// (johnson16-2-4, kidney-061) the same nodes or up to 1.07 of them, at
// 1.07 of the instructions, and the gate's dynamics change (p_hat1000-1).
//
// Work sharing: while threads are idle, a node with branches left is
// offered to them (a copy of its candidates and branch list); every thread
// then takes that node's branches from one atomic counter. A subproblem is
// finished when the last thread working in it leaves.
#include <algorithm>

#include "exact/bound.h"
#include "exact/branch.h"
#include "exact/node_reduce.h"
#include "exact/open_bound.h"

namespace exact {

bool must_stop(Worker& wk) {
  Shared& sh = *wk.shared;
  if (sh.aborted.load(std::memory_order_relaxed)) return true;
  if (++wk.since_check < sh.settings.check_every) return false;
  wk.since_check = 0;
  sh.nodes.fetch_add(wk.nodes, std::memory_order_relaxed);
  if (sh.progress) sh.progress->nodes.store(sh.nodes.load(std::memory_order_relaxed), std::memory_order_relaxed);
  wk.nodes = 0;
  if (sh.interleaved) local_turn(*sh.interleaved);
  if (sh.local_threads) local_start_due(*sh.local_threads);
  const bool spent = sh.settings.node_limit > 0 && sh.nodes.load(std::memory_order_relaxed) >= sh.settings.node_limit;
  if (spent || (sh.stop && sh.stop->load(std::memory_order_relaxed)) ||
      std::chrono::steady_clock::now() >= sh.deadline) {
    sh.aborted.store(true);
    sh.share_cv.notify_all();
    return true;
  }
  return false;
}

void offer_clique(Worker& wk, const Subproblem& sub, const std::vector<uint32_t>& clique, Weight weight) {
  Shared& sh = *wk.shared;
  if (weight <= sh.best.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(sh.best_mutex);
  if (weight <= sh.best.load()) return;
  const Kernel& K = *sh.kernel;
  sh.best_clique.clear();
  sh.best_clique.push_back(K.original[sub.root]);
  Weight check = K.weight[sub.root];
  for (uint32_t v : clique) {
    sh.best_clique.push_back(K.original[sub.vertex[v]]);
    check += sub.weight[v];
  }
  assert(check == weight);
  (void)check;
  sh.best.store(weight);
  note_improvement(sh, weight);
  if (sh.progress) sh.progress->best.store(weight);
}

namespace {

Level& level(Worker& wk, uint32_t depth, uint32_t words) {
  if (wk.levels.size() <= depth) wk.levels.resize(depth + 1);
  Level& l = wk.levels[depth];
  if (l.candidates.size() < words) l.candidates.resize(words);
  return l;
}

void expand(Worker& wk, const std::shared_ptr<Subproblem>& sp, uint32_t depth, Weight cw);

// Whether the subproblem's edges are at least `density` of its pairs.
bool dense(const Subproblem& sub, double density) {
  if (sub.k < 2) return false;
  uint64_t ends = 0;  // twice the edges: each is in two rows
  for (uint64_t word : sub.adj) ends += uint64_t(__builtin_popcountll(word));
  return double(ends) >= density * double(sub.k) * double(sub.k - 1);
}

// The branch list ordered by w(N(x) & P) - 3 w(x), the least at the back
// (branched first), ties as they were: an insertion sort, the list being
// short; `key` is scratch.
void light_neighbors_last(std::vector<uint32_t>& branch, Weight* key, const Subproblem& sub, const uint64_t* P) {
  if (branch.size() < 2) return;
  const Weight* w = sub.weight.data();
  for (size_t i = 0; i < branch.size(); ++i) {
    const uint32_t x = branch[i];
    const uint64_t* ax = sub.row(x);
    Weight k = -3 * w[x];
    for (uint32_t j = 0; j < sub.words; ++j)
      for (uint64_t b = P[j] & ax[j]; b; b &= b - 1) k += w[j * 64 + uint32_t(__builtin_ctzll(b))];
    size_t j = i;
    for (; j > 0 && key[j - 1] < k; --j) {
      branch[j] = branch[j - 1];
      key[j] = key[j - 1];
    }
    branch[j] = x;
    key[j] = k;
  }
}

// The branch list ordered by weight, the heaviest at the back (branched
// first), ties as they were: an insertion sort, the list being short.
void heaviest_last(std::vector<uint32_t>& branch, const Weight* w) {
  for (size_t i = 1; i < branch.size(); ++i) {
    const uint32_t x = branch[i];
    size_t j = i;
    for (; j > 0 && w[branch[j - 1]] > w[x]; --j) branch[j] = branch[j - 1];
    branch[j] = x;
  }
}

// The child of branch vertex b: candidates `P & row(b)` into level depth + 1.
// P must already lack b and every branch vertex after it.
void branch_on(Worker& wk, const std::shared_ptr<Subproblem>& sp, const uint64_t* P, uint32_t b, uint32_t depth,
               Weight cw) {
  const Subproblem& sub = *sp;
  const Weight child_weight = cw + sub.weight[b];
  wk.clique.push_back(b);
  if (child_weight > wk.shared->best.load(std::memory_order_relaxed)) offer_clique(wk, sub, wk.clique, child_weight);
  uint64_t* C = level(wk, depth + 1, sub.words).candidates.data();
  const uint64_t* row = sub.row(b);
  uint64_t any = 0;
  for (uint32_t j = 0; j < sub.words; ++j) any |= (C[j] = P[j] & row[j]);
  if (any) expand(wk, sp, depth + 1, child_weight);
  wk.clique.pop_back();
}

void offer_node(Worker& wk, const std::shared_ptr<Subproblem>& sp, const uint64_t* P, const std::vector<uint32_t>& branch,
                int64_t next, uint32_t depth, Weight cw, std::shared_ptr<Shared_node>& node) {
  Shared& sh = *wk.shared;
  node = std::make_shared<Shared_node>();
  node->sub = sp;
  node->clique = wk.clique;
  node->clique_weight = cw;
  node->candidates.assign(P, P + sp->words);
  node->branch = branch;
  node->depth = depth;
  node->next.store(next);
  std::lock_guard<std::mutex> lock(sh.share_mutex);
  sh.offered.push_back(node);
  sh.share_cv.notify_all();
}

void expand_reduced(Worker& wk, const std::shared_ptr<Subproblem>& sp, uint32_t depth, Weight cw);

void expand(Worker& wk, const std::shared_ptr<Subproblem>& sp, uint32_t depth, Weight cw) {
  Shared& sh = *wk.shared;
  const Subproblem& sub = *sp;
  ++wk.nodes;
  uint64_t* P = level(wk, depth, sub.words).candidates.data();
  if (must_stop(wk)) {
    note_open(wk, sub, P, cw);  // the whole node is left
    return;
  }
  const size_t path = wk.clique.size();
  const bool reduce = sh.settings.node_reductions && reduce_due(wk, sh.settings.reduce_min_share);
  const Weight forced = reduce ? reduce_node(wk, sub, P, sh.settings.domination_misses) : 0;
  if (forced > 0 || wk.clique.size() > path) {
    cw += forced;
    if (cw > sh.best.load(std::memory_order_relaxed)) offer_clique(wk, sub, wk.clique, cw);
  }
  uint64_t any = 0;
  for (uint32_t j = 0; j < sub.words; ++j) any |= P[j];
  if (any) expand_reduced(wk, sp, depth, cw);
  wk.clique.resize(path);
}

void expand_reduced(Worker& wk, const std::shared_ptr<Subproblem>& sp, uint32_t depth, Weight cw) {
  Shared& sh = *wk.shared;
  const Subproblem& sub = *sp;
  Level& L = level(wk, depth, sub.words);
  uint64_t* P = L.candidates.data();
  L.branch.clear();
  // The bound, piece by piece (bound.h): each may take branch vertices
  // off; the sum of the class bounds they hand on stays within the limit.
  const Weight limit = sh.best.load(std::memory_order_relaxed) - cw;
  Bound_scratch& bound = wk.bound;
  Weight sum = colour_classes(bound.classes, sub, P, limit, L.branch);
  if (sh.settings.weight_split && !L.branch.empty() && split_due(bound.split, sh.settings.split_min_share))
    sum = split_weights(bound.classes, bound.split, sub, limit, sum, L.branch);
  // Where the node reductions pay (sparse kernels), the MaxSAT-style step
  // runs at every node even when it absorbs little: there it ends the
  // subproblems the reductions leave (R-MAT 2^20: 3 times the nodes without).
  // Numbered by degree, the step absorbs a smaller share of its tries for
  // the same pruning: it has a gate of its own there.
  const double maxsat_share = sh.settings.node_reductions && reductions_pay(wk, sh.settings.reduce_min_share) ? 0
                              : sub.by_degree ? sh.settings.maxsat_min_share_by_degree
                                              : sh.settings.maxsat_min_share;
  // the orders by neighbors only where the step pays: where it runs at one
  // node in 16 to see whether it does, as before them
  bool pays = false, stepped = false;
  if (sh.settings.maxsat && !L.branch.empty()) {
    pays = maxsat_pays(bound.maxsat, maxsat_share);
    stepped = pays || maxsat_due(bound.maxsat, maxsat_share);
  }
  if (stepped)
    sum = maxsat_step(bound.classes, bound.maxsat, sub, limit, sum, L.branch, sh.settings.maxsat_failures,
                       sh.settings.maxsat_by_neighbors && pays);
  assert(sum <= std::max<Weight>(limit, 0));
  (void)sum;
  const int64_t m = int64_t(L.branch.size());
  if (m == 0) return;
  if (sh.settings.branch_by_neighbors && stepped && pays)
    light_neighbors_last(L.branch, bound.branch_key.data(), sub, P);
  else if (sub.heaviest_first)
    heaviest_last(L.branch, sub.weight.data());
  std::shared_ptr<Shared_node> node;
  int64_t next = m - 1;
  int64_t cleared_from = m;
  for (;;) {
    const int64_t i = node ? node->next.fetch_sub(1) : next--;
    if (i < 0) break;
    // levels may have moved when a deeper level was added
    std::vector<uint32_t>& branch = wk.levels[depth].branch;
    P = wk.levels[depth].candidates.data();
    for (int64_t j = i; j < cleared_from; ++j) clear_bit(P, branch[size_t(j)]);
    cleared_from = i;
    branch_on(wk, sp, P, branch[size_t(i)], depth, cw);
    if (sh.aborted.load(std::memory_order_relaxed)) {
      // left: the branches before i, whose candidates P still holds (the
      // other threads' branches of a shared node among them)
      note_open(wk, sub, wk.levels[depth].candidates.data(), cw);
      break;
    }
    if (!node && next >= 1 && depth <= sh.settings.share_max_depth &&
        sh.idle.load(std::memory_order_relaxed) > 0) {
      P = wk.levels[depth].candidates.data();
      offer_node(wk, sp, P, wk.levels[depth].branch, next, depth, cw, node);
    }
  }
}

}  // namespace

void leave_subproblem(Worker& wk, Subproblem& sub) {
  Shared& sh = *wk.shared;
  if (sub.workers.fetch_sub(1) != 1) return;
  if (sh.aborted.load()) return;
  if (sub.finished.exchange(true)) return;
  sh.done[sub.root].store(1);
  if (sh.progress) sh.progress->subproblems_done.fetch_add(1, std::memory_order_relaxed);
}

// A quick clique of the subproblem before its search: repeatedly the
// candidate with the largest weight plus neighbor weight (at the root).
void greedy_clique(Worker& wk, const Subproblem& sub, Weight root_weight) {
  uint64_t* C = wk.sweep.data();
  std::fill(C, C + sub.words, 0);
  for (uint32_t i = 0; i < sub.k; ++i) set_bit(C, i);
  wk.clique.clear();
  Weight weight = root_weight;
  for (;;) {
    int64_t pick = -1;
    for (uint32_t j = 0; j < sub.words; ++j)
      for (uint64_t b = C[j]; b; b &= b - 1) {
        const uint32_t x = j * 64 + uint32_t(__builtin_ctzll(b));
        if (pick < 0 || sub.score[x] > sub.score[size_t(pick)]) pick = x;
      }
    if (pick < 0) break;
    wk.clique.push_back(uint32_t(pick));
    weight += sub.weight[size_t(pick)];
    const uint64_t* row = sub.row(uint32_t(pick));
    for (uint32_t j = 0; j < sub.words; ++j) C[j] &= row[j];
  }
  offer_clique(wk, sub, wk.clique, weight);
  wk.clique.clear();
}

bool search_subproblem(Worker& wk, const std::shared_ptr<Subproblem>& sp) {
  Shared& sh = *wk.shared;
  Subproblem& sub = *sp;
  sub.workers.store(1);
  sub.heaviest_first = dense(sub, sh.settings.heaviest_first_density);
  Level& L = level(wk, 0, sub.words);
  uint64_t* P = L.candidates.data();
  std::fill(P, P + sub.words, 0);
  for (uint32_t i = 0; i < sub.k; ++i) set_bit(P, i);
  const Weight root_weight = sh.kernel->weight[sub.root];
  wk.clique.clear();
  sh.open_bound[sub.root].store(0);  // started
  greedy_clique(wk, sub, root_weight);
  expand(wk, sp, 0, root_weight);
  const bool stopped = sh.aborted.load();
  if (stopped) {
    // left unfinished: its colouring bound stands for it in the result
    std::fill(P, P + sub.words, 0);
    for (uint32_t i = 0; i < sub.k; ++i) set_bit(P, i);
    const Weight bound = root_weight + colour_total(wk, sub, P);
    if (bound < sh.bound[sub.root].load()) sh.bound[sub.root].store(bound);
  }
  leave_subproblem(wk, sub);
  return !stopped;
}

void help_node(Worker& wk, const std::shared_ptr<Shared_node>& node) {
  Shared& sh = *wk.shared;
  const std::shared_ptr<Subproblem>& sp = node->sub;
  Subproblem& sub = *sp;
  sub.workers.fetch_add(1);
  const uint32_t depth = node->depth;
  for (;;) {
    const int64_t i = node->next.fetch_sub(1);
    if (i < 0) break;
    uint64_t* P = level(wk, depth, sub.words).candidates.data();
    std::copy(node->candidates.begin(), node->candidates.end(), P);
    for (size_t j = size_t(i); j < node->branch.size(); ++j) clear_bit(P, node->branch[j]);
    wk.clique = node->clique;
    branch_on(wk, sp, P, node->branch[size_t(i)], depth, node->clique_weight);
    if (sh.aborted.load(std::memory_order_relaxed)) break;
  }
  leave_subproblem(wk, sub);
}

}  // namespace exact
