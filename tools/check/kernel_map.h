// The map a kernel carries back to the numbers of the graph it came from:
// its "c v NEW INPUT" lines, as mwc-reduce writes them for a kernel and
// mwc-convert --renumber for a renumbered graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Kernel_map {
  // input[v] is the number of kernel vertex v (1..n) in the graph it came
  // from; mapped[v] is set while the lines are read
  std::vector<uint64_t> input;
  std::vector<char> mapped;
};

// Reads the "c v NEW INPUT" lines before the problem line of the kernel file
// at `path` (the first line whose first token is "p"; the rest of the file
// is not read), for a kernel of n vertices. Each NEW of 1..n is mapped
// exactly once; INPUT is a decimal number below 2^64. Other lines before the
// problem line are skipped. False with `error` set to one line ("FILE:LINE:
// what", or "FILE: what") when the file cannot be opened, a "c v" line is
// not of that form, or a vertex has no such line.
bool read_kernel_map(const std::string& path, uint64_t n, Kernel_map& out, std::string& error);
