// Claimed cliques: the two accepted forms of a solution file.
#include "tools/check/solution.h"

#include <string_view>

#include "io/numbers.h"
#include "io/tokens.h"

namespace {

inline bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first `max` tokens of the line; `more` tells whether others follow.
// Lines are scanned this way so that a long vertex line is never split into
// a token list.
std::vector<std::string_view> first_tokens(std::string_view line, size_t max, bool& more) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  more = false;
  for (;;) {
    while (i < line.size() && is_space(line[i])) ++i;
    if (i == line.size()) return tokens;
    if (tokens.size() == max) {
      more = true;
      return tokens;
    }
    const size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    tokens.push_back(line.substr(start, i - start));
  }
}

bool is_blank(std::string_view line) {
  for (char c : line)
    if (!is_space(c)) return false;
  return true;
}

const std::string_view kWeightWords[] = {"the", "best", "found", "clique", "has", "weight"};

// 1 when the line begins with the six words, 2 when it is exactly the six
// words and one more token (then `w` is that token), 0 otherwise.
int weight_line(std::string_view line, std::string_view& w) {
  bool more;
  const std::vector<std::string_view> tokens = first_tokens(line, 7, more);
  if (tokens.size() < 6) return 0;
  for (size_t i = 0; i < 6; ++i)
    if (tokens[i] != kWeightWords[i]) return 0;
  if (tokens.size() != 7 || more) return 1;
  w = tokens[6];
  return 2;
}

struct Parser {
  const std::string& name;
  std::string& error;

  bool fail(size_t line, const std::string& what) {
    error = name + ":" + std::to_string(line + 1) + ": " + what;
    return false;
  }

  bool vertices(size_t line, std::string_view text, std::vector<int64_t>& out) {
    size_t i = 0;
    for (;;) {
      while (i < text.size() && is_space(text[i])) ++i;
      if (i == text.size()) return true;
      const size_t start = i;
      while (i < text.size() && !is_space(text[i])) ++i;
      const std::string_view t = text.substr(start, i - start);
      int64_t v;
      if (!parse_int64(t, v)) return fail(line, "vertex number " + quote(t) + " is not a number");
      out.push_back(v);
    }
  }
};

}  // namespace

bool parse_solution(const std::string& text, const std::string& name, Claimed_clique& out,
                    std::string& error) {
  out = Claimed_clique();
  Parser p{name, error};
  const std::vector<std::string_view> lines = split_lines(text);

  for (size_t l = 0; l < lines.size(); ++l) {
    std::string_view w;
    const int kind = weight_line(lines[l], w);
    if (kind == 0) continue;
    if (kind == 1 || !parse_int64(w, out.weight))
      return p.fail(l, "expected \"the best found clique has weight W\" with W a number");
    if (l + 1 < lines.size() && !p.vertices(l + 1, lines[l + 1], out.vertices)) return false;
    for (size_t rest = l + 2; rest < lines.size(); ++rest)
      if (!is_blank(lines[rest])) return p.fail(rest, "unexpected text after the vertex line");
    return true;
  }

  size_t l = 0;
  while (l < lines.size() && is_blank(lines[l])) ++l;
  if (l == lines.size()) return p.fail(0, "empty solution: no weight and no vertices");
  bool more;
  const std::vector<std::string_view> first = first_tokens(lines[l], 1, more);
  if (more || !parse_int64(first[0], out.weight))
    return p.fail(l, "expected a line \"the best found clique has weight W\" or a first line holding only the weight");
  for (++l; l < lines.size(); ++l)
    if (!p.vertices(l, lines[l], out.vertices)) return false;
  return true;
}
