// mwc-check GRAPH SOLUTION: checks a claimed clique, from any solver,
// against a graph file with the strict verifier.
//
// Exit status: 0 the clique passed, 3 it failed the check, 1 an error (a file
// that cannot be read or understood, out of memory, a write error on
// standard output), 2 bad command line. Running out of memory is never a
// verdict.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "graph/graph.h"
#include "graph/reader.h"
#include "io/output_file.h"
#include "tools/check/solution.h"
#include "tools/check/verify_strict.h"

namespace {

const char* const kUsage = "usage: mwc-check GRAPH SOLUTION   (SOLUTION - reads standard input)";
const char* const kHelp =
    "\n"
    "Checks a clique claimed by any solver against the graph file: that every two of its\n"
    "vertices are joined by an edge and that their weights add up to the claimed weight.\n"
    "\n"
    "  GRAPH     a graph file as mwc reads it (gzip data is read decompressed); not -, it\n"
    "            is read twice\n"
    "  SOLUTION  the claim: mwc's output (the line \"the best found clique has weight W\" and\n"
    "            the vertex line after it), or W alone on the first line and the vertex\n"
    "            numbers after it; - reads standard input\n"
    "\n"
    "Standard output: \"verifying...\", then \"solution verified.\" (or the failure on\n"
    "standard error). Exit status: 0 verified, 3 the check failed, 1 a file cannot be read\n"
    "or understood, 2 bad command line.\n";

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

int check(const std::string& graph_path, const std::string& solution_path, Output_file& out) {
  const std::string solution_name = solution_path == "-" ? "(standard input)" : solution_path;

  Claimed_clique claim;
  {
    std::string text;
    if (!read_all(solution_path, text)) return fail("cannot read solution file " + solution_name);
    std::string error;
    if (!parse_solution(text, solution_name, claim, error)) return fail(error);
  }

  Graph graph;
  const Load_report report = load_graph(graph_path, graph);
  if (report.status == Load_status::cannot_open) return fail("cannot open graph file " + graph_path);
  if (report.status == Load_status::bad_file) return fail(report.error);
  if (!report.warning.empty()) std::fprintf(stderr, "mwc-check: warning: %s\n", report.warning.c_str());

  const char verifying[] = "verifying...\n";
  out.write(verifying, sizeof verifying - 1);
  out.flush();
  const Strict_verdict v = verify_strict(graph_path, graph, claim.vertices, claim.weight);
  switch (v.kind) {
    case Strict_verdict::passed: {
      const char verified[] = "solution verified.\n";
      out.write(verified, sizeof verified - 1);
      return 0;
    }
    case Strict_verdict::failed:
      std::fputs(v.report.c_str(), stderr);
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

}  // namespace

int main(int argc, char** argv) {
  const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
  if (!help && argc != 3) {
    std::fprintf(stderr, "mwc-check: expected 2 arguments, got %d\n%s\n", argc - 1, kUsage);
    return 2;
  }
  if (!help && std::strcmp(argv[1], "-") == 0) {
    // The check reads GRAPH a second time, which standard input cannot give.
    std::fprintf(stderr, "mwc-check: GRAPH must be a file, not standard input (it is read twice)\n%s\n", kUsage);
    return 2;
  }
  Output_file out;
  std::string error;
  if (!out.open("-", {}, error)) return fail(error);
  int status = 0;
  if (help) {
    if (out.write(kUsage, std::strlen(kUsage)) && out.write("\n", 1)) out.write(kHelp, std::strlen(kHelp));
  } else {
    try {
      status = check(argv[1], argv[2], out);
    } catch (const std::bad_alloc&) {
      status = fail("out of memory");
    } catch (const std::length_error&) {
      status = fail("out of memory");
    }
  }
  if (!out.commit(error)) return fail(error);
  return status;
}
