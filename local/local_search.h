// A local search for the maximum weight clique, as a value: the graph it
// reads, its settings, its own generator and all of its state. Two searches
// share nothing and can run in two threads; one search can be run in slices
// (run() with a growing move or time limit), be handed a clique found
// elsewhere (offer()) and be asked for its best clique and the history of
// its improvements between slices.
//
// The search walks from clique to clique by three moves: add a vertex
// adjacent to the whole clique, swap in a vertex adjacent to all of the
// clique but one member (which leaves), or drop a member. Each move is the
// best of its neighborhood by weight gained; a vertex that has left stays
// out for a tabu tenure (unless taking it back beats the best clique), and
// a clique that has not improved for a while is abandoned for a fresh
// start. On long candidate lists only a sample is weighed (best from
// multiple selection). Candidates are vertices adjacent to a clique member,
// kept in two lists updated at every move, so a move costs the degrees of
// the vertices it moves and the candidate lists' length, never a scan of
// the graph (local/local_search.cpp).
//
// Beside another search (an exact one, in turns on one thread): call
// run({moves() + slice, -1}) for each turn, which makes the moves of one
// long run whatever the slices (the same seed, the same moves); after a
// turn, history() entries past the last one seen are the new heavier
// cliques; a clique found by the other search goes in by offer(), and the
// search goes on from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "local/fast_rng.h"

// Lists that the search reads in place, shared by any number of searches:
// vertex v (1..n) is array index v - 1, and its neighbors are the entries
// of its first list, then those of its second (each entry the index of a
// neighbor, v - 1, with no neighbor listed twice). The arrays must outlive
// every search on them and stay unchanged while they live.
struct Local_lists {
  Vertex n = 0;
  const Weight* weight = nullptr;           // n
  const Weight* neighbor_weight = nullptr;  // n: weight of the neighbors
  const uint64_t* first_begin = nullptr;    // n + 1: first list of v at [first_begin[v - 1], first_begin[v])
  const uint32_t* first = nullptr;
  const uint64_t* second_begin = nullptr;   // n + 1, or null: no second lists
  const uint32_t* second = nullptr;
};

// The settings of a local search, with their defaults.
struct Local_settings {
  // A vertex that leaves the clique may not come back for this many moves
  // (unless taking it back gives a clique heavier than the best one).
  uint32_t tabu_tenure = 7;
  // After a swap, the vertex swapped out stays out for a further random
  // number of moves below the number of swap candidates plus one.
  bool tabu_random_swap = true;
  // Moves without a heavier clique in the current round before the search
  // starts again.
  int64_t restart_after = 1000;
  // A fresh start is a random maximal clique: a vertex drawn at random
  // (with this chance in 256 a random neighbor of one, which favours
  // vertices of high degree), then adds drawn at random while there are
  // candidates (false: the vertex alone).
  uint32_t start_neighbor = 128;
  bool random_fill = true;
  // Best from multiple selection: a candidate list longer than
  // sample_above is weighed on `samples` entries drawn at random.
  uint32_t sample_above = 1024;
  uint32_t samples = 64;
  // Moves between looks at the clock and the stop flag (also after work
  // worth about a million list entries, for moves of high degree).
  uint32_t check_every = 1024;
  // After a heavier clique (at a restart, or at the next multiple of
  // check_every moves), set aside every vertex whose weight plus that of
  // its neighbors not set aside is at most the best weight (it lies in no
  // heavier clique), and number the rest anew without it; at most when the
  // moves since the last time have gone through an eighth of the list
  // entries the lists hold. false: never.
  bool set_aside = true;
  // When vertices are set aside, the lists are copied without them if the
  // entries kept are at most this share (in percent) of the entries read
  // (the search's state is then small and dense); else the search goes on
  // reading the lists it has and passes over the vertices set aside, so
  // that many searches on one large graph hold no copy of it. The moves
  // are the same either way.
  uint32_t copy_lists_percent = 50;
  // For the tests: recompute the whole state after every move and stop
  // with Local_stop::fault at the first difference.
  bool verify_every_move = false;
};

// Limits of run(), both totals over the life of the search: the moves made
// and the processor time spent (of the threads that ran it). < 0: none.
struct Local_limit {
  int64_t moves = -1;
  double seconds = -1;
};

enum class Local_stop {
  limit,    // a limit of Local_limit was reached
  stopped,  // the stop flag was set
  empty,    // the graph has no vertex to search
  optimal,  // every vertex has been set aside: no clique is heavier than the best
  fault,    // verify_every_move found a wrong state (a fault of the search)
};

// A heavier best clique: when (processor seconds and moves of the search)
// and its weight. `offered` marks a clique given by offer().
struct Local_improvement {
  double seconds = 0;
  int64_t moves = 0;
  Weight weight = 0;
  bool offered = false;
};

class Local_search {
 public:
  // The graph must outlive the search and stay unchanged while it lives.
  // Only the vertices of graph.remaining_vertex are searched.
  Local_search(const Graph& graph, const Local_settings& settings = Local_settings(), uint64_t seed = 1);
  // On lists read in place: vertex slots are 1..lists.n, all searched.
  Local_search(const Local_lists& lists, const Local_settings& settings = Local_settings(), uint64_t seed = 1);

  // Searches until a limit is reached or *stop (when given) is true; it is
  // looked at every few thousand moves. Can be called again to go on.
  Local_stop run(const Local_limit& limit, const std::atomic<bool>* stop = nullptr);

  // Makes `clique` (vertex slots of the graph) the current clique, and the
  // best one when it is heavier. Returns false, changing nothing but the
  // current clique, when it is not a clique of remaining vertices. A clique
  // through a vertex set aside cannot be heavier than the best: it is
  // ignored (true).
  bool offer(const std::vector<Vertex>& clique);

  // The best clique so far (vertex slots, in no particular order).
  const std::vector<Vertex>& best() const { return best_; }
  Weight best_weight() const { return best_weight_; }
  const std::vector<Local_improvement>& history() const { return history_; }
  int64_t moves() const { return moves_; }
  int64_t restarts() const { return restarts_; }
  // vertices not set aside
  size_t searched() const { return live_.size(); }
  double seconds() const { return seconds_; }
  const Local_settings& settings() const { return settings_; }

  // The current clique (vertex slots) and its weight (for the tests).
  std::vector<Vertex> clique() const;
  Weight clique_weight() const { return weight_; }
  // Recomputes the state from the graph; "" when it agrees, else the first
  // difference.
  std::string verify_state() const;

 private:
  static constexpr uint32_t kOut = ~uint32_t(0);
  enum : uint8_t { unlisted = 0, add_list = 1, swap_list = 2, aside = 3 };

  void start(size_t max_degree);
  // every distinct neighbor of v (the search's numbers), those set aside
  // among them when the lists are read in place
  template <class F>
  void each_neighbor(Vertex v, F f) const {
    const Vertex* l = list_[v];
    for (uint32_t i = 0, d = deg_[v]; i < d; ++i) f(l[i] + shift_);
    if (deg2_.empty()) return;
    l = list2_[v];
    for (uint32_t i = 0, d = deg2_[v]; i < d; ++i) f(l[i] + shift_);
  }
  // neighbors of v not set aside
  uint32_t degree(Vertex v) const { return live_deg_.empty() ? deg_[v] : live_deg_[v]; }
  Vertex nth_neighbor(Vertex v, uint32_t i) const;
  // the graph's own lists and weights, by slot
  bool source_has(Vertex slot) const;
  Weight source_weight(Vertex slot) const;
  Weight source_neighbor_weight(Vertex slot) const;
  void source_neighbors(Vertex slot, std::vector<Vertex>& out) const;

  void join(Vertex v);
  void leave(Vertex v);
  void clear_clique();
  void restart();
  Vertex start_vertex();
  // the candidate lists, rebuilt from a superset of their new members
  void relist_begin();
  void relist(Vertex x);
  void relist_end();
  void relist_around_clique();
  void after_add(Vertex v, size_t size_before);
  bool move();
  void note_best();
  void set_aside();
  bool aside_due() const;

  const Graph* graph_ = nullptr;  // the graph searched, or
  Local_lists lists_;             // the lists read in place
  Vertex n_ = 0;                  // slots 1..n_
  Local_settings settings_;
  Fast_rng rng_;

  // The search numbers its vertices 1.. on its own: at first as the graph's
  // slots, after vertices are set aside densely (the state of a large
  // sparse graph then fits the caches). slot_[v] is the graph's slot of
  // vertex v, id_[slot] the search's number of a slot (0: not searched).
  std::vector<Vertex> slot_;
  std::vector<uint32_t> id_;
  std::vector<Weight> w_;  // weight by the search's number
  // the distinct neighbors of v: list_[v][0 .. deg_[v]), then (lists read
  // in place with second lists) list2_[v][0 .. deg2_[v]), each entry plus
  // shift_ (1 on lists read in place, 0 on the graph's and the copies)
  std::vector<const Vertex*> list_, list2_;
  std::vector<uint32_t> deg_, deg2_;
  uint32_t shift_ = 0;
  // the neighbors of v not set aside, where deg_ does not say it (second
  // lists, or vertices set aside still on the lists); else empty
  std::vector<uint32_t> live_deg_;
  bool aside_listed_ = false;  // vertices set aside are still on the lists
  // deduplicated lists of the vertices that repeat a neighbor; after
  // vertices are set aside, all lists, without them, in the new numbers
  std::vector<Vertex> own_lists_;
  std::vector<Vertex> live_;  // the vertices searched: remaining, not set aside
  int64_t entries_ = 0;       // list entries of the vertices searched
  int64_t work_since_aside_ = 0;
  Weight aside_below_ = 0;    // best weight at the last setting aside

  // per vertex, side by side (one cache line for a move's look at a
  // vertex): clique neighbors, the XOR of their numbers, position in
  // clique_ (kOut when outside), the candidate list it is on (or `aside`)
  struct Slot {
    uint32_t conn;
    uint32_t conn_xor;
    uint32_t clique_pos;
    uint8_t listed;
  };
  std::vector<Slot> at_;
  std::vector<int64_t> tabu_until_;  // the move until which it stays out

  std::vector<Vertex> clique_;
  Weight weight_ = 0;
  uint32_t clique_xor_ = 0;
  // add candidates (adjacent to every member) and swap candidates
  // (adjacent to all members but one, with two members or more)
  std::vector<Vertex> adds_, swaps_, old_adds_, old_swaps_;

  std::vector<Vertex> best_;
  Weight best_weight_ = 0;
  std::vector<Local_improvement> history_;
  Weight round_best_ = 0;
  int64_t round_stale_ = 0;

  int64_t moves_ = 0;
  int64_t restarts_ = 0;
  int64_t work_ = 0;  // list entries gone through since the last check
  uint32_t since_check_ = 0;  // moves since the last check
  double seconds_ = 0;
  double run_started_ = 0;   // thread processor time at the head of this run()
  double seconds_before_ = 0;  // seconds_ at the head of this run()
  std::string fault_;
};
