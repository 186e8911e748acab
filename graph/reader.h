// Graph file reader: loads a graph file into the graph store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graph/foreign_format.h"
#include "graph/graph.h"
#include "io/read_interrupt.h"

enum class Load_status { ok, cannot_open, bad_file };

struct Load_report {
  Load_status status = Load_status::ok;
  std::string error;    // one line: "FILE:LINE: what" (bad_file), the reason (cannot_open)
  std::string warning;  // one line or empty: the file was read, but not to its end, or
                        // its edge count differs from the problem line's
  uint64_t loops_dropped = 0;
  uint64_t declared_edges = 0;  // the edge count of the problem line, 0 when it has none
  std::string copy_error;  // why the copy could not be written; empty when it was
  // bad_file: the format the file seems to be in instead, for a hint
  // (foreign_format_hint) after the error
  Foreign_format looks_like = Foreign_format::none;
  // the edge count of the problem line, -1 when it gives none
  int64_t announced_edges = -1;
};

struct Load_options {
  // every byte of the file also goes here, when set (see Token_reader::copy_to)
  std::FILE* copy = nullptr;
  // called now and then while the edges are read, with the bytes read so far
  // and the file size (0 when unknown)
  void (*progress)(void* context, uint64_t bytes_read, uint64_t file_size) = nullptr;
  void* progress_context = nullptr;
  // An edge line that cannot be read is an error of the file, not the end
  // of its edges: for the programs that prove or check something about the
  // whole file, which must not stand on a part of it.
  bool strict = false;
  // asked between reads of the file: stop there, with the error "interrupted"
  Read_interrupt interrupt;
  // false: the store is laid out without `twin`, for a run that only reads
  // it (the exact run): 4 bytes less a list entry (graph.h, invariant 5)
  bool reverse_positions = true;
  // When set, the reading ends after the vertex lines (checked as always):
  // their weights go here (n + 1 slots) and the graph is left as it was.
  // For readers of the edges in passes of their own.
  std::vector<Weight>* header_only = nullptr;
};

// Reads the file ("-": standard input) into `graph`, which it replaces. A
// gzip file is read as the text it holds (io/tokens.h).
Load_report load_graph(const std::string& path, Graph& graph, const Load_options& options = Load_options());
