// How many nodes the whole proof will take, guessed from the first part of
// it: the nodes of the last 16 kernel positions (the subproblems searched
// there, and those pruned at once, at none) times the positions still to
// come, plus the nodes so far. The subproblems grow and shrink slowly along
// the kernel order (on the dense graphs none holds 1 % of a proof's nodes),
// so at 262,144 nodes the guess is within a factor of about two of the
// truth on every graph measured (wdp-in101 6.5 M against 5.8 M,
// p_hat1000-2 1.9 M against 0.92 M, kidney-061 0.87 M against 0.52 M).
// It is made from node counts alone, so with one thread it is the same in
// every run. The local search beside the branch and bound (portfolio.cpp)
// gets extra moves from it where the proof will be long: there a heavier
// incumbent early saves most.
#include "exact/proof_estimate.h"

namespace exact {

uint64_t Proof_estimate::total(uint64_t nodes, uint32_t n) const {
  if (count_ == 0) return nodes;
  const uint32_t first = (last_ + 1 - count_) % kRecent;  // the oldest kept
  const uint64_t before = count_ == kRecent ? ends_[first] : 0;
  // nodes per position over the last count_ (the oldest's own not among
  // them when the ring is full: count_ - 1 positions then)
  const uint32_t span = count_ == kRecent ? count_ - 1 : count_;
  const uint64_t recent = ends_[last_ % kRecent] - before;
  const uint64_t left = n > last_ + 1 ? uint64_t(n - 1 - last_) : 0;
  const double rate = span > 0 ? double(recent) / double(span) : 0;
  const double rest = rate * double(left);
  return nodes + (rest < 1e18 ? uint64_t(rest) : uint64_t(1e18));
}

}  // namespace exact
