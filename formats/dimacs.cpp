// The DIMACS reader: a problem line, "e U V" edges, vertex weights from
// "n I W" (or "v I W") lines.
#include <string>

#include "formats/graph_input.h"

namespace mwc_formats {

// 'c' comments, "p edge|col N M", "e U V", and weights "n I W" (or "v I W").
void read_dimacs(Input_lines& in, Graph_input& g) {
  bool problem = false;
  int64_t sum = 0;
  while (in.next_line()) {
    const char *b, *e;
    if (!in.token(b, e) || *b == 'c') continue;
    const char kind = e - b == 1 ? *b : '?';
    Number x, y;
    if (kind == 'p') {
      if (problem) in.fail("second problem line");
      std::string what;
      bool ok = in.token(b, e);
      if (ok) what.assign(b, e);
      const char* w = what.data();
      Number z;
      if (!ok || !next_number(in, y) || !next_number(in, z) || !in.at_end() ||
          !(equal_nocase(w, w + what.size(), "edge") || equal_nocase(w, w + what.size(), "col")))
        in.fail("expected the problem line 'p edge N M'");
      uint64_t n = count_token(in, y, "a vertex count");
      uint64_t m = count_token(in, z, "an edge count");
      check_vertex_count(in, n);
      g.declared = true;
      g.declared_n = n;
      reserve_hint(g, m);
      problem = true;
    } else if (kind == 'e' || kind == 'n' || kind == 'v') {
      if (!problem) in.fail(std::string("'") + kind + "' line before the problem line");
      if (!next_number(in, x) || !next_number(in, y) || !in.at_end())
        in.fail(kind == 'e' ? "expected 'e U V'" : std::string("expected '") + kind + " I W'");
      uint32_t a = g.declared_vertex(parse_id(in, x), in);
      if (kind == 'e') {
        g.edge(a, g.declared_vertex(parse_id(in, y), in));
        continue;
      }
      uint64_t id = parse_id(in, x);
      int64_t w = parse_weight(in, y);
      g.has_own = true;
      if (!g.own.set(id, w)) in.fail("second weight for vertex " + std::to_string(id));
      add_weight(in, sum, w);
    } else {
      in.fail("unknown line type " + quote(b, e) + " (expected c, p, e or n)");
    }
  }
  if (!problem) in.fail("no problem line 'p edge N M'");
  if (!g.has_own) g.no_own_reason = "it has no 'n I W' lines";
}

}  // namespace mwc_formats
