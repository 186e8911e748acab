/*
 * Draws random graphs as lists of 64-bit edge keys, and random vertex sets. Each generator
 * supplies a function that makes one candidate, and sample_distinct calls it to collect distinct
 * keys; the weighted models mark a loop with kNoKey. When more than half of the possibilities are
 * wanted, the uniform choices draw what to leave out. The code relies throughout on sorted lists,
 * which let one forward pass complement or merge them. Randomness comes from the caller's Rng,
 * which advances with each draw, so the order of calls shapes the result.
 */
#include "models.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <numeric>

#include "detmath.hpp"

namespace mwcgen {

namespace {

// Random permutation in place (Fisher-Yates).
template <class T>
void shuffle(std::vector<T>& a, Rng& rng) {
    // The partner is drawn from 0..i-1 and may be the element itself; leaving that out would make
    // some orders impossible. The cast limits the list to sizes that fit 32 bits.
    for (std::size_t i = a.size(); i > 1; --i) std::swap(a[i - 1], a[rng.below(static_cast<std::uint32_t>(i))]);
}

// Walker's alias table over n outcomes with the given weights (Vose's
// construction): one uniform index and one 32-bit coin per draw.
class AliasTable {
public:
    // Scales the weights to average 1, then lets each light outcome fill the rest of its slot from
    // a heavy one. Weights {1, 3} become {0.5, 1.5}: slot 0 keeps half and passes half to outcome
    // 1, so outcome 0 comes up 1/2 * 1/2 = 1/4 of the time. The list must not be empty and its sum
    // must be positive.
    explicit AliasTable(std::vector<double>& weight)  // weight is overwritten
        : n_(static_cast<std::uint32_t>(weight.size())), threshold_(weight.size()), alias_(weight.size()) {
        double total = 0.0;
        for (const double w : weight) total += w;
        const double scale = static_cast<double>(n_) / total;
        std::vector<std::uint32_t> small, large;
        for (std::uint32_t i = 0; i < n_; ++i) {
            weight[i] *= scale;
            (weight[i] < 1.0 ? small : large).push_back(i);
        }
        while (!small.empty() && !large.empty()) {
            const std::uint32_t s = small.back();
            small.pop_back();
            const std::uint32_t l = large.back();
            // A small weight is below 1, so the product stays under 2^32 and fits.
            threshold_[s] = static_cast<std::uint32_t>(weight[s] * 4294967296.0);
            alias_[s] = l;
            // The heavy outcome gives away 1 - weight[s]. Regrouping the sum could change its
            // rounding, and with it the graph a seed gives.
            weight[l] = (weight[l] + weight[s]) - 1.0;
            if (weight[l] < 1.0) {
                large.pop_back();
                small.push_back(l);
            }
        }
        // What is left has weight 1 up to rounding.
        for (const auto* rest : {&small, &large})
            for (const std::uint32_t i : *rest) {
                // The one coin that is not below this threshold leads to the alias, which is i as
                // well, so the slot yields i in every case.
                threshold_[i] = 0xFFFFFFFFu;
                alias_[i] = i;
            }
    }

    std::uint32_t draw(Rng& rng) const {
        std::uint32_t coin = 0;
        const std::uint32_t i = rng.below(n_, &coin);
        return coin < threshold_[i] ? i : alias_[i];
    }

private:
    std::uint32_t n_;
    std::vector<std::uint32_t> threshold_;
    std::vector<std::uint32_t> alias_;
};

// Needs n >= 2. v is drawn from n - 1 values and moved past u: with n = 4 and u = 1, the draws 0,
// 1, 2 become 0, 2, 3. No loop arises, and each pair comes up in two equally likely ways.
std::uint64_t uniform_pair(std::uint32_t n, Rng& rng) {
    const std::uint32_t u = rng.below(n);
    std::uint32_t v = rng.below(n - 1);
    if (v >= u) ++v;
    return edge_key(u, v);
}

}  // namespace

std::vector<std::uint64_t> gen_uniform(std::uint32_t n, std::uint64_t m, Rng& rng) {
    const std::uint64_t total = pair_count(n);
    if (m == 0 || total == 0) return {};
    SampleStats stats;
    auto draw = [n](Rng& r) { return uniform_pair(n, r); };
    // Sampling at most half the pairs keeps repeats to about one draw in two at worst. For n = 4
    // and M = 5, one of the 6 pairs is drawn to be left out.
    if (m <= total / 2) return sample_distinct(m, rng, draw, &stats);

    // Dense: choose the pairs to leave out and list the others. Here
    // total < 2m + 2, so listing all pairs costs O(m).
    const std::vector<std::uint64_t> out = sample_distinct(total - m, rng, draw, &stats);
    std::vector<std::uint64_t> edges;
    edges.reserve(m);
    std::size_t j = 0;
    for (std::uint32_t u = 0; u + 1 < n; ++u)
        for (std::uint32_t v = u + 1; v < n; ++v) {
            const std::uint64_t k = edge_key(u, v);
            // The loops visit keys in ascending order and out is sorted, so one index moving
            // forward finds each omitted pair.
            if (j < out.size() && out[j] == k)
                ++j;
            else
                edges.push_back(k);
        }
    return edges;
}

std::vector<std::uint64_t> gen_powerlaw(std::uint32_t n, std::uint64_t m, double exponent, Rng& rng,
                                        SampleStats* stats) {
    *stats = SampleStats{};
    if (m == 0 || n < 2) return {};
    const double alpha = 1.0 / (exponent - 1.0);
    std::vector<double> weight(n);
    // The exponent must be above 1. With exponent 3, alpha is 0.5 and the weights run 1, 0.707,
    // 0.577 and so on; without the shuffle below, the lowest vertex numbers would have the highest
    // degrees.
    for (std::uint32_t i = 0; i < n; ++i) weight[i] = det_pow(static_cast<double>(i) + 1.0, -alpha);
    shuffle(weight, rng);
    const AliasTable table(weight);
    return sample_distinct(
        m, rng,
        [&table](Rng& r) {
            const std::uint32_t u = table.draw(r);
            const std::uint32_t v = table.draw(r);
            return u == v ? kNoKey : edge_key(u, v);
        },
        stats);
}

std::vector<std::uint64_t> gen_rmat(int scale, std::uint64_t m, double a, double b, double c, Rng& rng,
                                    SampleStats* stats) {
    *stats = SampleStats{};
    if (m == 0 || scale == 0) return {};
    // Quadrant thresholds on a 32-bit uniform value.
    auto threshold = [](double p) {
        // The cap of 2^32 lies above any 32-bit value, so a quadrant boundary at 1 is never
        // passed. It needs 64 bits.
        return p >= 1.0 ? std::uint64_t{1} << 32 : static_cast<std::uint64_t>(p * 4294967296.0);
    };
    const std::uint64_t ta = threshold(a), tab = threshold(a + b), tabc = threshold(a + b + c);
    std::vector<std::uint32_t> label(std::size_t{1} << scale);
    std::iota(label.begin(), label.end(), 0u);
    shuffle(label, rng);
    return sample_distinct(
        m, rng,
        [&](Rng& r) {
            std::uint32_t u = 0, v = 0;
            // One level per 32-bit half of a random word. Quadrants a, b, c, d
            // are x < ta, x < tab, x < tabc and the rest; d and c lie in the
            // lower half (u bit 1), b and d in the right half (v bit 1).
            auto level = [&](std::uint64_t x) {
                // The three comparisons, in order, read 000 for a, 100 for b, 110 for c and 111
                // for d. The second is the bit of u; the xor of all three gives 0, 1, 0, 1, the
                // bit of v.
                const std::uint32_t ge_a = x >= ta, ge_ab = x >= tab, ge_abc = x >= tabc;
                u = (u << 1) | ge_ab;
                v = (v << 1) | (ge_a ^ ge_ab ^ ge_abc);
            };
            int left = scale;
            for (; left >= 2; left -= 2) {
                const std::uint64_t bits = r.next();
                level(bits >> 32);
                level(bits & 0xFFFFFFFFu);
            }
            // An odd scale takes its last level from the upper half of a fresh word: scale 5 uses
            // three words.
            if (left == 1) level(r.next() >> 32);
            // Labels are a permutation, so equal positions mean equal labels and loops can be
            // tested before relabelling.
            return u == v ? kNoKey : edge_key(label[u], label[v]);
        },
        stats);
}

std::vector<std::uint32_t> choose_vertices(std::uint32_t n, std::uint32_t k, Rng& rng) {
    SampleStats stats;
    auto draw = [n](Rng& r) { return std::uint64_t{r.below(n)}; };
    // Drawing the smaller side limits repeats: 8 of 10 vertices means drawing the 2 left out, and
    // k = n draws none and returns them all.
    const bool dense = k > n / 2;
    const std::vector<std::uint64_t> picked = sample_distinct(dense ? n - k : k, rng, draw, &stats);
    std::vector<std::uint32_t> out;
    out.reserve(k);
    if (!dense) {
        for (const std::uint64_t v : picked) out.push_back(static_cast<std::uint32_t>(v));
        return out;
    }
    std::size_t j = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        if (j < picked.size() && picked[j] == v)
            ++j;
        else
            out.push_back(v);
    }
    return out;
}

// set_union needs both lists sorted, and an ascending clique ensures it: {2, 5, 9} gives (2,5),
// (2,9), (5,9). An edge in both lists is kept once. Fewer than two vertices add nothing.
void add_clique(std::vector<std::uint64_t>& edges, const std::vector<std::uint32_t>& clique) {
    std::vector<std::uint64_t> extra;
    extra.reserve(pair_count(clique.size()));
    for (std::size_t i = 0; i < clique.size(); ++i)
        for (std::size_t j = i + 1; j < clique.size(); ++j) extra.push_back(edge_key(clique[i], clique[j]));
    std::vector<std::uint64_t> merged;
    merged.reserve(edges.size() + extra.size());
    std::set_union(edges.begin(), edges.end(), extra.begin(), extra.end(), std::back_inserter(merged));
    edges.swap(merged);
}

}  // namespace mwcgen
