// An estimate of a proof's size early in the branch and bound (see
// proof_estimate.cpp).
#pragma once

#include <cstdint>

namespace exact {

// The nodes at the end of the last few kernel positions (a subproblem
// searched or pruned at once), with one thread: the rate of the recent
// ones, over the positions still to come, says how long the proof is.
class Proof_estimate {
 public:
  static constexpr uint32_t kRecent = 16;

  // Position `pos` ended with `nodes` nodes searched in all so far.
  void ended(uint32_t pos, uint64_t nodes) {
    ends_[pos % kRecent] = nodes;
    last_ = pos;
    count_ = count_ < kRecent ? count_ + 1 : kRecent;
  }
  // The whole proof's nodes, for a kernel of n positions, `nodes` searched
  // so far; `nodes` alone before any position ended.
  uint64_t total(uint64_t nodes, uint32_t n) const;

 private:
  uint64_t ends_[kRecent] = {};
  uint32_t last_ = 0, count_ = 0;
};

}  // namespace exact
