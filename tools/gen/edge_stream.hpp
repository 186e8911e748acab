// The edges of a graph as a sequence of chunks that can be produced again
// and again, each on its own, in any order and on any thread, giving the
// same edges every time: what the writers need to make a file larger than
// memory in passes (the binary file's lists are laid out by vertex, so its
// writer counts the degrees in one pass and places the lists in others).
//
// A streamed model draws its edges with replacement: chunk c holds edges
// c * kChunkEdges onwards, drawn from a generator seeded by the run's seed
// and c alone, so the graph depends on neither the thread count nor the
// memory given. Loops are drawn again; a repeated edge stays (the solver's
// format allows repeats). The skewed models' vertex ids go through a keyed
// bijection (scatter.hpp). After the model's edges come those of a planted clique,
// if any: its pairs in order, kChunkEdges to a chunk.
//
// The same interface serves a graph made in memory (a sorted list of edge
// keys, as models.hpp makes them), so that one writer serves both modes.
#pragma once

#include <cstdint>
#include <vector>

#include "models.hpp"
#include "power_ranks.hpp"
#include "rng.hpp"
#include "scatter.hpp"

namespace mwcgen {

class Edge_stream {
public:
    static constexpr std::uint64_t kChunkEdges = std::uint64_t{1} << 16;

    // A graph held in memory: edge keys (u << 32) | v, u < v (models.hpp).
    static Edge_stream from_list(std::uint32_t n, const std::vector<std::uint64_t>* keys);
    // The streamed models, m edges each (m = 0 when n < 2); the model's
    // setup and the planted clique come from rng. powerlaw: exponent > 1;
    // rmat: n = 2^scale, 0 <= a, b, c and a + b + c <= 1.
    static Edge_stream uniform(std::uint32_t n, std::uint64_t m, Rng& rng);
    static Edge_stream powerlaw(std::uint32_t n, std::uint64_t m, double exponent, Rng& rng);
    static Edge_stream rmat(int scale, std::uint64_t m, double a, double b, double c, Rng& rng);

    // Adds the edges among `clique` (ascending) after the model's.
    void plant(std::vector<std::uint32_t> clique);

    // The chance that one draw of the model is a loop (an upper bound for
    // powerlaw); a model that draws hardly anything else cannot be streamed.
    double loop_chance() const { return loop_chance_; }

    std::uint32_t vertex_count() const { return n_; }
    std::uint64_t edge_count() const { return model_edges_ + clique_pairs_; }
    std::uint64_t chunk_count() const { return model_chunks_ + (clique_pairs_ + kChunkEdges - 1) / kChunkEdges; }
    // True when the edges are distinct and come sorted by (u, v), u < v.
    bool sorted_and_distinct() const { return kind_ == Kind::list; }

    // Calls emit(u, v), u < v (0-based), for each edge of chunk c in order.
    template <class Emit>
    void chunk(std::uint64_t c, Emit&& emit) const;

private:
    enum class Kind { list, uniform, powerlaw, rmat };

    std::uint64_t chunk_seed(std::uint64_t c) const {
        std::uint64_t s = seed_ ^ (c * 0xD1B54A32D192ED03ull);
        return splitmix64(s);
    }
    template <class Emit>
    void clique_chunk(std::uint64_t c, Emit& emit) const;

    Kind kind_ = Kind::list;
    std::uint32_t n_ = 0;
    std::uint64_t model_edges_ = 0, model_chunks_ = 0;
    std::uint64_t seed_ = 0;
    double loop_chance_ = 0.0;
    const std::vector<std::uint64_t>* keys_ = nullptr;
    Scatter scatter_;
    Power_ranks ranks_;
    int scale_ = 0;
    std::uint64_t ta_ = 0, tab_ = 0, tabc_ = 0;  // R-MAT quadrant thresholds on 32 bits
    std::vector<std::uint32_t> clique_;
    std::uint64_t clique_pairs_ = 0;
};

template <class Emit>
void Edge_stream::chunk(std::uint64_t c, Emit&& emit) const {
    if (c >= model_chunks_) {
        clique_chunk(c - model_chunks_, emit);
        return;
    }
    const std::uint64_t begin = c * kChunkEdges;
    const std::uint64_t end = begin + kChunkEdges < model_edges_ ? begin + kChunkEdges : model_edges_;
    auto ordered = [&emit](std::uint32_t u, std::uint32_t v) { u < v ? emit(u, v) : emit(v, u); };
    if (kind_ == Kind::list) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const std::uint64_t k = (*keys_)[i];
            emit(static_cast<std::uint32_t>(k >> 32), static_cast<std::uint32_t>(k));
        }
        return;
    }
    Rng rng(chunk_seed(c));
    switch (kind_) {
        case Kind::uniform:
            for (std::uint64_t i = begin; i < end; ++i) {
                const std::uint32_t u = rng.below(n_);
                std::uint32_t v = rng.below(n_ - 1);
                if (v >= u) ++v;
                ordered(u, v);
            }
            break;
        case Kind::powerlaw:
            for (std::uint64_t i = begin; i < end; ++i) {
                std::uint32_t u = 0, v = 0;
                do {
                    u = ranks_.draw(rng);
                    v = ranks_.draw(rng);
                } while (u == v);
                ordered(scatter_(u), scatter_(v));
            }
            break;
        case Kind::rmat:
            for (std::uint64_t i = begin; i < end; ++i) {
                std::uint32_t u = 0, v = 0;
                do {
                    u = v = 0;
                    // as in models.cpp: one level per 32-bit half of a word
                    auto level = [&](std::uint64_t x) {
                        const std::uint32_t ge_a = x >= ta_, ge_ab = x >= tab_, ge_abc = x >= tabc_;
                        u = (u << 1) | ge_ab;
                        v = (v << 1) | (ge_a ^ ge_ab ^ ge_abc);
                    };
                    int left = scale_;
                    for (; left >= 2; left -= 2) {
                        const std::uint64_t bits = rng.next();
                        level(bits >> 32);
                        level(bits & 0xFFFFFFFFu);
                    }
                    if (left == 1) level(rng.next() >> 32);
                } while (u == v);
                ordered(scatter_(u), scatter_(v));
            }
            break;
        case Kind::list:
            break;
    }
}

template <class Emit>
void Edge_stream::clique_chunk(std::uint64_t c, Emit& emit) const {
    const std::uint64_t k = clique_.size();
    std::uint64_t p = c * kChunkEdges;
    const std::uint64_t end = p + kChunkEdges < clique_pairs_ ? p + kChunkEdges : clique_pairs_;
    // row i holds the pairs (i, j > i); it starts at pair i (2k - i - 1) / 2
    auto row_start = [k](std::uint64_t i) { return i * (2 * k - i - 1) / 2; };
    std::uint64_t lo = 0, hi = k - 1;  // the row of p: the last i with row_start(i) <= p
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi + 1) / 2;
        if (row_start(mid) <= p)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::uint64_t i = lo, j = i + 1 + (p - row_start(i));
    for (; p < end; ++p) {
        emit(clique_[i], clique_[j]);
        if (++j == k) {
            ++i;
            j = i + 1;
        }
    }
}

}  // namespace mwcgen
