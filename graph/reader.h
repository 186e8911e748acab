// Graph file reader: loads a graph file into the graph store.
#pragma once

#include <cstdint>
#include <string>

enum class Load_status { ok, cannot_open, bad_file };

struct Load_report {
  Load_status status = Load_status::ok;
  std::string error;    // one line, "FILE:LINE: what" (bad_file)
  std::string warning;  // one line or empty: the file was read, but not to its end
  uint64_t loops_dropped = 0;
};

// Called now and then while the edges are read, with the bytes read so far
// and the file size (0 when unknown); null by default.
extern void (*load_progress)(uint64_t bytes_read, uint64_t file_size);

// Reads the file into `graph` and sizes the reduction's work arrays.
Load_report load_graph(const std::string& path);

// The driver's loader: on success returns with the store loaded. A file that
// cannot be opened prints "in_file error" on standard output and exits with
// status 1; a malformed file prints "mwc: " and the error on standard error
// and exits with status 1. A warning goes to standard error.
void build(const std::string& path);
// The second half of build: the messages and exits for a load's report.
void finish_load(const Load_report& report);
