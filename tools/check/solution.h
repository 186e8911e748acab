// Claimed cliques as mwc-check reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Claimed_clique {
  int64_t weight = 0;
  std::vector<int64_t> vertices;  // in the order given
};

// Reads a claimed clique from the text of a solution file, in one of two
// forms (see tools/check/README.md):
//  - solver output: lines up to one holding exactly the words
//    "the best found clique has weight W" are skipped; the next line (none
//    counts as empty) holds the vertex numbers; only blank lines may follow;
//  - plain: the first non-blank line holds only the weight W, the rest of
//    the text the vertex numbers (any number of lines, possibly none).
// Numbers are decimal 64-bit integers, each a whole token. On failure
// returns false and sets `error` to one line "NAME:LINE: what".
bool parse_solution(const std::string& text, const std::string& name, Claimed_clique& out,
                    std::string& error);
