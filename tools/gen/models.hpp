// The random graph models of mwc-gen. Vertices are 0-based here; an edge
// {u, v} with u < v is the key (u << 32) | v, so sorted keys are edges in
// (u, v) order. Every function returns its edges sorted and distinct.
#pragma once

#include <cstdint>
#include <vector>

#include "rng.hpp"
#include "sample.hpp"

namespace mwcgen {

inline std::uint64_t edge_key(std::uint32_t u, std::uint32_t v) {
    return u < v ? (std::uint64_t{u} << 32) | v : (std::uint64_t{v} << 32) | u;
}

// Number of vertex pairs, n (n - 1) / 2.
inline std::uint64_t pair_count(std::uint64_t n) {
    return n < 2 ? 0 : (n % 2 == 0 ? (n / 2) * (n - 1) : n * ((n - 1) / 2));
}

// G(n, m): m distinct edges, uniformly (m <= pair_count(n)).
std::vector<std::uint64_t> gen_uniform(std::uint32_t n, std::uint64_t m, Rng& rng);

// Chung-Lu: both endpoints of each draw are chosen with probability
// proportional to a weight (i + 1)^(-1 / (exponent - 1)), the weights dealt
// to the vertices in random order; loops are dropped, repeats merged.
std::vector<std::uint64_t> gen_powerlaw(std::uint32_t n, std::uint64_t m, double exponent, Rng& rng,
                                        SampleStats* stats);

// R-MAT on 2^scale vertices: each draw descends scale levels of the adjacency
// matrix, taking the quadrants with probabilities a, b, c, 1 - a - b - c;
// vertex ids are then relabelled by a random permutation.
std::vector<std::uint64_t> gen_rmat(int scale, std::uint64_t m, double a, double b, double c, Rng& rng,
                                    SampleStats* stats);

// k distinct vertices of 0..n-1, uniformly at random, ascending (k <= n).
std::vector<std::uint32_t> choose_vertices(std::uint32_t n, std::uint32_t k, Rng& rng);

// Adds all edges among `clique` (ascending) to edges.
void add_clique(std::vector<std::uint64_t>& edges, const std::vector<std::uint32_t>& clique);

}  // namespace mwcgen
