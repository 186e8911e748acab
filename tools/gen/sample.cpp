/*
 * Sorts 64-bit keys and merges batches of random draws into a growing sorted set. absorb_batch
 * relies on radix_sort for its order: it sorts and dedupes the batch, filters out known keys, cuts
 * any surplus at random, then merges. Both functions swap vectors with tmp instead of copying
 * back, so tmp's contents mean nothing afterwards.
 */
#include "sample.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace mwcgen {

void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& tmp) {
    constexpr int kBits = 11;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const std::size_t n = keys.size();
    if (n < 2) return;
    // One pass over the keys fills the histograms of all 6 digits. They stay valid through the
    // later passes, since reordering keys does not change how often a digit occurs.
    std::vector<std::size_t> count(kDigits * kBuckets, 0);
    for (const std::uint64_t k : keys)
        for (int d = 0; d < kDigits; ++d) ++count[d * kBuckets + ((k >> (d * kBits)) & (kBuckets - 1))];
    tmp.resize(n);
    for (int d = 0; d < kDigits; ++d) {
        std::size_t* c = &count[d * kBuckets];
        if (*std::max_element(c, c + kBuckets) == n) continue;  // same digit everywhere
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t here = c[b];
            // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3. The scatter below
            // then keeps equal digits in their earlier order, which sorting from the lowest digit
            // up depends on.
            c[b] = sum;
            sum += here;
        }
        const int shift = d * kBits;
        for (const std::uint64_t k : keys) tmp[c[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(tmp);
    }
}

std::uint64_t absorb_batch(std::vector<std::uint64_t>& have, std::vector<std::uint64_t>& batch,
                           std::uint64_t limit, Rng& rng, std::vector<std::uint64_t>& tmp) {
    radix_sort(batch, tmp);
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());

    // Drop the keys already present.
    if (!have.empty() && !batch.empty()) {
        std::size_t out = 0;
        // For a batch under a sixteenth of have, binary searches beat a full scan. The batch is
        // sorted, so each search starts where the last one ended.
        if (batch.size() * 16 < have.size()) {
            auto from = have.begin();
            for (const std::uint64_t k : batch) {
                from = std::lower_bound(from, have.end(), k);
                if (from == have.end() || *from != k) batch[out++] = k;
            }
        } else {
            std::size_t j = 0;
            for (const std::uint64_t k : batch) {
                while (j < have.size() && have[j] < k) ++j;
                if (j == have.size() || have[j] != k) batch[out++] = k;
            }
        }
        batch.resize(out);
    }

    const std::uint64_t gain = batch.size();
    if (gain > limit) {
        // Partial Fisher-Yates: a uniformly random limit-subset.
        for (std::uint64_t i = 0; i < limit; ++i)
            std::swap(batch[i], batch[i + rng.below64(gain - i)]);
        batch.resize(limit);
        // The swaps broke the order that the merge needs.
        radix_sort(batch, tmp);
    }

    if (batch.empty()) return gain;
    if (have.empty()) {
        have.swap(batch);
        return gain;
    }
    tmp.resize(have.size() + batch.size());
    std::merge(have.begin(), have.end(), batch.begin(), batch.end(), tmp.begin());
    have.swap(tmp);
    return gain;
}

}  // namespace mwcgen
