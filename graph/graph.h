// Graph store: the in-memory graph that construction and reduction share.
// A value: one per run, or several (a graph and its kernel) in one process.
//
// Every per-vertex array has n + 1 slots, indexed by vertex number; slot 0 is
// not a vertex. Adjacency lives in one flat array: the list of v occupies
// adj[adj_begin[v] .. adj_begin[v] + adj_len[v]) and only ever shrinks, so
// lists never move and never grow after loading.
//
// Invariants, from loading to exit:
//  1. adjacency is symmetric with multiplicity (a repeated edge line gives
//     repeated entries on both sides); no vertex is in its own list;
//  2. neighbor_weight[v] is the sum of weight[x] over the entries x of N(v);
//  3. a vertex removed from `remaining` has an empty list and is in no list;
//  4. weight never changes during a run;
//  5. for every entry e of a remaining vertex's list, twin[e] is the entry
//     of the same edge in the other end's list (twin[twin[e]] == e), so a
//     deletion finds v in N(u) in constant time (checked there by assert).
//     A store laid out without these reverse positions (twin empty: 8
//     bytes an edge less, half the lists' memory) is read, never deleted
//     from, until add_reverse_positions() gives it them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/numbers.h"

using Vertex = uint32_t;   // vertex numbers 1..n, n < 2^31
using Weight = int64_t;    // weights and every sum of weights

// An allocator whose resize() leaves new elements unwritten: the list
// arrays are written whole by their filler, whose threads then bring in
// (and have the kernel clear) their pages side by side.
template <class T>
struct Default_init_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Default_init_allocator<U>;
  };
  Default_init_allocator() = default;
  template <class U>
  Default_init_allocator(const Default_init_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using Entry_array = std::vector<uint32_t, Default_init_allocator<uint32_t>>;

// Edge ends in file order (u1, v1, u2, v2, ...), one part of several:
// plain, or packed (graph/packed_edges.h) when `packed` is set.
struct Edge_part {
  const Vertex* ends;
  size_t count;  // entries, two per edge
  const uint8_t* packed = nullptr;
};

// Set of the vertices still in the graph, removal in constant time by
// moving the last element into the freed position. The storage order is
// behaviour: reductions scan it and construction copies it.
class Remaining_vertex {
 public:
  std::vector<Vertex> vertices;
  // position of a remaining vertex in `vertices`; stale for removed ones
  std::vector<uint32_t> index_in_vertices;

  void fill(Vertex n);
  size_t size() const { return vertices.size(); }
  bool empty() const { return vertices.empty(); }
  void remove(Vertex v);
};

struct Graph {
  Vertex n = 0;                          // vertex count of the file
  std::vector<Weight> vertex_weight;     // w(v)
  std::vector<Weight> vertex_neighbor_weight;  // nw(v)
  std::vector<uint32_t> adj_begin;       // start of N(v) in adj; adj has < 2^32 entries
  std::vector<uint32_t> adj_len;         // current length of N(v)
  std::vector<uint32_t> adj_len_loaded;  // length of N(v) after loading
  Entry_array adj;                       // all lists, in file order
  // twin[e]: position in adj of the reverse entry of entry e (the entry for
  // {u, v} in N(v) is the twin of the entry for it in N(u)). Lets a deletion
  // find v in N(u) without scanning N(u).
  Entry_array twin;
  // 1 when the vertex's list held some neighbor more than once at loading
  // (a repeated edge line); 0 means every neighbor occurs once.
  std::vector<uint8_t> has_repeated;
  // input vertex number of the vertex in slot v, 0 when it is v itself;
  // empty when every vertex is itself (a graph as loaded)
  std::vector<int64_t> input_vertex;
  Remaining_vertex remaining_vertex;

  int64_t input_number(Vertex v) const {
    return v < input_vertex.size() && input_vertex[v] != 0 ? input_vertex[v] : int64_t(v);
  }

  uint32_t degree(Vertex v) const { return adj_len[v]; }
  Vertex* list(Vertex v) { return adj.data() + adj_begin[v]; }
  const Vertex* list(Vertex v) const { return adj.data() + adj_begin[v]; }

  // Lays out an n-vertex graph from edge pairs given in file order (no loops),
  // with the given weights (n + 1 entries), and fills `remaining_vertex`;
  // with `twin` unless reverse_positions is false. Returns false when some
  // w(v) + nw(v) exceeds kMaxWeightSum.
  bool assign(Vertex n, std::vector<Weight> weights,
              const std::vector<Vertex>& edge_ends, bool reverse_positions = true);
  // The same from the edge ends in parts, one after the other in file order.
  bool assign(Vertex n, std::vector<Weight> weights, const std::vector<Edge_part>& parts,
              bool reverse_positions = true);
  // Whether deletions may change the store (invariant 5 holds).
  bool has_reverse_positions() const { return twin.size() == adj.size(); }
  // Fills `twin` from the lists of a store laid out without it, before any
  // deletion. Where a list repeats a neighbor the copies may pair otherwise
  // than in the file's order; no deletion depends on that (a deletion of
  // one of such copies searches the list), so every later deletion leaves
  // the same lists as in a store laid out with `twin`.
  void add_reverse_positions();
  // Finds the vertices whose lists repeat a neighbor (call after assign).
  void find_repeated_neighbors();
  // A neighbor u listed m times in N(v) (an edge given m times) counts m
  // times in the candidate weights of a construction from v, which can so
  // reach m times the weight of u's neighbors other than v. Like
  // w(v) + nw(v), that must stay within kMaxWeightSum. Returns false and
  // the first such edge (v, u, m) when it does not; call after
  // find_repeated_neighbors().
  bool repeated_edges_fit(Vertex& v, Vertex& u, uint32_t& times) const;
  // Removes the first entry equal to x from N(u), the last entry taking its
  // place. `reverse` is the position in adj of an entry for u in N(x).
  void delete_entry(Vertex u, Vertex x, uint32_t reverse);
  // The same when both lists repeat a neighbor, the search for x starting
  // at offset `from` of N(u), which the call moves to where it found x: the
  // entries before the first x hold no x and no removal changes them, so
  // the removals of all copies of x walk N(u) once, not once each.
  void delete_repeated_entry(Vertex u, Vertex x, uint32_t& from);
  // Removes the entry at position p of adj, in N(u): the last entry of N(u)
  // takes its place, its twin following it.
  void remove_entry_at(Vertex u, uint32_t p);
  // Scratch of the deletion of a vertex that repeats a neighbor: `from`
  // of each such neighbor (sized by find_repeated_neighbors() when some
  // list repeats one, else at the first such deletion).
  std::vector<uint32_t> repeated_scan_from;
};

// Asks the kernel to back [p, p + bytes) with huge pages where it can: the
// large arrays are written and read at random places, and with 4 KiB pages
// most of those accesses also miss the address translation cache.
void advise_huge_pages(void* p, size_t bytes);

// Runs body(0) .. body(tasks - 1) on up to `threads` threads (the calling
// one among them; fewer when the system gives no more, at most 65) and
// returns when all are done. When a task throws, the tasks not yet begun
// are skipped and the first exception is rethrown here once every thread
// has finished. POSIX threads with a function pointer: no state objects
// with virtual tables, so the library keeps no writable data of its own.
struct Parallel_tasks {
  void (*call)(void* body, size_t task);
  void* body;
  size_t tasks;
};
void run_parallel_tasks(const Parallel_tasks& work, unsigned threads);
template <class Body>
void run_parallel(size_t tasks, unsigned threads, Body&& body) {
  using B = std::remove_reference_t<Body>;
  const Parallel_tasks work{[](void* b, size_t i) { (*static_cast<B*>(b))(i); },
                            const_cast<void*>(static_cast<const void*>(&body)), tasks};
  run_parallel_tasks(work, threads);
}
// Threads for the work of loading a graph: up to 8, as the machine has.
unsigned loading_threads();

// Gives v room for n elements, backed by huge pages where possible (before
// anything is written to it, so that the pages come huge from the start).
template <class T, class A>
void reserve_huge(std::vector<T, A>& v, size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  advise_huge_pages(v.data(), n * sizeof(T));
}
