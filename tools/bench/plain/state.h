// mwc-plain: the search as first designed, without the speed work; the
// benchmarks' and the differential tests' reference. One file per
// subsystem, process-wide state, std::vector everywhere, the C library's
// srandom()/rand(). It must give the same output as mwc (time field aside)
// for every graph file that mwc accepts; nothing here is tuned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef long Vertex;  // vertex numbers 1..n; slot 0 is not a vertex
typedef long Weight;

// The remaining vertices; removal moves the last one into the freed place.
class Remaining_vertex {
 public:
  std::vector<Vertex> vertices;
  std::vector<uint64_t> index_in_vertices;
  void fill(Vertex n);
  uint64_t size() const { return vertices.size(); }
  bool empty() const { return vertices.empty(); }
  void remove(Vertex v);
};

// graph store (graph.cpp)
extern std::vector<Weight> vertex_weight;
extern std::vector<std::vector<Vertex>> adjacency_list;
extern std::vector<Weight> vertex_neighbor_weight;
extern std::vector<Vertex> linear_vertice_map;
extern Remaining_vertex remaining_vertex;
extern std::vector<Vertex> solution, best_solution;
extern Weight solution_weight, best_solution_weight;
// reduction work arrays (sized by build)
extern std::vector<long> hit_in_common_neighbor;
extern std::vector<bool> hit;
extern std::vector<uint64_t> index_in_working_vertex;
extern std::vector<Vertex> working_vertex, next_working_vertex, vertex_to_removed;

// construction workspace and settings (construct.cpp)
extern std::vector<Vertex> start_vertices;
extern uint64_t untest_pointer;
extern std::vector<Vertex> candidates;
extern std::vector<bool> is_in_candidates, is_computed, is_addv_neighbor;
extern std::vector<Weight> cand_neighbor_weight;
extern std::vector<std::vector<Weight>> adjacency_cand_neighbor_weight;
extern long real_bms_count, min_bms_count, max_bms_count, start_bms_count;
extern int t;
extern bool is_new_graph;

// Reads the graph file; false when it cannot be opened.
bool build(std::string file_name);
void init();
int construct();
Weight upper_bound(Vertex v);
void simplify();
void simplify_iterative();
// Prints "verifying..." and the verdict; false when the file cannot be opened.
bool verify_simple(std::string file_name);
void output_best_solution();
