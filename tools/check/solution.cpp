// Claimed cliques: the forms of a solution file that mwc-check reads, each
// recognised by its content, so that the output of every program of this
// project (and a plain list of vertices) can be checked as it stands.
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

const char kForms[] =
    "expected mwc's output (a line \"the best found clique has weight W\"), mwc-exact's (\"optimum W\" or "
    "\"best W, upper bound U\", or its --json object), the weight on a line of its own and then the vertices, "
    "or a list of vertex numbers";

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

  // The vertex line after line `l` (none: the empty clique), then only
  // blank lines.
  bool vertex_line_then_blank(const std::vector<std::string_view>& lines, size_t l, std::vector<int64_t>& out) {
    if (l + 1 < lines.size() && !vertices(l + 1, lines[l + 1], out)) return false;
    for (size_t rest = l + 2; rest < lines.size(); ++rest)
      if (!is_blank(lines[rest])) return fail(rest, "unexpected text after the vertex line");
    return true;
  }
};

// mwc-exact's first line: "optimum W" or "best W, upper bound U". 0 when the
// line is neither, 1 when it begins like one but is not one, 2 with `w` set.
int exact_line(std::string_view line, int64_t& w) {
  bool more;
  const std::vector<std::string_view> t = first_tokens(line, 5, more);
  if (t.empty() || (t[0] != "optimum" && t[0] != "best")) return 0;
  if (t[0] == "optimum") return t.size() == 2 && parse_int64(t[1], w) ? 2 : 1;
  int64_t bound;
  if (t.size() != 5 || more || t[1].size() < 2 || t[1].back() != ',' || t[2] != "upper" || t[3] != "bound" ||
      !parse_int64(t[1].substr(0, t[1].size() - 1), w) || !parse_int64(t[4], bound))
    return 1;
  return 2;
}

// mwc-exact --json: one object; "weight" and "clique" are read, any other
// member is skipped whatever its value.
class Json_reader {
 public:
  Json_reader(std::string_view text, Parser& p) : s_(text), p_(p) {}

  bool read(Claimed_clique& out) {
    bool have_weight = false, have_clique = false;
    skip_space();
    if (!eat('{')) return fail("expected '{'");
    skip_space();
    if (!eat('}')) {
      for (;;) {
        skip_space();
        std::string_view key;
        if (!string(key)) return fail("expected a member name in double quotes");
        skip_space();
        if (!eat(':')) return fail("expected ':' after \"" + escaped(key) + "\"");
        skip_space();
        if (key == "weight") {
          if (have_weight) return fail("\"weight\" given twice");
          have_weight = true;
          const std::string_view t = word();
          if (!parse_int64(t, out.weight)) return fail("\"weight\" is " + quote(t) + ", not an integer");
        } else if (key == "clique") {
          if (have_clique) return fail("\"clique\" given twice");
          have_clique = true;
          if (!clique(out.vertices)) return false;
        } else if (!skip_value()) {
          return false;
        }
        skip_space();
        if (eat('}')) break;
        if (!eat(',')) return fail("expected ',' or '}'");
      }
    }
    const size_t end = i_;
    skip_space();
    if (i_ != s_.size()) return fail("unexpected text after the JSON object");
    if (!have_weight || !have_clique) {
      i_ = end - 1;  // the closing brace
      return fail(std::string("the JSON object has no \"") + (have_weight ? "clique" : "weight") + "\" member");
    }
    return true;
  }

 private:
  bool fail(const std::string& what) {
    size_t line = 0;
    for (size_t k = 0; k < i_ && k < s_.size(); ++k) line += s_[k] == '\n';
    return p_.fail(line, what);
  }
  void skip_space() {
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // A string's content (escapes left as they are).
  bool string(std::string_view& out) {
    if (!eat('"')) return false;
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    if (i_ >= s_.size()) return false;
    out = s_.substr(start, i_ - start);
    ++i_;
    return true;
  }
  // A number or a literal (true, false, null).
  std::string_view word() {
    const size_t start = i_;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
            c == '+' || c == '.'))
        break;
      ++i_;
    }
    return s_.substr(start, i_ - start);
  }
  bool clique(std::vector<int64_t>& out) {
    if (!eat('[')) return fail("\"clique\" is not an array of vertex numbers");
    skip_space();
    if (eat(']')) return true;
    for (;;) {
      skip_space();
      const std::string_view t = word();
      int64_t v;
      if (!parse_int64(t, v)) return fail("vertex number " + quote(t) + " is not a number");
      out.push_back(v);
      skip_space();
      if (eat(']')) return true;
      if (!eat(',')) return fail("expected ',' or ']' in \"clique\"");
    }
  }
  // Any value; nested arrays and objects by their depth alone.
  bool skip_value() {
    std::string_view ignored;
    if (i_ < s_.size() && s_[i_] == '"') return string(ignored) || fail("a string is not closed");
    if (i_ < s_.size() && (s_[i_] == '[' || s_[i_] == '{')) {
      size_t depth = 0;
      while (i_ < s_.size()) {
        const char c = s_[i_];
        if (c == '"') {
          if (!string(ignored)) return fail("a string is not closed");
          continue;
        }
        ++i_;
        if (c == '[' || c == '{') ++depth;
        if ((c == ']' || c == '}') && --depth == 0) return true;
      }
      return fail("the JSON object is not closed");
    }
    return !word().empty() || fail("expected a value");
  }

  std::string_view s_;
  Parser& p_;
  size_t i_ = 0;
};

}  // namespace

const char* solution_form_name(Solution_form form) {
  switch (form) {
    case Solution_form::mwc:
      return "mwc's output";
    case Solution_form::exact_text:
      return "mwc-exact's output";
    case Solution_form::exact_json:
      return "mwc-exact's JSON";
    case Solution_form::weight_first:
      return "a weight, then the vertices";
    case Solution_form::list:
      return "a list of vertices";
  }
  return "";
}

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
    out.form = Solution_form::mwc;
    return p.vertex_line_then_blank(lines, l, out.vertices);
  }

  size_t l = 0;
  while (l < lines.size() && is_blank(lines[l])) ++l;
  if (l == lines.size()) return p.fail(0, "empty solution: no weight and no vertices");

  size_t first = 0;
  while (is_space(lines[l][first])) ++first;
  if (lines[l][first] == '{') {
    out.form = Solution_form::exact_json;
    return Json_reader(text, p).read(out);
  }

  switch (exact_line(lines[l], out.weight)) {
    case 2:
      out.form = Solution_form::exact_text;
      return p.vertex_line_then_blank(lines, l, out.vertices);
    case 1:
      return p.fail(l, "expected mwc-exact's first line \"optimum W\" or \"best W, upper bound U\"");
    default:
      break;
  }

  bool more;
  const std::vector<std::string_view> head = first_tokens(lines[l], 2, more);
  if (head.size() == 1) {
    if (!parse_int64(head[0], out.weight)) return p.fail(l, kForms);
    out.form = Solution_form::weight_first;
    ++l;
  } else {
    // a list: its first line holds numbers only (a line of mwc's run
    // report, cut from its weight line, is not a list)
    std::vector<int64_t> first;
    std::string ignored;
    Parser quiet{name, ignored};
    if (!quiet.vertices(l, lines[l], first)) return p.fail(l, kForms);
    out.form = Solution_form::list;
    out.has_weight = false;
  }
  bool one_a_line = true;
  for (; l < lines.size(); ++l) {
    const size_t before = out.vertices.size();
    if (!p.vertices(l, lines[l], out.vertices)) return false;
    if (out.vertices.size() > before + 1) one_a_line = false;
  }
  out.one_number_a_line = out.form == Solution_form::weight_first && one_a_line && !out.vertices.empty();
  return true;
}
