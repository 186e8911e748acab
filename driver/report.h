// What a run writes: the run report, the verdict of the check and the best
// clique, each line ended by a flush whose failure is kept, so that a lost
// report ends the run with "mwc: write error" and status 1.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "verify/verify.h"

class Checked_output {
 public:
  explicit Checked_output(std::ostream& out) : out_(out) {}
  std::ostream& stream() { return out_; }
  // Flushes; false once any write so far failed (the first reason is kept).
  bool flush();
  bool failed() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }

 private:
  std::ostream& out_;
  std::string reason_;
};

// "verifying..." is already written; writes the verdict lines for `v`:
// "solution verified." or "wrong weight!" on `out`, the non-adjacent pair on
// `err`, and when the file could not be read again "in_file error" (if it
// would not open) and the reason on `err`.
void write_verdict(const Verdict& v, const std::string& graph_path, std::ostream& out, std::ostream& err);

// The weight line and the vertex line, ascending, each vertex followed by a blank.
void write_best_clique(std::vector<int64_t> clique, Weight weight, std::ostream& out);
