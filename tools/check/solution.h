// Claimed cliques as mwc-check reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Solution_form {
  mwc,           // mwc's output: "the best found clique has weight W", then the vertices
  exact_text,    // mwc-exact's: "optimum W" or "best W, upper bound U", then the vertices
  exact_json,    // mwc-exact --json: {"weight":W,"clique":[...],...}
  weight_first,  // the weight alone on the first line, then the vertices
  list,          // vertex numbers only: no weight is claimed
};

struct Claimed_clique {
  Solution_form form = Solution_form::weight_first;
  bool has_weight = true;         // false for a plain list (weight then 0)
  int64_t weight = 0;
  std::vector<int64_t> vertices;  // in the order given
  // weight_first with one number on each line: it could have been meant as
  // a list of vertices
  bool one_number_a_line = false;
};

// Reads a claimed clique from the text of a solution file; the form is told
// from the content, first match wins (see tools/check/README.md):
//  - mwc: lines up to one holding exactly the words
//    "the best found clique has weight W" are skipped; the next line (none
//    counts as empty) holds the vertex numbers; only blank lines may follow;
//  - exact_json: the first non-blank byte is '{': one JSON object with an
//    integer "weight" and a "clique" array of integers (other members are
//    skipped); only white space may follow it;
//  - exact_text: the first non-blank line is exactly "optimum W" or
//    "best W, upper bound U"; the next line the vertices, then blank lines;
//  - weight_first: the first non-blank line holds only the weight W, the
//    rest of the text the vertex numbers (any number of lines, or none);
//  - list: the first non-blank line holds two or more numbers; every token
//    of the text is a vertex number, and no weight is claimed.
// Numbers are decimal 64-bit integers, each a whole token. On failure
// returns false and sets `error` to one line "NAME:LINE: what".
bool parse_solution(const std::string& text, const std::string& name, Claimed_clique& out,
                    std::string& error);

// The form's name as messages give it ("mwc's output", ...).
const char* solution_form_name(Solution_form form);
