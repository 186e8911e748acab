// Telling other graph formats by their content, for the message that points
// to the command which reads them. The guess looks at a few dozen lines and
// only ever adds a line to an error: it needs no more than to be right for
// the usual files of each format.
#include "graph/foreign_format.h"

#include "io/numbers.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool is_integer(const std::string& s) {
  int64_t x;
  return parse_int64(s, x);
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "N M", "N M FMT" or "N M FMT NCON" with FMT of up to three 0/1 digits.
bool metis_header(const Leading_lines::Line& line) {
  if (line.count < 2 || line.count > 4) return false;
  for (const std::string& t : line.tokens)
    if (!is_integer(t) || t[0] == '-') return false;
  if (line.count >= 3) {
    const std::string& fmt = line.tokens[2];
    if (fmt.size() > 3 || fmt.find_first_not_of("01") != std::string::npos) return false;
  }
  return true;
}

}  // namespace

Foreign_format guess_foreign_format(const Leading_lines& leading, const std::string& path) {
  if (leading.lines.empty()) return Foreign_format::none;
  if (lower(leading.lines[0].tokens[0]).rfind("%%matrixmarket", 0) == 0) return Foreign_format::mtx;
  std::vector<const Leading_lines::Line*> data;
  for (const Leading_lines::Line& line : leading.lines)
    if (line.tokens[0][0] != '#' && line.tokens[0][0] != '%') data.push_back(&line);
  if (data.empty()) return Foreign_format::none;

  // An edge list: two vertex numbers first on every line, numbers after
  // them (a weight) or, once in a while, other text.
  bool edge_list = true;
  for (const Leading_lines::Line* line : data)
    edge_list = edge_list && line->count >= 2 && is_integer(line->tokens[0]) && is_integer(line->tokens[1]);
  // METIS: a header, then numbers only, a line for each vertex.
  bool metis = metis_header(*data[0]);
  bool counts_differ = false;
  uint64_t tokens_after = 0;
  for (size_t i = 1; i < data.size(); ++i) {
    for (const std::string& t : data[i]->tokens) metis = metis && is_integer(t);
    counts_differ = counts_differ || data[i]->count != data[1]->count || data[i]->count > 3;
    tokens_after += data[i]->count;
  }
  if (metis && !edge_list) return Foreign_format::metis;
  if (metis) {
    const std::string name = lower(ends_with(lower(path), ".gz") ? path.substr(0, path.size() - 3) : path);
    if (ends_with(name, ".graph") || ends_with(name, ".metis") || counts_differ) return Foreign_format::metis;
    // every line holds two numbers: METIS when the whole file lists each
    // of the header's M edges at both ends
    int64_t m = 0;
    const bool plain = data[0]->count == 2 || lower(data[0]->tokens[2]).find_first_not_of('0') == std::string::npos;
    if (leading.whole_file && plain && parse_int64(data[0]->tokens[1], m) && tokens_after == 2 * uint64_t(m) &&
        m > 0)
      return Foreign_format::metis;
  }
  return edge_list ? Foreign_format::edgelist : Foreign_format::none;
}

const char* foreign_format_option(Foreign_format format) {
  switch (format) {
    case Foreign_format::edgelist:
      return "edgelist";
    case Foreign_format::mtx:
      return "mtx";
    case Foreign_format::metis:
      return "metis";
    case Foreign_format::dimacs:
      return "dimacs";
    case Foreign_format::none:
      break;
  }
  return "";
}

const char* foreign_format_title(Foreign_format format) {
  switch (format) {
    case Foreign_format::edgelist:
      return "an edge list";
    case Foreign_format::mtx:
      return "a Matrix Market file";
    case Foreign_format::metis:
      return "a METIS file";
    case Foreign_format::dimacs:
      return "a DIMACS file";
    case Foreign_format::none:
      break;
  }
  return "";
}

std::string foreign_format_hint(Foreign_format format, const std::string& path, const std::string& program,
                                bool format_option) {
  if (format == Foreign_format::none) return "";
  const std::string option = std::string("--format ") + foreign_format_option(format);
  const std::string name = escaped_name(path);  // the hint stays one line whatever the name holds
  const std::string hint = name + " looks like " + foreign_format_title(format);
  if (format_option) return hint + ": read it with \"" + program + " " + option + " " + name + "\"";
  return hint + ", which " + program + " does not read: convert it with \"mwc-convert " + option + " " + name +
         " OUT\", then give it OUT";
}
