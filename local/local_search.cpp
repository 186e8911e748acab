// The moves of the local search and their bookkeeping (local_search.h).
//
// Per vertex x the search keeps conn[x], the number of clique members
// adjacent to x, and the XOR of their numbers. Then x outside the clique C
// is an add candidate when conn[x] = |C|, and a swap candidate when
// conn[x] = |C| - 1, the one member it misses being the XOR of the
// clique's numbers with x's XOR. A vertex joining or leaving C changes
// these for its neighbors only: a move costs the degree of what it moves.
//
// The two candidate lists are rebuilt after each move from a small set
// that holds all of their new members: after an add, the old lists (and
// the added vertex's neighbors while C has at most two members); after a
// swap, the old lists, the neighbors of the vertex that joined and the one
// that left; after a drop, the neighbors of the two members of least
// degree (a vertex adjacent to all members but one is adjacent to one of
// those two). So no move looks at a vertex outside the neighborhood of
// the clique.
//
// The choice of a move follows the multi-neighborhood tabu search: the
// best by weight gained among all adds, swaps and drops, ties at random; a
// vertex that has left may come back only after its tenure, or when that
// gives a clique heavier than the best; a round without a heavier clique
// for restart_after moves ends, and the next starts from a random maximal
// clique: a vertex drawn at random (half of the time a neighbor of one,
// which favours the vertices of high degree where heavy cliques are on
// sparse graphs), then random adds. On long lists only a sample is weighed
// (best from multiple selection), which keeps a move cheap next to a hub
// of a large sparse graph.
//
// A heavier best clique lets the search set aside the vertices that lie in
// no heavier one (set_aside()); those left are numbered anew, densely, so
// that on a graph of millions of vertices the few thousand of its dense
// core are all the state the moves touch.
#include "local/local_search.h"

#include <time.h>

#include <algorithm>
#include <cassert>
#include <limits>

namespace {

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace

Local_search::Local_search(const Graph& graph, const Local_settings& settings, uint64_t seed)
    : graph_(&graph), n_(graph.n), settings_(settings), rng_(seed) {
  const size_t slots = size_t(graph.n) + 1;
  list_.assign(slots, nullptr);
  deg_.assign(slots, 0);
  const bool repeats = graph.has_repeated.size() == slots;
  size_t own = 0;
  uint32_t max_degree = 0;
  for (Vertex v = 1; v <= graph.n; ++v) {
    list_[v] = graph.list(v);
    deg_[v] = graph.adj_len[v];
    if (repeats && graph.has_repeated[v]) own += deg_[v];
  }
  if (own > 0) {
    // a neighbor listed twice would count twice in conn: those lists get
    // a sorted copy without repeats
    own_lists_.resize(own);
    size_t at = 0;
    for (Vertex v = 1; v <= graph.n; ++v) {
      if (!graph.has_repeated[v]) continue;
      Vertex* copy = own_lists_.data() + at;
      std::copy(list_[v], list_[v] + deg_[v], copy);
      std::sort(copy, copy + deg_[v]);
      deg_[v] = uint32_t(std::unique(copy, copy + deg_[v]) - copy);
      list_[v] = copy;
      at += graph.adj_len[v];
    }
  }
  for (Vertex v = 1; v <= graph.n; ++v) {
    max_degree = std::max(max_degree, deg_[v]);
    entries_ += deg_[v];
  }
  live_ = graph.remaining_vertex.vertices;
  w_ = graph.vertex_weight;
  start(max_degree);
}

Local_search::Local_search(const Local_lists& lists, const Local_settings& settings, uint64_t seed)
    : lists_(lists), n_(lists.n), settings_(settings), rng_(seed) {
  const size_t slots = size_t(n_) + 1;
  list_.assign(slots, nullptr);
  deg_.assign(slots, 0);
  shift_ = 1;
  if (lists.second_begin != nullptr) {
    list2_.assign(slots, nullptr);
    deg2_.assign(slots, 0);
    live_deg_.assign(slots, 0);
  }
  w_.assign(slots, 0);
  uint32_t max_degree = 0;
  for (Vertex v = 1; v <= n_; ++v) {
    list_[v] = lists.first + lists.first_begin[v - 1];
    deg_[v] = uint32_t(lists.first_begin[v] - lists.first_begin[v - 1]);
    if (!deg2_.empty()) {
      list2_[v] = lists.second + lists.second_begin[v - 1];
      deg2_[v] = uint32_t(lists.second_begin[v] - lists.second_begin[v - 1]);
      live_deg_[v] = deg_[v] + deg2_[v];
    }
    max_degree = std::max(max_degree, degree(v));
    entries_ += degree(v);
    w_[v] = lists.weight[v - 1];
  }
  live_.resize(n_);
  for (Vertex v = 1; v <= n_; ++v) live_[v - 1] = v;
  start(max_degree);
}

void Local_search::start(size_t max_degree) {
  const size_t slots = size_t(n_) + 1;
  slot_.resize(slots);
  for (Vertex v = 0; v <= n_; ++v) slot_[v] = v;
  id_.assign(slots, 0);
  for (Vertex v : live_) id_[v] = v;
  at_.assign(slots, Slot{0, 0, kOut, unlisted});
  tabu_until_.assign(slots, 0);
  const size_t room = std::min<size_t>(slots, 2 * max_degree + 2);
  for (std::vector<Vertex>* l : {&adds_, &swaps_, &old_adds_, &old_swaps_}) l->reserve(room);
  clique_.reserve(max_degree + 1);
  best_.reserve(max_degree + 1);
}

bool Local_search::source_has(Vertex slot) const {
  if (graph_ == nullptr) return slot >= 1 && slot <= n_;
  const Remaining_vertex& rem = graph_->remaining_vertex;
  return slot >= 1 && slot <= n_ && rem.index_in_vertices[slot] < rem.size() &&
         rem.vertices[rem.index_in_vertices[slot]] == slot;
}

Weight Local_search::source_weight(Vertex slot) const {
  return graph_ != nullptr ? graph_->vertex_weight[slot] : lists_.weight[slot - 1];
}

Weight Local_search::source_neighbor_weight(Vertex slot) const {
  return graph_ != nullptr ? graph_->vertex_neighbor_weight[slot] : lists_.neighbor_weight[slot - 1];
}

void Local_search::source_neighbors(Vertex slot, std::vector<Vertex>& out) const {
  out.clear();
  if (graph_ != nullptr) {
    const Vertex* l = graph_->list(slot);
    out.assign(l, l + graph_->adj_len[slot]);
    return;
  }
  for (uint64_t e = lists_.first_begin[slot - 1]; e < lists_.first_begin[slot]; ++e) out.push_back(lists_.first[e] + 1);
  if (lists_.second_begin == nullptr) return;
  for (uint64_t e = lists_.second_begin[slot - 1]; e < lists_.second_begin[slot]; ++e)
    out.push_back(lists_.second[e] + 1);
}

// The i-th neighbor of v not set aside, in list order.
Vertex Local_search::nth_neighbor(Vertex v, uint32_t i) const {
  if (!aside_listed_) return i < deg_[v] ? list_[v][i] + shift_ : list2_[v][i - deg_[v]] + shift_;
  Vertex found = 0;
  each_neighbor(v, [&](Vertex x) {
    if (found == 0 && at_[x].listed != aside && i-- == 0) found = x;
  });
  assert(found != 0);
  return found;
}

void Local_search::join(Vertex v) {
  assert(at_[v].clique_pos == kOut && at_[v].conn == clique_.size());
  at_[v].clique_pos = uint32_t(clique_.size());
  clique_.push_back(v);
  weight_ += w_[v];
  clique_xor_ ^= v;
  Slot* slots = at_.data();
  each_neighbor(v, [slots, v](Vertex x) {
    ++slots[x].conn;
    slots[x].conn_xor ^= v;
  });
  work_ += degree(v);
  work_since_aside_ += degree(v);
}

void Local_search::leave(Vertex v) {
  assert(at_[v].clique_pos != kOut);
  const uint32_t at = at_[v].clique_pos;
  clique_[at] = clique_.back();
  at_[clique_[at]].clique_pos = at;
  clique_.pop_back();
  at_[v].clique_pos = kOut;
  weight_ -= w_[v];
  clique_xor_ ^= v;
  Slot* slots = at_.data();
  each_neighbor(v, [slots, v](Vertex x) {
    --slots[x].conn;
    slots[x].conn_xor ^= v;
  });
  work_ += degree(v);
}

void Local_search::relist_begin() {
  adds_.swap(old_adds_);
  swaps_.swap(old_swaps_);
  adds_.clear();
  swaps_.clear();
  for (Vertex x : old_adds_) at_[x].listed = unlisted;
  for (Vertex x : old_swaps_) at_[x].listed = unlisted;
  work_ += old_adds_.size() + old_swaps_.size();
}

void Local_search::relist(Vertex x) {
  if (at_[x].listed != unlisted || at_[x].clique_pos != kOut) return;
  const size_t k = clique_.size();
  if (at_[x].conn == k) {
    if (k == 0) return;
    adds_.push_back(x);
    at_[x].listed = add_list;
  } else if (k >= 2 && at_[x].conn + 1 == k) {
    swaps_.push_back(x);
    at_[x].listed = swap_list;
  }
}

void Local_search::relist_end() {
  for (Vertex x : old_adds_) relist(x);
  for (Vertex x : old_swaps_) relist(x);
}

void Local_search::relist_around_clique() {
  relist_begin();
  old_adds_.clear();
  old_swaps_.clear();
  const size_t k = clique_.size();
  if (k == 0) return;
  Vertex first = clique_[0], second = 0;
  for (size_t i = 1; i < k; ++i) {
    const Vertex c = clique_[i];
    if (degree(c) < degree(first)) {
      second = first;
      first = c;
    } else if (second == 0 || degree(c) < degree(second)) {
      second = c;
    }
  }
  for (Vertex c : {first, second}) {
    if (c == 0) continue;
    each_neighbor(c, [this](Vertex x) { relist(x); });
    work_ += degree(c);
  }
}

void Local_search::after_add(Vertex v, size_t size_before) {
  relist_begin();
  relist_end();
  if (size_before <= 1) each_neighbor(v, [this](Vertex x) { relist(x); });
}

void Local_search::clear_clique() {
  while (!clique_.empty()) leave(clique_.back());
  relist_begin();
  old_adds_.clear();
  old_swaps_.clear();
}

Vertex Local_search::start_vertex() {
  Vertex v = live_[rng_.below(uint32_t(live_.size()))];
  if (degree(v) > 0 && (rng_.next() & 255) < settings_.start_neighbor) v = nth_neighbor(v, rng_.below(degree(v)));
  return v;
}

bool Local_search::aside_due() const {
  return settings_.set_aside && best_weight_ > aside_below_ && 8 * work_since_aside_ >= entries_;
}

void Local_search::restart() {
  clear_clique();
  if (aside_due()) set_aside();
  if (live_.empty()) return;
  const Vertex v = start_vertex();
  join(v);
  after_add(v, 0);
  while (settings_.random_fill && !adds_.empty()) {
    const size_t k = clique_.size();
    const Vertex x = adds_[rng_.below(uint32_t(adds_.size()))];
    join(x);
    after_add(x, k);
  }
  ++restarts_;
  round_best_ = weight_;
  round_stale_ = 0;
  note_best();
}

void Local_search::note_best() {
  if (weight_ <= best_weight_) return;
  best_weight_ = weight_;
  best_.clear();
  for (Vertex c : clique_) best_.push_back(slot_[c]);
  Local_improvement i;
  i.seconds = seconds_before_ + (thread_seconds() - run_started_);
  i.moves = moves_;
  i.weight = weight_;
  history_.push_back(i);
}

// One move; false when none was possible and the search started again.
bool Local_search::move() {
  const std::vector<Weight>& w = w_;
  const size_t k = clique_.size();
  enum { none, add, swap, drop } kind = none;
  Vertex in = 0, out = 0;
  Weight gain = std::numeric_limits<Weight>::min();
  uint32_t ties = 0;
  const auto weigh = [&](decltype(kind) what, Vertex x, Vertex y, Weight g) {
    if (g < gain) return;
    if (g > gain) {
      gain = g;
      ties = 1;
    } else if (rng_.below(++ties) != 0) {
      return;
    }
    kind = what;
    in = x;
    out = y;
  };
  const auto allowed = [&](Vertex x, Weight g) { return tabu_until_[x] <= moves_ || weight_ + g > best_weight_; };

  const uint32_t sample_above = std::max(settings_.sample_above, settings_.samples);
  if (adds_.size() > sample_above) {
    for (uint32_t s = 0; s < settings_.samples; ++s) {
      const Vertex x = adds_[rng_.below(uint32_t(adds_.size()))];
      if (allowed(x, w[x])) weigh(add, x, 0, w[x]);
    }
  } else {
    for (Vertex x : adds_)
      if (allowed(x, w[x])) weigh(add, x, 0, w[x]);
  }
  const auto weigh_swap = [&](Vertex x) {
    const Vertex m = at_[x].conn_xor ^ clique_xor_;
    assert(at_[m].clique_pos != kOut);
    const Weight g = w[x] - w[m];
    if (allowed(x, g)) weigh(swap, x, m, g);
  };
  if (swaps_.size() > sample_above) {
    for (uint32_t s = 0; s < settings_.samples; ++s) weigh_swap(swaps_[rng_.below(uint32_t(swaps_.size()))]);
  } else {
    for (Vertex x : swaps_) weigh_swap(x);
  }
  if (k >= 2 && (kind == none || gain < 0)) {
    for (Vertex c : clique_) weigh(drop, 0, c, -w[c]);
  }
  work_ += std::min<size_t>(adds_.size(), sample_above) + std::min<size_t>(swaps_.size(), sample_above) + k;

  switch (kind) {
    case none:
      // a start with no move from it (an isolated vertex) counts as a
      // move, so that a move limit ends a run on any graph
      restart();
      ++moves_;
      return !live_.empty();
    case add:
      join(in);
      after_add(in, k);
      break;
    case swap: {
      const uint32_t swap_candidates = uint32_t(swaps_.size());
      leave(out);
      join(in);
      tabu_until_[out] = moves_ + 1 + settings_.tabu_tenure +
                         (settings_.tabu_random_swap ? rng_.below(swap_candidates + 1) : 0);
      relist_begin();
      relist_end();
      each_neighbor(in, [this](Vertex x) { relist(x); });
      relist(out);
      break;
    }
    case drop:
      leave(out);
      tabu_until_[out] = moves_ + 1 + settings_.tabu_tenure;
      relist_around_clique();
      break;
  }
  ++moves_;
  if (weight_ > round_best_) {
    round_best_ = weight_;
    round_stale_ = 0;
    note_best();
  } else if (++round_stale_ > settings_.restart_after) {
    restart();
  }
  return true;
}

Local_stop Local_search::run(const Local_limit& limit, const std::atomic<bool>* stop) {
  if (graph_ != nullptr ? graph_->remaining_vertex.empty() : n_ == 0) return Local_stop::empty;
  run_started_ = thread_seconds();
  seconds_before_ = seconds_;
  if (clique_.empty() && !live_.empty()) restart();
  Local_stop result = Local_stop::limit;
  // the clock and the flag at once; the setting aside (which changes the
  // course of the search) only every check_every moves of the search's
  // life, so that a run in slices makes the moves of a run in one call
  const auto past_limit = [&] {
    seconds_ = seconds_before_ + (thread_seconds() - run_started_);
    if (limit.seconds >= 0 && seconds_ >= limit.seconds) return true;
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      result = Local_stop::stopped;
      return true;
    }
    return false;
  };
  if (past_limit()) return result;
  for (;;) {
    if (limit.moves >= 0 && moves_ >= limit.moves) break;
    if (++since_check_ >= settings_.check_every || work_ >= (int64_t(1) << 20)) {
      since_check_ = 0;
      work_ = 0;
      if (aside_due()) {
        restart();
        if (live_.empty()) {
          result = Local_stop::optimal;
          break;
        }
      }
      if (past_limit()) break;
    }
    if (!move() && live_.empty()) {
      result = Local_stop::optimal;
      break;
    }
    if (settings_.verify_every_move) {
      fault_ = verify_state();
      if (!fault_.empty()) {
        result = Local_stop::fault;
        break;
      }
    }
  }
  seconds_ = seconds_before_ + (thread_seconds() - run_started_);
  return result;
}

std::vector<Vertex> Local_search::clique() const {
  std::vector<Vertex> slots;
  for (Vertex c : clique_) slots.push_back(slot_[c]);
  return slots;
}

bool Local_search::offer(const std::vector<Vertex>& clique) {
  clear_clique();
  bool ok = n_ > 0, aside_met = false;
  for (Vertex v : clique) {
    ok = source_has(v);
    if (!ok) break;
    aside_met = aside_met || id_[v] == 0;
  }
  for (size_t i = 0; ok && !aside_met && i < clique.size(); ++i) {
    const Vertex v = id_[clique[i]];
    ok = at_[v].clique_pos == kOut && at_[v].conn == clique_.size();
    if (ok) join(v);
  }
  if (!ok || aside_met || clique_.empty()) {
    if (!live_.empty()) restart();
    return ok;
  }
  relist_around_clique();
  round_best_ = weight_;
  round_stale_ = 0;
  if (weight_ > best_weight_) {
    best_weight_ = weight_;
    best_.clear();
    for (Vertex c : clique_) best_.push_back(slot_[c]);
    Local_improvement i;
    i.seconds = seconds_;
    i.moves = moves_;
    i.weight = weight_;
    i.offered = true;
    history_.push_back(i);
  }
  return true;
}

// With the clique empty: sets aside, pass after pass while a pass finds
// more than a few, the vertices whose weight and that of their neighbors not set
// aside add up to at most the best weight, then copies the lists without
// them (or, when they keep most of their entries, goes on reading them as
// they are). A vertex set aside lies in no clique heavier than the best, so
// nothing the search looks for is lost; on a large sparse graph most of the
// graph goes at the first heavy clique, and the lists of the hubs shrink to
// the hubs' dense core.
void Local_search::set_aside() {
  assert(clique_.empty());
  const std::vector<Weight>& w = w_;
  aside_below_ = best_weight_;
  work_since_aside_ = 0;
  // first by the graph's own neighbor weights, a bound of the same sum
  // that costs no look at a list
  size_t kept = 0;
  for (Vertex v : live_) {
    if (w[v] + source_neighbor_weight(slot_[v]) <= best_weight_) {
      at_[v].listed = aside;
    } else {
      live_[kept++] = v;
    }
  }
  live_.resize(kept);
  for (;;) {
    kept = 0;
    for (Vertex v : live_) {
      Weight sum = w[v];
      each_neighbor(v, [&](Vertex x) {
        if (at_[x].listed != aside) sum += w[x];
      });
      if (sum <= best_weight_) {
        at_[v].listed = aside;
      } else {
        live_[kept++] = v;
      }
    }
    const size_t gone = live_.size() - kept;
    live_.resize(kept);
    if (gone == 0 || gone * 64 < kept) break;
  }
  // the vertices kept in the order of their numbers (which is that of
  // their slots), as the copy numbers them
  std::sort(live_.begin(), live_.end());
  const size_t count = live_.size();
  size_t total = 0, read = 0;
  for (Vertex v : live_) {
    each_neighbor(v, [&](Vertex x) { total += at_[x].listed != aside; });
    read += size_t(deg_[v]) + (deg2_.empty() ? 0 : deg2_[v]);
  }
  entries_ = int64_t(total);
  if (100 * uint64_t(total) > uint64_t(settings_.copy_lists_percent) * read) {
    // read in place: the vertices set aside leave the search's numbers,
    // and each vertex kept counts its neighbors not set aside
    if (live_deg_.empty()) live_deg_ = deg_;
    for (Vertex v : live_) {
      uint32_t d = 0;
      each_neighbor(v, [&](Vertex x) { d += at_[x].listed != aside; });
      live_deg_[v] = d;
    }
    for (size_t v = 1; v < slot_.size(); ++v)
      if (at_[v].listed == aside) id_[slot_[v]] = 0;
    aside_listed_ = true;
    return;
  }
  // the vertices kept numbered 1.., so that the state of the search is
  // small and dense, and the lists copied in those numbers without the
  // vertices set aside
  std::vector<uint32_t> renumber(at_.size(), 0);
  for (size_t i = 0; i < count; ++i) renumber[live_[i]] = uint32_t(i + 1);
  std::vector<Vertex> lists(total);
  std::vector<const Vertex*> list(count + 1, nullptr);
  std::vector<uint32_t> deg(count + 1, 0);
  std::vector<Weight> weight(count + 1, 0);
  std::vector<Vertex> slot(count + 1, 0);
  std::vector<int64_t> tabu(count + 1, 0);
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const Vertex v = live_[i];
    list[i + 1] = lists.data() + at;
    each_neighbor(v, [&](Vertex x) {
      if (renumber[x] != 0) lists[at++] = renumber[x];
    });
    deg[i + 1] = uint32_t(lists.data() + at - list[i + 1]);
    weight[i + 1] = w[v];
    slot[i + 1] = slot_[v];
    tabu[i + 1] = tabu_until_[v];
  }
  for (size_t v = 1; v < slot_.size(); ++v) id_[slot_[v]] = renumber[v];
  for (size_t i = 0; i < count; ++i) live_[i] = Vertex(i + 1);
  own_lists_.swap(lists);
  list_.swap(list);
  deg_.swap(deg);
  std::vector<const Vertex*>().swap(list2_);
  std::vector<uint32_t>().swap(deg2_);
  std::vector<uint32_t>().swap(live_deg_);
  shift_ = 0;
  aside_listed_ = false;
  w_.swap(weight);
  slot_.swap(slot);
  tabu_until_.swap(tabu);
  at_.assign(count + 1, Slot{0, 0, kOut, unlisted});
}

std::string Local_search::verify_state() const {
  const Vertex n = n_;
  const size_t k = clique_.size(), ids = at_.size();
  if (slot_.size() != ids || w_.size() != ids || deg_.size() != ids || tabu_until_.size() != ids)
    return "per-vertex arrays of different lengths";
  // (before the first setting aside the numbers are the slots, those of
  // vertices deleted from the graph among them, not searched)
  for (size_t i = 1; i < ids; ++i)
    if (slot_[i] < 1 || slot_[i] > n || (id_[slot_[i]] != i && id_[slot_[i]] != 0))
      return "vertex numbers and slots disagree at " + std::to_string(i);
  std::vector<uint8_t> in(size_t(n) + 1, 0);
  Weight sum = 0;
  uint32_t all_xor = 0;
  for (size_t i = 0; i < k; ++i) {
    const Vertex c = clique_[i];
    if (c < 1 || c >= ids || at_[c].clique_pos != i) return "clique member " + std::to_string(c) + " at a wrong position";
    const Vertex s = slot_[c];
    if (in[s]) return "vertex " + std::to_string(s) + " twice in the clique";
    in[s] = 1;
    sum += source_weight(s);
    all_xor ^= c;
  }
  if (sum != weight_) return "clique weight " + std::to_string(weight_) + ", members add up to " + std::to_string(sum);
  if (all_xor != clique_xor_) return "XOR of the clique's numbers is stale";
  size_t adds = 0, swaps = 0;
  std::vector<Vertex> seen, listed;
  for (Vertex x = 1; x <= n; ++x) {
    const Vertex v = id_[x];
    if (v == 0) {
      if (in[x]) return "vertex " + std::to_string(x) + " in the clique but not searched";
      continue;
    }
    if (source_weight(x) != w_[v]) return "weight of " + std::to_string(x) + " copied wrong";
    if (!in[x] && at_[v].clique_pos != kOut) return "vertex " + std::to_string(x) + " outside the clique has a position";
    // distinct clique neighbors, from the graph's own lists
    seen.clear();
    source_neighbors(x, listed);
    for (Vertex u : listed)
      if (in[u]) seen.push_back(u);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    uint32_t x_xor = 0;
    for (Vertex u : seen) x_xor ^= id_[u];
    if (at_[v].conn != seen.size())
      return "conn of " + std::to_string(x) + " is " + std::to_string(at_[v].conn) + ", counted " + std::to_string(seen.size());
    if (at_[v].conn_xor != x_xor) return "XOR of the clique neighbors of " + std::to_string(x) + " is stale";
    if (in[x] && seen.size() + 1 != k) return "clique member " + std::to_string(x) + " misses a member: not a clique";
    uint8_t want = unlisted;
    if (!in[x] && k >= 1 && seen.size() == k) want = add_list;
    if (!in[x] && k >= 2 && seen.size() + 1 == k) want = swap_list;
    if (at_[v].listed != want) return "vertex " + std::to_string(x) + " on the wrong candidate list";
    adds += want == add_list;
    swaps += want == swap_list;
    if (tabu_until_[v] > moves_ + 1 + settings_.tabu_tenure + int64_t(n) + 1)
      return "tabu tenure of " + std::to_string(x) + " beyond any the search gives";
  }
  if (adds_.size() != adds || swaps_.size() != swaps) return "candidate lists of the wrong length";
  for (Vertex x : adds_)
    if (at_[x].listed != add_list) return "add list holds " + std::to_string(x);
  for (Vertex x : swaps_)
    if (at_[x].listed != swap_list) return "swap list holds " + std::to_string(x);
  // the best clique: a clique of the graph with the weight noted
  std::fill(in.begin(), in.end(), 0);
  sum = 0;
  for (Vertex c : best_) {
    if (c < 1 || c > n || in[c]) return "best clique holds a wrong or repeated vertex";
    in[c] = 1;
    sum += source_weight(c);
  }
  for (Vertex c : best_) {
    seen.clear();
    source_neighbors(c, listed);
    for (Vertex u : listed)
      if (in[u]) seen.push_back(u);
    std::sort(seen.begin(), seen.end());
    if (size_t(std::unique(seen.begin(), seen.end()) - seen.begin()) + 1 != best_.size())
      return "best clique is not a clique";
  }
  if (sum != best_weight_) return "best clique weighs " + std::to_string(sum) + ", noted " + std::to_string(best_weight_);
  if (!history_.empty() && history_.back().weight != best_weight_) return "history does not end at the best weight";
  for (size_t i = 1; i < history_.size(); ++i)
    if (history_[i].weight <= history_[i - 1].weight) return "history not increasing";
  return "";
}
