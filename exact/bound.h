// The upper bound of a node, as a chain of pieces that the branch
// (branch.cpp) calls in order, each switched by a line of settings.h:
//   1. colouring (colour_bound.cpp): the candidates into colour classes,
//      those that would take the classes' sum past the limit set aside as
//      branch vertices;
//   2. weight splitting (weight_split.cpp, `weight_split`): a branch vertex
//      spread over the classes free of it;
//   3. the MaxSAT-style step (maxsat_step.cpp, `maxsat`): a branch vertex
//      absorbed by sets of classes that no clique satisfies at once.
// Each piece reads the classes the pieces before it built, may add classes
// and take vertices off the branch list, and returns the new sum of the
// class bounds; its scratch is its own struct below, all sized in
// size_bound_scratch. A new bound is a new file, a settings line and a call.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "exact/exact.h"
#include "exact/row_width.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace exact {

struct Subproblem;
struct Worker;

// The colour classes of a node: what the pieces hand on. Rows of the bit
// sets are `words` words (the subproblem's), one per class.
struct Colour_classes {
  uint32_t count = 0;
  std::vector<uint64_t> members;     // per class: its members
  std::vector<uint64_t> nbrs;        // per class: the union of its members' rows
  std::vector<Weight> cap;           // per class: its bound
  std::vector<uint32_t> member_class;  // per member: its (first) class
  // per class: its heaviest member (the first in local order on ties) and
  // its member count, kept as members join
  std::vector<uint32_t> top, size;
  // vertices split into several classes (weight splitting), and their
  // classes past the first, as (vertex, class)
  std::vector<uint64_t> split;
  std::vector<std::pair<uint32_t, uint32_t>> extra;
  std::vector<uint32_t> extra_from;  // per split vertex: its first entry in `extra`, the others follow
  // colouring scratch: per class, one word of its nbrs (the most classes
  // rounded up to 4, for classes_holding)
  std::vector<uint64_t> column;
  // the MaxSAT-style step's copy with the processor's wider instructions
  // (row_width.h)
  bool wide = false;
};

#ifdef __SSE2__
// Words p[0] and p[1] as one register, each read on its own: a read of
// both at once would wait for a recent write of either to land (the word
// of the class the vertex before joined, written just before).
inline __m128i two_words(const uint64_t* p) {
  const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(p + 1)));
}
#endif

// Of the classes base .. base + n - 1 (n from 1 to 64), those whose word in
// `column` (one word of each class's nbrs, side by side) has bit `bit` set,
// as bits 0 .. n - 1: the classes that hold a neighbor of that word's
// vertex `bit`. Four classes at a time: reads the words up to base + n
// rounded up to 4 (any values past the classes).
inline uint64_t classes_holding(const uint64_t* column, uint32_t base, uint32_t n, uint32_t bit) {
  assert(base % 4 == 0 && n >= 1 && n <= 64 && bit < 64);
  const uint64_t* col = column + base;
  uint64_t held = 0;
#ifdef __SSE2__
  const __m128i shift = _mm_cvtsi32_si128(int(63 - bit));  // bit `bit` to the sign bit
  for (uint32_t c = 0; c < n; c += 4) {
    const __m128i a = _mm_sll_epi64(two_words(col + c), shift);
    const __m128i b = _mm_sll_epi64(two_words(col + c + 2), shift);
    held |= uint64_t(_mm_movemask_pd(_mm_castsi128_pd(a)) | _mm_movemask_pd(_mm_castsi128_pd(b)) << 2) << c;
  }
#else
  for (uint32_t c = 0; c < n; ++c) held |= ((col[c] >> bit) & 1) << c;
#endif
  return n == 64 ? held : held & ((uint64_t(1) << n) - 1);
}

// Up to this many classes, a test of each class in turn costs less than
// classes_holding (colour_bound.cpp, weight_split.cpp).
constexpr uint32_t kFewClasses = 16;

struct Split_scratch {
  std::vector<uint32_t> use;  // the classes a vertex is spread over
  // word j of class c's nbrs at column[j * stride + c], for the words of
  // the branch vertices tried (built, is_built); stride: the most classes
  // rounded up to 4 (classes_holding)
  std::vector<uint64_t> column;
  size_t stride = 0;
  std::vector<uint32_t> built;
  std::vector<uint8_t> is_built;
  // what splitting did lately in this worker: vertices tried and taken off
  // (halved as they grow), and the nodes it was skipped at (split_due)
  uint64_t tried = 0, absorbed = 0;
  uint32_t skipped = 0;
};

// A class during the MaxSAT-style step's unit propagation.
enum class Class_state : uint8_t {
  spent,         // nothing left of its bound, or no member left
  open,          // two members or more left
  unit_waiting,  // one member left, queued to force it
  unit_used,     // its member forced
  needed,        // a forcing class the conflict found needs
};

struct Maxsat_scratch {
  std::vector<Weight> rem;          // per class: what is left of its bound
  std::vector<Class_state> state;
  // per class: the heaviest member and the member count, of the whole class
  // (top_all, size), of its part adjacent to the branch vertex x (top_x,
  // count_x; the whole class's between tries), and of what propagation
  // leaves (top, count)
  std::vector<uint32_t> top_all, top_x, top;
  std::vector<uint32_t> size, count_x, count;
  // member bit sets: every class member, those adjacent to x, those left
  std::vector<uint64_t> all, adjacent, alive;
  // classes holding a non-neighbor of x; classes of one member; the
  // forcing classes a set needs
  std::vector<uint32_t> touched, singles, needed;
  std::vector<uint32_t> killer;  // per member removed by propagation: the forced vertex's index that removed it
  // propagation queue, headed by the units of x (the classes with one
  // member adjacent to x, or of one member)
  std::vector<uint32_t> queue;
  std::vector<uint32_t> forced, forced_vertex;  // forcing classes, their forced vertices
  // which propagation (up_epoch) set a class's entries
  std::vector<uint64_t> up_stamp;
  uint64_t up_epoch = 0;
  std::vector<std::pair<uint32_t, Weight>> log;  // (class, weight taken) for x, to undo
  std::vector<uint32_t> order;  // the branch list's indices in the order tried
  std::vector<Weight> key;      // per index: what orders them
  // a vertex's words of non-neighbors among the members that hold one, and
  // their first vertex (one more entry than words)
  std::vector<uint64_t> held;
  std::vector<uint32_t> held_at;
  // what the step did lately in this worker: vertices tried and absorbed
  // (halved as they grow), and the nodes it was skipped at (maxsat_due)
  uint64_t tried = 0, absorbed = 0;
  uint32_t skipped = 0;
};

struct Bound_scratch {
  Colour_classes classes;
  Split_scratch split;
  Maxsat_scratch maxsat;
  std::vector<uint32_t> no_branch;  // colour_total's (empty) branch list
  std::vector<Weight> branch_key;   // the branch's ordering of its branch list
};

// Sizes every piece's scratch for subproblems of up to k vertices, rows of
// up to `words` words; `wide`: the MaxSAT-style step runs its copy with
// wider instructions where the processor has them (row_width.h).
void size_bound_scratch(Bound_scratch& scratch, uint32_t k, uint32_t words, bool wide);

// 1. Colours the candidate set P of `sub` against `limit` (the weight the
// clique under construction still has to beat): vertices that need no
// branching into `classes`, the others appended to `branch` in branching
// order (branch from the back). Returns the sum of the class bounds.
Weight colour_classes(Colour_classes& classes, const Subproblem& sub, const uint64_t* P, Weight limit,
                      std::vector<uint32_t>& branch);

// 2. Weight splitting: takes the branch vertices it can spread over the
// classes within the limit off `branch`; returns the new sum.
Weight split_weights(Colour_classes& classes, Split_scratch& scratch, const Subproblem& sub, Weight limit,
                     Weight sum, std::vector<uint32_t>& branch);

// Whether weight splitting is worth its time at this node: not while it
// takes off under `min_share` of the branch vertices it tries (then at one
// node in 16 still); always when min_share is 0.
bool split_due(Split_scratch& scratch, double min_share);

// 3. The MaxSAT-style step: takes the branch vertices it can absorb off
// `branch`, giving up after `max_failures` in a row it cannot; returns the
// new sum. It tries them in list order, or with `by_neighbors` those with
// the heaviest neighbors for their weight first (the list keeps its order).
Weight maxsat_step(Colour_classes& classes, Maxsat_scratch& scratch, const Subproblem& sub, Weight limit,
                   Weight sum, std::vector<uint32_t>& branch, uint32_t max_failures, bool by_neighbors);

// Whether the MaxSAT-style step is worth its time at this node: not while
// it absorbs under `min_share` of the vertices it tries (then it still runs
// at one node in 16, to see whether that changed); always when min_share
// is 0.
bool maxsat_due(Maxsat_scratch& scratch, double min_share);

// Whether the step lately absorbed `min_share` of what it tried (or has
// tried too little to tell): where it runs at every node, not only to see.
inline bool maxsat_pays(const Maxsat_scratch& s, double min_share) {
  return min_share <= 0 || s.tried < 64 || double(s.absorbed) >= min_share * double(s.tried);
}

// Weight no clique of P exceeds: the sum of the colour classes' bounds of
// the colouring alone, with no limit.
Weight colour_total(Worker& worker, const Subproblem& sub, const uint64_t* P);

}  // namespace exact
