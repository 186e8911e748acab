// mwc-plain, graph store and graph file reader: the lists in file order,
// read token by token from the file stream.
#include <fstream>
#include <sstream>

#include "state.h"

// Holds the graph and the search state that the other parts share, and fills them from a file.
// Vertices are numbered from 1, so arrays have n + 1 slots and slot 0 is unused. build must run
// before anything else uses these arrays; Remaining_vertex then tracks which vertices the
// reductions have left.
std::vector<Weight> vertex_weight;
std::vector<std::vector<Vertex>> adjacency_list;
std::vector<Weight> vertex_neighbor_weight;
std::vector<Vertex> linear_vertice_map;
Remaining_vertex remaining_vertex;
std::vector<Vertex> solution, best_solution;
Weight solution_weight = 0, best_solution_weight = 0;
std::vector<long> hit_in_common_neighbor;
std::vector<bool> hit;
std::vector<uint64_t> index_in_working_vertex;
std::vector<Vertex> working_vertex, next_working_vertex, vertex_to_removed;

void Remaining_vertex::fill(Vertex n) {
  vertices.reserve(n + 1);
  index_in_vertices.assign(n + 1, 0);
  for (Vertex i = 1; i <= n; ++i) {
    vertices.push_back(i);
    index_in_vertices[i] = i - 1;
  }
}

// Constant time: the last vertex takes the place of v, so [1, 2, 3, 4] without 2 becomes [1, 4,
// 3]. v must still be present, since its stored index is not reset.
void Remaining_vertex::remove(Vertex v) {
  const uint64_t p = index_in_vertices[v];
  const Vertex w = vertices.back();
  index_in_vertices[w] = p;
  vertices[p] = w;
  vertices.pop_back();
}

bool build(std::string file_name) {
  std::ifstream in(file_name);
  if (!in.is_open()) return false;
  std::string line, p, format;
  Vertex n = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    p.clear();
    words >> p >> format >> n;
    if (p == "p") break;
  }
  // A negative count would turn into an enormous size in the resizes below.
  if (n < 0) n = 0;
  vertex_weight.resize(n + 1, 0);
  std::string tag;
  for (Vertex i = 1; i < n + 1; ++i) {
    Vertex v;
    Weight w;
    if (!(in >> tag >> v >> w) || tag != "v") break;
    // Numbers outside 1..n are ignored, and a later line for the same vertex overwrites the
    // earlier weight.
    if (v >= 1 && v <= n) vertex_weight[v] = w;
  }
  adjacency_list.resize(n + 1);
  vertex_neighbor_weight.resize(n + 1, 0);
  Vertex u, v;
  while (in >> tag >> u >> v) {
    // out-of-range ends are skipped; an edge from a vertex to itself joins
    // nothing and is left out, as mwc does
    if (u < 1 || u > n || v < 1 || v > n || u == v) continue;
    adjacency_list[u].push_back(v);
    adjacency_list[v].push_back(u);
    // Keeps each sum equal to the weight of the vertex's list, which the reductions rely on; the
    // weights must therefore be read before the edges.
    vertex_neighbor_weight[u] += vertex_weight[v];
    vertex_neighbor_weight[v] += vertex_weight[u];
  }
  in.close();
  solution.reserve(n + 1);
  best_solution.reserve(n + 1);
  hit_in_common_neighbor.resize(n + 1, 0);
  working_vertex.reserve(n + 1);
  next_working_vertex.reserve(n + 1);
  hit.resize(n + 1, false);
  index_in_working_vertex.resize(n + 1, 0);
  linear_vertice_map.resize(n + 1, 0);
  remaining_vertex.fill(n);
  return true;
}
