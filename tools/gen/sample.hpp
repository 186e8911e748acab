// Drawing sets of distinct 64-bit keys (edges or vertices) from a random
// source that may repeat itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "rng.hpp"

namespace mwcgen {

// Returned by a draw function for a draw that yields nothing (a loop).
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

// Sorts ascending (LSD radix sort on 11-bit digits; digits that are equal
// in every key are skipped). tmp is scratch space.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& tmp);

// Adds the keys of batch (unsorted, may repeat) that are not yet in have
// (sorted, distinct) to have, keeping it sorted. If more than `limit` new keys
// are found, a uniformly random subset of `limit` of them is kept. Returns the
// number of distinct new keys found (before that cut). batch is consumed.
std::uint64_t absorb_batch(std::vector<std::uint64_t>& have, std::vector<std::uint64_t>& batch,
                           std::uint64_t limit, Rng& rng, std::vector<std::uint64_t>& tmp);

struct SampleStats {
    bool saturated = false;  // stopped short of the target
    int rounds = 0;
};

// Collects `target` distinct keys from draw(rng), in rounds: each round draws
// about deficit / (hit rate of the previous round) keys, keeps the new ones
// and cuts the surplus at random. Stops short (stats->saturated) when a round
// finds fewer than one new key per 1000 draws, or after kMaxRounds rounds:
// the source then hardly reaches any key it has not produced yet.
//
// Because both the draws and the cut treat all keys alike, a source that is
// uniform over a universe with at least twice `target` keys gives a uniformly
// random target-subset, and never stops short in practice (every draw is new
// with probability >= 1/2).
template <class Draw>
std::vector<std::uint64_t> sample_distinct(std::uint64_t target, Rng& rng, Draw&& draw,
                                           SampleStats* stats) {
    constexpr std::uint64_t kMinDraws = 4096;
    constexpr int kMaxRounds = 200;
    std::vector<std::uint64_t> have, batch, tmp;
    double hit = 1.0;
    const std::uint64_t cap = target > kMinDraws / 2 ? 2 * target : kMinDraws;
    stats->saturated = false;
    stats->rounds = 0;
    while (have.size() < target) {
        if (stats->rounds == kMaxRounds) {
            stats->saturated = true;
            break;
        }
        ++stats->rounds;
        const std::uint64_t deficit = target - have.size();
        const double want = std::ceil(static_cast<double>(deficit) / (hit > 0.01 ? hit : 0.01));
        std::uint64_t draws = want >= static_cast<double>(cap) ? cap : static_cast<std::uint64_t>(want);
        if (draws < kMinDraws) draws = kMinDraws;
        batch.clear();
        batch.reserve(draws);
        for (std::uint64_t i = 0; i < draws; ++i) {
            const std::uint64_t k = draw(rng);
            if (k != kNoKey) batch.push_back(k);
        }
        const std::uint64_t gain = absorb_batch(have, batch, deficit, rng, tmp);
        hit = static_cast<double>(gain) / static_cast<double>(draws);
        if (gain < deficit && gain * 1000 < draws) {
            stats->saturated = true;
            break;
        }
    }
    return have;
}

}  // namespace mwcgen
