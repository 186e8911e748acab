// The proven optimum of a graph file in bounded memory: the file read in
// passes (stream/passes.h) down to what may hold a heavier clique than the
// first one, and only that loaded into the exact run. The same weight and
// proof as the in-memory run (solve_graph on the whole file), and the same
// clique where the optimum is unique; see bounded.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "exact/pipeline.h"
#include "stream/source.h"

namespace exact {

struct Bounded_options {
  Pipeline_options pipeline;  // threads, deadline, stop, seed, settings, as for solve_graph
  uint64_t memory_limit = uint64_t(1) << 33;  // bytes
  stream::Pass_progress* passes = nullptr;    // optional: live figures of the passes
};

struct Bounded_result {
  // With file_error and cannot_open unset: the run's result, as
  // solve_graph gives it (graph figures of the whole file).
  Pipeline_result result;
  bool cannot_open = false;  // the file cannot be opened; file_error says why
  std::string file_error;    // the file cannot be read or is damaged: one line
  int looks_like = 0;        // a bad text file's likely format (Foreign_format), for a hint
  std::string warning;       // about the file, one line or empty
  uint32_t passes = 0;       // over the file
};

Bounded_result solve_file_bounded(const std::string& path, const Bounded_options& options);

}  // namespace exact
