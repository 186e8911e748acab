// The fourth piece of a node's bound (see bound.h): the bound of each
// branch vertex's child, from the classes the pieces before it built,
// before the child is built. The cliques of P through a branch vertex b
// lie in b and P & N(b): a class holds at most one of them, of at most
// the class's bound and at most the heaviest of its members adjacent to
// b, and a vertex that is a class of its own (a colour class of one, or a
// branch vertex the MaxSAT-style step absorbed, whose class bound is only
// what its sets left) at most its weight; the other branch vertices
// adjacent to b, and the absorbed vertices left with no class, add their
// weights. When that stays within the limit, no
// clique through b beats the incumbent: b leaves P and the branch list.
// It is the restriction to N(b) that the MaxSAT-style step does not make:
// the step charges b with the weight the sets of the vertices it absorbed
// took, adjacent to b or not.
#include <algorithm>

#include "exact/bound.h"
#include "exact/state.h"

namespace exact {

void check_children(const Colour_classes& cc, std::vector<uint64_t>& scratch, const Subproblem& sub, uint64_t* P,
                    Weight limit, std::vector<uint32_t>& branch) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  // the candidates in no class: branch vertices, and those the MaxSAT-style
  // step absorbed whole (no weight left for a class of their own); those
  // not on the list are added with their weights
  uint64_t* loose = scratch.data();
  std::copy(P, P + words, loose);
  for (uint32_t c = 0; c < cc.count; ++c) {
    const uint64_t* m = cc.members.data() + size_t(c) * words;
    for (uint32_t j = 0; j < words; ++j) loose[j] &= ~m[j];
  }
  for (uint32_t b : branch) clear_bit(loose, b);
  size_t kept = 0;
  for (size_t i = 0; i < branch.size(); ++i) {
    const uint32_t b = branch[i];
    const uint64_t* ab = sub.row(b);
    Weight bound = w[b];
    for (uint32_t j = 0; j < words; ++j)
      for (uint64_t bits = loose[j] & ab[j]; bits; bits &= bits - 1) bound += w[j * 64 + uint32_t(__builtin_ctzll(bits))];
    for (size_t j = 0; j < branch.size() && bound <= limit; ++j)
      if (j != i && test_bit(P, branch[j]) && test_bit(ab, branch[j])) bound += w[branch[j]];
    for (uint32_t c = 0; c < cc.count && bound <= limit; ++c) {
      const uint64_t* m = cc.members.data() + size_t(c) * words;
      if (cc.size[c] == 1) {
        const uint32_t t = cc.top[c];
        if (test_bit(ab, t)) bound += w[t];
        continue;
      }
      // the heaviest member adjacent to b, up to the class's bound
      Weight h = 0;
      for (uint32_t j = 0; j < words && h < cc.cap[c]; ++j)
        for (uint64_t bits = m[j] & ab[j]; bits; bits &= bits - 1) {
          const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(bits));
          h = std::max(h, w[v]);
        }
      bound += std::min(h, cc.cap[c]);
    }
    if (bound <= limit)
      clear_bit(P, b);
    else
      branch[kept++] = b;
  }
  branch.resize(kept);
}

}  // namespace exact
