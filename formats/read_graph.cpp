// read_graph(): a graph file of any format into the graph store, by the
// reader of its row (formats/format_table.h). The text formats are settled
// (formats/settled.h) and laid out with Graph::assign, edge by edge in the
// order mwc-convert writes them, so that the lists come out as when its
// output is loaded; a format read as it stands (the solver's own) goes to
// its row's reader.
#include "formats/formats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "formats/format_table.h"
#include "graph/binary_file.h"
#include "formats/settled.h"
#include "graph/reader.h"
#include "io/line_reader.h"
#include "io/numbers.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The graph loader's limit: list positions are 32 bits.
constexpr uint64_t kMaxEdges = (uint64_t(1) << 31) - 1;
// Rough bytes per vertex of a whole run on the graph (the graph loader's
// own figure).
constexpr uint64_t kBytesPerVertex = 96;

}  // namespace

Format guess_format(const std::string& name) {
  // "graph.mtx.gz" is a Matrix Market file
  std::string path = name;
  if (path.size() > 3 && lower(path.substr(path.size() - 3)) == ".gz") path.resize(path.size() - 3);
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return format_of_extension("");
  return format_of_extension(lower(path.substr(dot + 1)));
}

namespace {

// The first word of [b, e), blanks skipped.
std::string first_word(const char* b, const char* e) {
  while (b < e && (is_blank(*b) || *b == '\r')) ++b;
  const char* w = b;
  while (w < e && !is_blank(*w) && *w != '\r') ++w;
  return std::string(b, w);
}

// The format a file's first bytes give away (a row's magic bytes), for a
// regular file; false for any other file and when none matches.
bool guess_by_magic(const std::string& path, Format& out) {
  const size_t want = format_magic_bytes();
  if (want == 0 || path == "-") return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string head(want, '\0');
  head.resize(std::fread(&head[0], 1, want, f));
  std::fclose(f);
  return format_of_magic(head.data(), head.size(), out);
}

// What the first bytes say (a format with magic bytes), else what the name
// says, looked at again in the file's first lines when it says edge list:
// a file in the solver's format has no extension of its own, but a problem
// line "p ..." followed by a vertex line "v ..." (or by nothing) gives it
// away, where an edge list starts with numbers; "p" then "e" or "n" is
// DIMACS. Lines before the problem line are skipped as the solver's reader
// skips them, up to a bound. Standard input and other files that cannot be
// read twice are left to the name.
}  // namespace
Format guess_file_format(const std::string& path) {
  Format by_magic;
  if (guess_by_magic(path, by_magic)) return by_magic;
  const Format by_name = guess_format(path);
  if (by_name != Format::edgelist || path == "-") return by_name;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return by_name;
  Line_reader in;
  if (!in.open(path)) return by_name;
  const char* b;
  const char* e;
  bool problem_line = false;
  for (int lines = 0; lines < 1000 && in.next(b, e); ++lines) {
    const std::string word = first_word(b, e);
    if (word.empty()) continue;
    if (problem_line) {
      if (word == "v") return Format::solver;
      return word == "e" || word == "n" ? Format::dimacs : by_name;
    }
    if (word == "p") problem_line = true;
    else if (word[0] >= '0' && word[0] <= '9') return by_name;  // an edge list's first edge
  }
  return problem_line && !in.failed() ? Format::solver : by_name;
}

const char* format_name(Format format) {
  if (format == Format::guess) return "guess";
  const Format_row* row = format_row(format);
  return row ? row->name : "?";
}

bool format_from_name(const std::string& name, Format& out) {
  if (name == "guess") {
    out = Format::guess;
    return true;
  }
  for (const Format_row& row : format_rows()) {
    if (name == row.name) {
      out = format_of(row);
      return true;
    }
  }
  return false;
}

bool can_carry_weights(Format format) {
  const Format_row* row = format_row(format);
  return row && row->carries_weights;
}

bool read_graph(const std::string& path, Format format, const Weight_option& weights, Graph& out,
                std::string& error, std::string* warning, Read_interrupt interrupt, bool reverse_positions,
                const std::string* head) {
  if (warning) warning->clear();
  // a file with a format's magic bytes (a binary graph file) is of that
  // format, whatever the name or the format asked for
  Format by_magic;
  if (guess_by_magic(path, by_magic)) format = by_magic;
  else if (format == Format::guess) format = guess_file_format(path);
  const Format_row* row = format_row(format);
  if (row && row->load) return row->load(path, weights, out, error, warning, interrupt, reverse_positions);

  Settle_options options;
  options.head = head ? *head : standard_input_head(path, interrupt);
  if (is_binary_graph_head(options.head.data(), options.head.size())) {
    // a binary graph file on a pipe
    const std::string name = shown_name(path);
    if (!takes_own_weights(name, "a binary graph file", weights, error)) return false;
    Load_options load;
    load.reverse_positions = reverse_positions;
    const Load_report r = load_binary_head(options.head, out, load);
    if (!loaded(name, r, error)) return false;
    if (warning) *warning = r.warning;
    return true;
  }
  Settled_graph s;
  Input_error fault;
  options.format = format;
  options.weights = weights;
  options.interrupt = interrupt;
  if (!read_settled(path, options, s, fault)) {
    error = fault.text();
    return false;
  }
  const std::string name = shown_name(path);
  if (s.edge_count() > kMaxEdges) {
    error = name + ": more than 2^31 - 1 edges";
    return false;
  }
  // A header may declare vertices that no line names: refuse a count the
  // memory cannot hold before laying it out, as the graph loader does.
  const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  if (s.n > phys / kBytesPerVertex) {
    error = name + ": vertex count " + std::to_string(s.n) + " is too large to allocate";
    return false;
  }
  try {
    std::vector<Weight> weight(size_t(s.n) + 1, 0);
    for (uint64_t v = 1; v <= s.n; ++v) weight[v] = s.weight_of(v);
    s.weight = std::vector<int64_t>();
    std::vector<Vertex> ends;
    reserve_huge(ends, 2 * s.edge_count());
    for (size_t i = 0; i < s.edge_count(); ++i) {
      ends.push_back(Vertex(s.edge_u(i)));
      ends.push_back(Vertex(s.edge_v(i)));
    }
    s.edge_keys = std::vector<uint64_t>();
    if (!out.assign(Vertex(s.n), std::move(weight), ends, reverse_positions)) {
      error = name + ": a vertex and its neighbors weigh more than 2^61 together";
      return false;
    }
    std::vector<Vertex>().swap(ends);
    out.find_repeated_neighbors();
  } catch (const std::bad_alloc&) {
    error = name + ": out of memory while loading the graph";
    return false;
  }
  return true;
}

std::string standard_input_head(const std::string& path, Read_interrupt interrupt) {
  struct stat st;
  if (path != "-" || fstat(STDIN_FILENO, &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  std::string head(sizeof kBinaryMagic, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t r = ::read(STDIN_FILENO, &head[got], head.size() - got);
    if (r < 0 && errno == EINTR && !interrupt.asked()) continue;
    if (r <= 0) break;  // (a read error shows again to the reader of the rest)
    got += size_t(r);
  }
  head.resize(got);
  return head;
}

Load_report load_binary_head(const std::string& head, Graph& graph, const Load_options& options) {
  const int fd = dup(STDIN_FILENO);
  std::FILE* rest = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!rest) {
    Load_report report;
    report.status = Load_status::cannot_open;
    report.error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return report;
  }
  const Load_report report = load_binary_stream("-", reinterpret_cast<const unsigned char*>(head.data()),
                                                head.size(), rest, graph, options);
  std::fclose(rest);
  return report;
}

std::string shown_name(const std::string& path) { return path == "-" ? std::string("<stdin>") : escaped_name(path); }

bool takes_own_weights(const std::string& name, const char* what, const Weight_option& weights, std::string& error) {
  if (weights.source == Weight_source::automatic || weights.source == Weight_source::own) return true;
  error = name + ": " + what + " is read with its own weights (weights automatic or own)";
  return false;
}

bool loaded(const std::string& name, const Load_report& report, std::string& error) {
  if (report.status == Load_status::ok) return true;
  error = report.status == Load_status::cannot_open ? name + ": cannot open: " + report.error : report.error;
  return false;
}
