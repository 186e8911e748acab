#include "driver/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/numbers.h"

bool Checked_output::flush() {
  // A stream that failed before (a line ended by std::endl) still has the
  // reason of that write in errno: nothing that sets it ran since.
  if (out_) {
    errno = 0;
    out_.flush();
  }
  if (!out_ && reason_.empty()) reason_ = errno ? std::strerror(errno) : "output error";
  return reason_.empty();
}

void write_verdict(const Verdict& v, const std::string& graph_path, std::ostream& out, std::ostream& err) {
  switch (v.kind) {
    case Verdict::verified:
      out << "solution verified." << std::endl;
      break;
    case Verdict::wrong_weight:
      out << "wrong weight!" << std::endl;
      break;
    case Verdict::not_adjacent:
      err << "wrong anser: " << v.u << " is not neighbor of " << v.v << "!" << std::endl;
      break;
    case Verdict::cannot_check:
      if (v.cannot_open) out << "in_file error" << std::endl;
      err << "mwc: cannot verify against " << escaped_name(graph_path) << ": " << v.reason << std::endl;
      break;
  }
}

void write_best_clique(std::vector<int64_t> clique, Weight weight, std::ostream& out) {
  out << "the best found clique has weight " << weight << std::endl;
  std::sort(clique.begin(), clique.end());
  for (int64_t v : clique) out << v << ' ';
  out << std::endl;
}
