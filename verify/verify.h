// Verification and output of the best clique.
#pragma once

#include <string>

// Reads the graph file again into tables of its own and checks that the
// weights of best_solution add up to best_solution_weight and that every two
// of its vertices are joined by an edge of the file. Writes "verifying..."
// and one verdict line; true when the clique passed.
bool verify_simple(const std::string& path);

// Prints the weight line and the vertex line (ascending) of the best clique.
void output_best_solution();
