/*
 * Sets up the descriptions from which chunk later produces edges; no model edge is drawn here. The
 * streamed models take seed_ from rng first, and the skewed ones then pass rng to Scatter, so the
 * order of these calls decides which graph a given rng state yields.
 */
#include "edge_stream.hpp"

#include <utility>

namespace mwcgen {

namespace {

std::uint64_t chunks_for(std::uint64_t edges) { return (edges + Edge_stream::kChunkEdges - 1) / Edge_stream::kChunkEdges; }

}  // namespace

Edge_stream Edge_stream::from_list(std::uint32_t n, const std::vector<std::uint64_t>* keys) {
    Edge_stream s;
    s.kind_ = Kind::list;
    s.n_ = n;
    // Only the pointer is kept, so the vector must outlive the stream and stay unchanged.
    s.keys_ = keys;
    s.model_edges_ = keys->size();
    s.model_chunks_ = chunks_for(s.model_edges_);
    return s;
}

Edge_stream Edge_stream::uniform(std::uint32_t n, std::uint64_t m, Rng& rng) {
    Edge_stream s;
    s.kind_ = Kind::uniform;
    s.n_ = n;
    s.model_edges_ = n < 2 ? 0 : m;
    s.model_chunks_ = chunks_for(s.model_edges_);
    s.seed_ = rng.next();
    return s;
}

Edge_stream Edge_stream::powerlaw(std::uint32_t n, std::uint64_t m, double exponent, Rng& rng) {
    Edge_stream s;
    s.kind_ = Kind::powerlaw;
    s.n_ = n;
    s.model_edges_ = n < 2 ? 0 : m;
    s.model_chunks_ = chunks_for(s.model_edges_);
    s.seed_ = rng.next();
    s.scatter_ = Scatter(n, rng);
    // degrees ~ k^-exponent when the draw weights are rank^(-1 / (exponent - 1))
    s.ranks_ = Power_ranks(n, 1.0 / (exponent - 1.0));
    // a loop needs both ends on one vertex: sum of p_k^2 <= max p_k = p_1
    s.loop_chance_ = s.model_edges_ == 0 ? 0.0 : s.ranks_.top_share_bound();
    return s;
}

Edge_stream Edge_stream::rmat(int scale, std::uint64_t m, double a, double b, double c, Rng& rng) {
    Edge_stream s;
    s.kind_ = Kind::rmat;
    s.scale_ = scale;
    s.n_ = std::uint32_t{1} << scale;
    s.model_edges_ = scale == 0 ? 0 : m;
    s.model_chunks_ = chunks_for(s.model_edges_);
    s.seed_ = rng.next();
    s.scatter_ = Scatter(s.n_, rng);
    auto threshold = [](double p) {
        // 2^32 lies above every 32-bit draw, so a probability of 1 leaves nothing for the
        // quadrants after it.
        return p >= 1.0 ? std::uint64_t{1} << 32 : static_cast<std::uint64_t>(p * 4294967296.0);
    };
    s.ta_ = threshold(a);
    s.tab_ = threshold(a + b);
    s.tabc_ = threshold(a + b + c);
    // u = v needs the same quadrant row and column at every level: a or d
    const double same = (static_cast<double>(s.ta_) + static_cast<double>((std::uint64_t{1} << 32) - s.tabc_)) /
                        4294967296.0;
    // With a = 0.5, b = c = 0.2 and scale 3, same is about 0.6 and the chance about 0.216.
    double chance = 1.0;
    for (int i = 0; i < scale; ++i) chance *= same;
    s.loop_chance_ = s.model_edges_ == 0 ? 0.0 : chance;
    return s;
}

// Changes edge_count and chunk_count, so it must come before a Writer is built, which reads the
// edge count once. The model's chunks keep their numbers.
void Edge_stream::plant(std::vector<std::uint32_t> clique) {
    clique_ = std::move(clique);
    clique_pairs_ = pair_count(clique_.size());
}

}  // namespace mwcgen
