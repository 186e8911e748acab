// mwc_load FILE [--light]: loads a graph file into the store and exits, for
// timing the loading as a whole process (the text file against its binary
// file, side by side). --light lays the store out without reverse
// positions, as the exact run and the Python package load it.
#include <cstdio>
#include <cstring>

#include "graph/reader.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--light") != 0)) {
    std::fprintf(stderr, "usage: mwc_load FILE [--light]\n");
    return 2;
  }
  Load_options options;
  options.reverse_positions = argc == 2;
  Graph graph;
  const Load_report r = load_graph(argv[1], graph, options);
  if (r.status != Load_status::ok) {
    std::fprintf(stderr, "mwc_load: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("%u vertices, %zu entries\n", graph.n, graph.adj.size());
  return 0;
}
