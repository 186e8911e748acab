// mwc-check GRAPH SOLUTION [--kernel KERNEL] [--format F]: checks a claimed
// clique, from any solver, against a graph file with the strict verifier.
// With --kernel the clique is one of KERNEL (a kernel of mwc-reduce, or a
// graph of mwc-convert --renumber), mapped back to GRAPH through KERNEL's
// "c v" lines and checked there.
//
// Exit status: 0 the clique passed, 3 it failed the check, 1 an error (a file
// that cannot be read or understood, out of memory, a write error on
// standard output), 2 bad command line. Running out of memory is never a
// verdict.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/input_copy.h"
#include "driver/signals.h"
#include "formats/format_table.h"
#include "formats/formats.h"
#include "formats/settled.h"
#include "graph/binary_file.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/output_file.h"
#include "tools/check/kernel_map.h"
#include "tools/check/solution.h"
#include "tools/check/verify_settled.h"
#include "tools/check/verify_strict.h"

namespace {

const char* const kUsage =
    "usage: mwc-check GRAPH SOLUTION [--kernel KERNEL] [--format F]   (SOLUTION - reads standard input)";

std::string help_text() {
  return "\n"
         "Checks a clique claimed by any solver against the graph file: that every two of its\n"
         "vertices are joined by an edge and that their weights add up to the claimed weight.\n"
         "\n"
         "  GRAPH      the graph file (gzip data is read decompressed); - reads standard input\n"
         "  SOLUTION   the claim: mwc's output, mwc-exact's (text or --json), the weight alone on\n"
         "             the first line and the vertex numbers after it, or a plain list of vertex\n"
         "             numbers on one line (then only the clique is checked); - reads standard input\n"
         "  --kernel KERNEL  SOLUTION numbers KERNEL's vertices (a kernel of mwc-reduce, or a\n"
         "             graph of mwc-convert --renumber): they are mapped back through KERNEL's\n"
         "             \"c v\" lines and checked against GRAPH\n" +
         wrapped("  --format F ",
                 "GRAPH's format: " + joined(format_names(), ", ", " or ") +
                     " (default: told from the name and the content)",
                 13, 90) +
         "\n"
         "Standard output: \"verifying...\", then \"solution verified.\" (or the failure on\n"
         "standard error). Exit status: 0 verified, 3 the check failed, 1 a file cannot be read\n"
         "or understood, 2 bad command line.\n";
}

struct Args {
  std::string graph, solution, kernel;
  Format format = Format::guess;  // until --format or the file tells
};

// GRAPH's format when --format does not give it. A regular file whose
// first bytes are a format's magic bytes is in that format. A name ending
// in .clq or .dimacs is DIMACS (whose reader also takes the solver's
// format). A regular file is then looked at, its first 64 KiB: a Matrix
// Market header; else its first line that is not blank nor a comment ('#',
// '%', a first token "c"): a problem line ("p") is the solver's format, a
// number METIS when the name says so (.graph, .metis) and otherwise an edge
// list. A file that can be read only once goes by its name (the solver's
// format unless the extension is another format's).
Format tell_format(const std::string& path) {
  if (is_binary_graph_file(path)) return Format::solver;  // loaded as mwc loads it
  const Format named = guess_format(path);
  const Format unknown = named == Format::edgelist ? Format::solver : named;
  struct stat st;
  if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return named == Format::dimacs ? named : unknown;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return named == Format::dimacs ? named : unknown;
  std::string buf(size_t(1) << 16, '\0');
  buf.resize(std::fread(&buf[0], 1, buf.size(), f));
  std::fclose(f);
  Format by_magic;
  if (format_of_magic(buf.data(), buf.size(), by_magic)) return by_magic;
  if (named == Format::dimacs) return named;
  const std::string_view head(buf);
  if (head.rfind("%%MatrixMarket", 0) == 0) return Format::mtx;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(at, end - at);
    at = end + 1;
    size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size() || line[i] == '#' || line[i] == '%') continue;
    const bool one_letter = i + 1 == line.size() || blank(line[i + 1]);
    if (line[i] == 'c' && one_letter) continue;
    if (line[i] == 'p' && one_letter) return Format::solver;
    if (line[i] >= '0' && line[i] <= '9') return named == Format::metis ? Format::metis : Format::edgelist;
    return unknown;
  }
  return unknown;
}

// The whole file ("-": standard input). A regular file is read into a
// string of its size; anything else grows by doubling. False on a read
// error; std::bad_alloc when it does not fit, never a shortened text.
bool read_all(const std::string& path, std::string& text) {
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};
  text.clear();
  text.resize(size_t(1) << 16);
  size_t len = 0;
  for (;;) {
    if (len == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(fd, &text[len], text.size() - len);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    len += size_t(got);
  }
  text.resize(len);
  return true;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "mwc-check: %s\n", what.c_str());
  return 1;
}

// A graph file in the solver's format, loaded as mwc loads it. A file that
// cannot be read twice (standard input, a pipe, a FIFO) is copied while it
// loads, as mwc does, and `copy` then names the copy to read again.
// 0 when loaded, else the exit status (the message written).
int load_solver_graph(const std::string& path, const char* what, Graph& graph, Input_copy& copy) {
  std::string error;
  if (!copy.prepare(path, error)) return fail(error);
  Load_options options;
  options.copy = copy.file();
  options.strict = true;  // a verdict on a part of the file would be no verdict
  options.reverse_positions = false;  // the check only reads the store
  const Load_report report = load_graph(path, graph, options);
  if (report.status == Load_status::cannot_open)
    return fail(std::string("cannot open ") + what + " file " + escaped_name(path) + ": " + report.error);
  if (report.status == Load_status::bad_file) return fail(report.error);
  if (!report.warning.empty()) std::fprintf(stderr, "mwc-check: warning: %s\n", report.warning.c_str());
  std::string copy_error = report.copy_error;
  if (!copy.close(error) && copy_error.empty()) copy_error = error;
  if (!copy_error.empty()) return fail("the copy of " + escaped_name(path) + " for the check could not be written: " + copy_error);
  return 0;
}

Strict_verdict wrong(const std::string& report) {
  Strict_verdict v;
  v.kind = Strict_verdict::failed;
  v.report = report + "\n";
  return v;
}

// The kernel: its map, and the weights of its vertices for a GRAPH that
// carries none of its own (another format).
struct Kernel {
  Kernel_map map;
  std::vector<Weight> weight;
  uint64_t n = 0;
};

int read_kernel(const std::string& path, Kernel& kernel) {
  Graph graph;
  Input_copy copy;
  if (const int status = load_solver_graph(path, "kernel", graph, copy)) return status;
  kernel.n = graph.n;
  kernel.weight.swap(graph.vertex_weight);
  graph = Graph();
  std::string error;
  if (!read_kernel_map(copy.check_path(path), kernel.n, kernel.map, error)) return fail(error);
  return 0;
}

// The claimed vertices, kernel numbers, as numbers of GRAPH; false with a
// failed verdict for a vertex outside the kernel.
bool map_through_kernel(const Kernel& kernel, const std::vector<int64_t>& claimed, std::vector<uint64_t>& mapped,
                        Strict_verdict& verdict) {
  mapped.clear();
  for (int64_t v : claimed) {
    if (v < 1 || uint64_t(v) > kernel.n) {
      verdict = wrong("wrong answer: vertex " + std::to_string(v) + " is not a vertex of the kernel (1.." +
                      std::to_string(kernel.n) + ")");
      return false;
    }
    mapped.push_back(kernel.map.input[size_t(v)]);
  }
  return true;
}

// GRAPH in the solver's format: the strict verifier reads its edges again.
int check_solver_graph(const Args& a, Claimed_clique& claim, const Kernel* kernel, Strict_verdict& verdict,
                       Output_file& out) {
  Graph graph;
  Input_copy copy;
  if (const int status = load_solver_graph(a.graph, "graph", graph, copy)) return status;
  const char verifying[] = "verifying...\n";
  out.write(verifying, sizeof verifying - 1);
  out.flush();
  if (kernel) {
    std::vector<uint64_t> mapped;
    if (!map_through_kernel(*kernel, claim.vertices, mapped, verdict)) return 0;
    claim.vertices.clear();
    for (uint64_t v : mapped) {
      if (v > uint64_t(INT64_MAX)) {
        verdict = wrong("wrong answer: vertex " + std::to_string(v) + " is not a vertex of the graph (1.." +
                        std::to_string(graph.n) + ")");
        return 0;
      }
      claim.vertices.push_back(int64_t(v));
    }
  }
  verdict = verify_strict(copy.check_path(a.graph), graph, claim.vertices, claim.weight, claim.has_weight);
  return 0;
}

// GRAPH in another format, read as mwc-convert reads it: without a kernel
// the numbers are mwc-convert's (and mwc-exact --format's), weights
// included. With one, GRAPH is read renumbered, as mwc-convert --renumber
// numbers it, and KERNEL must be that renumbering (its map the ids that
// GRAPH writes, vertex for vertex): then its weights are those the
// conversion chose. Any other map would give weights of another graph,
// and is refused.
int check_other_graph(const Args& a, const Claimed_clique& claim, const Kernel* kernel, Strict_verdict& verdict,
                      Output_file& out) {
  Settle_options options;
  options.format = a.format;
  options.renumber = kernel != nullptr;
  Settled_graph g;
  Input_error fault;
  if (!read_settled(a.graph, options, g, fault)) return fail(fault.text());
  if (kernel) {
    const std::string what =
        escaped_name(a.kernel) + " is not " + escaped_name(a.graph) + " as mwc-convert --renumber numbers it (";
    const std::string why =
        "); with GRAPH in another format, --kernel takes that renumbered graph (a kernel of it is checked against "
        "it)";
    if (kernel->n != g.n)
      return fail(what + "it has " + std::to_string(kernel->n) + " vertices, " + escaped_name(a.graph) + " " +
                  std::to_string(g.n) + why);
    for (uint64_t v = 1; v <= g.n; ++v)
      if (kernel->map.input[v] != g.input_id_of(v))
        return fail(what + "its vertex " + std::to_string(v) + " is id " + std::to_string(kernel->map.input[v]) +
                    ", the renumbering's is id " + std::to_string(g.input_id_of(v)) + why);
  }
  const char verifying[] = "verifying...\n";
  out.write(verifying, sizeof verifying - 1);
  out.flush();

  const uint64_t n = kernel ? kernel->n : g.n;
  std::vector<Settled_member> members;
  for (int64_t v : claim.vertices) {
    if (v < 1 || uint64_t(v) > n) {
      verdict = wrong("wrong answer: vertex " + std::to_string(v) + " is not a vertex of the " +
                      (kernel ? "kernel" : "graph") + " (1.." + std::to_string(n) + ")");
      return 0;
    }
    const uint64_t u = uint64_t(v);
    if (kernel)
      members.push_back({g.input_id_of(u), u, kernel->weight[u]});
    else
      members.push_back({u, u, g.weight_of(u)});
  }
  verdict = verify_settled(g, members, claim.weight, claim.has_weight);
  return 0;
}

int check(const Args& a, Output_file& out) {
  const std::string solution_name = a.solution == "-" ? "(standard input)" : escaped_name(a.solution);

  Claimed_clique claim;
  {
    std::string text;
    if (!read_all(a.solution, text))
      return fail("cannot read solution file " + solution_name + ": " + std::strerror(errno));
    std::string error;
    if (!parse_solution(text, solution_name, claim, error)) return fail(error);
  }

  Kernel kernel;
  if (!a.kernel.empty())
    if (const int status = read_kernel(a.kernel, kernel)) return status;
  const Kernel* k = a.kernel.empty() ? nullptr : &kernel;

  Strict_verdict v;
  const int status = a.format == Format::solver ? check_solver_graph(a, claim, k, v, out)
                                                : check_other_graph(a, claim, k, v, out);
  if (status) return status;
  switch (v.kind) {
    case Strict_verdict::passed: {
      const char verified[] = "solution verified.\n";
      out.write(verified, sizeof verified - 1);
      if (!claim.has_weight) {
        const std::string weight = "clique weight " + std::to_string(v.weight) + " (no weight was claimed)\n";
        out.write(weight.data(), weight.size());
      }
      return 0;
    }
    case Strict_verdict::failed:
      std::fputs(v.report.c_str(), stderr);
      if (claim.one_number_a_line)
        std::fprintf(stderr,
                     "mwc-check: note: %s was read as the weight %lld on its first line, then the vertices "
                     "(a list of vertices alone goes on one line)\n",
                     solution_name.c_str(), static_cast<long long>(claim.weight));
      return 3;
    case Strict_verdict::cannot_open: {
      const char error[] = "in_file error\n";
      out.write(error, sizeof error - 1);
      return 1;
    }
    case Strict_verdict::out_of_memory:
      break;
  }
  return fail("out of memory while checking the clique");
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "mwc-check: %s\n%s\n", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  install_cleanup_signals();  // a signal removes the copy of a piped graph
  bool help = false;
  Args a;
  std::vector<std::string> files;
  bool have_kernel = false, options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
      continue;
    }
    if (!options_done && (arg == "-h" || arg == "--help")) {
      help = true;
      continue;
    }
    if (options_done || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (name != "--kernel" && name != "--format") return usage_error("unknown option " + quote(arg));
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return usage_error(name + " needs a value");
    }
    if (name == "--kernel") {
      if (value.empty()) return usage_error("--kernel needs a file name");
      a.kernel = value;
      have_kernel = true;
    } else if (!format_from_name(value, a.format) || a.format == Format::guess) {
      return usage_error("--format " + quote(value) + " is not one of " + joined(format_names(), ", ", ", "));
    }
  }
  if (help && argc == 2) {
    Output_file out;
    std::string error;
    if (!out.open("-", {}, error)) return fail(error);
    const std::string help = help_text();
    if (out.write(kUsage, std::strlen(kUsage)) && out.write("\n", 1)) out.write(help.data(), help.size());
    if (!out.commit(error)) return fail(error);
    return 0;
  }
  if (help || files.size() != 2)
    return usage_error("expected 2 arguments, got " + std::to_string(files.size() + (help ? 1 : 0)));
  a.graph = files[0];
  a.solution = files[1];
  // a binary graph file is told by its content, whatever --format says
  if (a.format == Format::guess || is_binary_graph_file(a.graph)) a.format = tell_format(a.graph);
  const int from_stdin = (a.graph == "-") + (a.solution == "-") + (have_kernel && a.kernel == "-");
  if (from_stdin > 1) return usage_error("only one of GRAPH, SOLUTION and KERNEL can be standard input (-)");

  Output_file out;
  std::string error;
  if (!out.open("-", {}, error)) return fail(error);
  int status = 0;
  try {
    status = check(a, out);
  } catch (const std::bad_alloc&) {
    status = fail("out of memory");
  } catch (const std::length_error&) {
    status = fail("out of memory");
  }
  if (!out.commit(error)) return fail(error);
  return status;
}
