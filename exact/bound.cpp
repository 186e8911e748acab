// The scratch of every piece of a node's bound, sized in one place, and the
// bound of a whole subproblem by colouring alone (see bound.h).
#include "exact/bound.h"

#include <limits>

#include "exact/row_width.h"
#include "exact/state.h"

namespace exact {

bool wide_instructions_available() {
#ifdef MWC_ROW_WIDE
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

void size_bound_scratch(Bound_scratch& b, uint32_t k, uint32_t words, bool wide) {
  // every vertex makes at most one class: colouring, weight splitting and
  // the MaxSAT-style step each add one only for a vertex they place
  const size_t most = size_t(k) + 1;
  Colour_classes& cc = b.classes;
  cc.count = 0;
  cc.wide = wide && wide_instructions_available();
  cc.members.assign(most * words, 0);
  cc.nbrs.assign(most * words, 0);
  cc.cap.assign(most, 0);
  cc.member_class.assign(most, 0);
  cc.top.assign(most, 0);
  cc.size.assign(most, 0);
  cc.split.assign(words, 0);
  cc.extra.clear();
  cc.extra.reserve(most);
  cc.extra_from.assign(most, 0);
  cc.column.assign((most + 3) / 4 * 4, 0);
  b.split.use.assign(most, 0);
  b.split.stride = (most + 3) / 4 * 4;
  b.split.column.assign(b.split.stride * words, 0);
  b.split.built.assign(words, 0);
  b.split.is_built.assign(words, 0);
  b.split.tried = b.split.absorbed = 0;
  b.split.skipped = 0;
  Maxsat_scratch& m = b.maxsat;
  m.rem.assign(most, 0);
  m.state.assign(most, Class_state::spent);
  for (std::vector<uint32_t>* v : {&m.top_all, &m.top_x, &m.top, &m.size, &m.count_x, &m.count, &m.touched, &m.needed,
                                   &m.singles, &m.killer, &m.order, &m.queue, &m.forced, &m.forced_vertex})
    v->assign(most, 0);
  for (std::vector<uint64_t>* v : {&m.all, &m.adjacent, &m.alive}) v->assign(words, 0);
  m.key.assign(most, 0);
  m.held.assign(size_t(words) + 1, 0);
  m.held_at.assign(size_t(words) + 1, 0);
  m.up_stamp.assign(most, 0);
  m.up_epoch = 0;
  m.log.clear();
  m.log.reserve(4 * most);
  m.tried = m.absorbed = 0;
  m.skipped = 0;
  b.no_branch.clear();
  b.no_branch.reserve(most);
  b.branch_key.assign(most, 0);
}

Weight colour_total(Worker& wk, const Subproblem& sub, const uint64_t* P) {
  std::vector<uint32_t>& none = wk.bound.no_branch;
  none.clear();
  // no limit: the sum of the weights fits (kMaxTotalWeight), so no vertex
  // is set aside
  const Weight total = colour_classes(wk.bound.classes, sub, P, std::numeric_limits<Weight>::max(), none);
  assert(none.empty());
  return total;
}

}  // namespace exact
