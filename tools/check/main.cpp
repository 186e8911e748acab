// mwc-check GRAPH SOLUTION: checks a claimed clique, from any solver,
// against a graph file with the strict verifier.
//
// Exit status: 0 the clique passed, 1 it failed or a file could not be read
// or understood, 2 bad command line.
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "graph/graph.h"
#include "graph/reader.h"
#include "tools/check/solution.h"
#include "tools/check/verify_strict.h"

namespace {

const char* const kUsage = "usage: mwc-check GRAPH SOLUTION   (SOLUTION - reads standard input)";

bool read_all(const std::string& path, std::string& text) {
  std::ostringstream ss;
  if (path == "-") {
    ss << std::cin.rdbuf();
    if (std::cin.bad()) return false;
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // an empty file makes operator<< set failbit on ss; that is fine
    ss << in.rdbuf();
    if (in.bad()) return false;
  }
  text = ss.str();
  return true;
}

int fail(const std::string& what) {
  std::cerr << "mwc-check: " << what << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage << std::endl;
    return 0;
  }
  if (argc != 3) {
    std::cerr << "mwc-check: expected 2 arguments, got " << argc - 1 << "\n" << kUsage << std::endl;
    return 2;
  }
  const std::string graph_path = argv[1], solution_path = argv[2];
  const std::string solution_name = solution_path == "-" ? "(standard input)" : solution_path;

  std::string text;
  if (!read_all(solution_path, text)) return fail("cannot read solution file " + solution_name);
  Claimed_clique claim;
  std::string error;
  if (!parse_solution(text, solution_name, claim, error)) return fail(error);
  std::string().swap(text);

  Graph graph;
  const Load_report report = load_graph(graph_path, graph);
  if (report.status == Load_status::cannot_open) return fail("cannot open graph file " + graph_path);
  if (report.status == Load_status::bad_file) return fail(report.error);
  if (!report.warning.empty()) std::cerr << "mwc-check: warning: " << report.warning << std::endl;

  return verify(graph_path, graph, claim.vertices, claim.weight) ? 0 : 1;
}
