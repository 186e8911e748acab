// Fuzz target: the graph file reader. The input is the whole file. A load
// must end in one of its three outcomes, with messages of printable text
// whatever bytes the file holds; a loaded store must satisfy what the
// search relies on to stay inside its arrays and its 64-bit sums; the
// strict reading must agree with the plain one.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "graph/graph.h"
#include "graph/reader.h"
#include "tools/fuzz/fuzz_util.h"
#include "tools/fuzz/store_check.h"

using fuzz::check;

namespace {

// No control byte, and bytes of 0x80 and above only in well-formed UTF-8
// of code points from U+00A0 (no C1 control, no surrogate).
bool printable_text(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    const size_t len = c > 0xf4 ? 0 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = c & (0x7fu >> len);
    for (size_t k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3fu);
    }
    static const uint32_t least[] = {0, 0, 0xa0, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::write_scratch(data, size);
  Graph graph;
  const Load_report r = load_graph(path, graph);
  check(r.status != Load_status::cannot_open, "scratch file cannot be opened");
  // The strict reading accepts exactly the files read to their end, and
  // reads them the same way.
  Load_options strict_options;
  strict_options.strict = true;
  Graph strict_graph;
  const Load_report s = load_graph(path, strict_graph, strict_options);
  const bool read_in_part = r.warning.find("edge line cannot be read") != std::string::npos;
  check(printable_text(r.error) && printable_text(r.warning) && printable_text(s.error),
        "a message holds bytes that are not printable text");
  check((s.status == Load_status::ok) == (r.status == Load_status::ok && !read_in_part),
        "the strict reading accepts a file read in part, or rejects a whole one");
  check(s.status == Load_status::ok || (fuzz::one_line(s.error) && s.error.rfind(path + ":", 0) == 0),
        "strict error is not one line FILE:...");
  if (r.status == Load_status::bad_file) {
    check(fuzz::one_line(r.error) && r.error.rfind(path + ":", 0) == 0, "error is not one line FILE:...");
    check(read_in_part || s.error == r.error, "the strict reading gives another error");
    return 0;
  }
  check(r.error.empty(), "error text on a good load");
  check(r.warning.empty() || (fuzz::one_line(r.warning) && r.warning.rfind(path + ":", 0) == 0),
        "warning is not one line FILE:...");
  fuzz::check_store(graph);
  if (s.status == Load_status::ok)
    check(s.warning == r.warning && strict_graph.n == graph.n && strict_graph.vertex_weight == graph.vertex_weight &&
              strict_graph.adj_len == graph.adj_len && strict_graph.adj == graph.adj,
          "the strict reading gives another graph");
  return 0;
}
