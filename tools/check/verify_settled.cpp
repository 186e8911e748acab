// Clique check against a graph read by the formats library. Its edges are
// kept sorted, each once, so every pair of the clique is looked up by binary
// search; the check stops at the first pair that is missing, so it looks up
// at most one pair more than the graph has edges, whatever the size of the
// claimed clique.
#include "tools/check/verify_settled.h"

#include <algorithm>
#include <string>

namespace {

bool joined(const Settled_graph& g, uint64_t a, uint64_t b) {
  if (a == b) return false;
  if (a > b) std::swap(a, b);
  const uint64_t key = (a - g.shift) << g.key_width | (b - g.shift);
  return std::binary_search(g.edge_keys.begin(), g.edge_keys.end(), key);
}

}  // namespace

Strict_verdict verify_settled(const Settled_graph& g, std::vector<Settled_member>& clique, Weight claimed_weight,
                              bool check_weight) {
  std::sort(clique.begin(), clique.end(),
            [](const Settled_member& x, const Settled_member& y) { return x.id < y.id; });
  Strict_verdict verdict;
  const size_t k = clique.size();
  for (size_t r = 0; r < k; ++r)
    for (size_t c = r + 1; c < k; ++c)
      if (!joined(g, clique[r].v, clique[c].v)) {
        verdict.kind = Strict_verdict::failed;
        verdict.report = "wrong answer: violate clique property\nvertcies " + std::to_string(clique[r].id) +
                         " and " + std::to_string(clique[c].id) + " are not adjacent.\n";
        return verdict;
      }
  // The members are distinct vertices: their weights add up to at most 2^61.
  Weight sum = 0;
  for (const Settled_member& m : clique) sum += m.weight;
  verdict.weight = sum;
  if (check_weight && sum != claimed_weight) {
    verdict.kind = Strict_verdict::failed;
    verdict.report = "wrong answer: weight.\nverified weight of best solution is " + std::to_string(sum) +
                     "\nbut claimed weight of best solution is " + std::to_string(claimed_weight) + "\n";
  }
  return verdict;
}
