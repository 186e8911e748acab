// The METIS reader: a header with the counts and what the lines hold,
// then the neighbors of vertex i on line i, vertex weights when the header
// says so.
#include <string>

#include "formats/graph_input.h"

namespace mwc_formats {

// Header "n m [fmt [ncon]]", then one line per vertex (comment lines '%'
// excepted): [size] [ncon weights] then neighbors, each followed by an edge
// weight when fmt says so.
void read_metis(Input_lines& in, Graph_input& g) {
  const char *b, *e;
  bool has_size = false, has_vertex_weights = false, has_edge_weights = false;
  uint64_t ncon = 1;
  uint64_t n = 0;
  for (;;) {
    if (!in.next_line()) in.fail("no header line 'n m [fmt [ncon]]'");
    if (!in.token(b, e) || *b == '%') continue;
    const Number count(b, e);
    Number edges;
    if (!next_number(in, edges)) in.fail("expected the header 'n m [fmt [ncon]]'");
    n = count_token(in, count, "a vertex count");
    uint64_t m = count_token(in, edges, "an edge count");
    if (in.token(b, e)) {
      bool binary = e - b <= 3;
      for (const char* q = b; q != e; ++q) binary = binary && (*q == '0' || *q == '1');
      if (!binary) in.fail("format " + quote(b, e) + " is not up to three digits 0 or 1");
      const char* last = e - 1;
      has_edge_weights = *last == '1';
      has_vertex_weights = e - b >= 2 && last[-1] == '1';
      has_size = e - b >= 3 && last[-2] == '1';
      Number c;
      if (next_number(in, c)) {
        ncon = count_token(in, c, "a weight count");
        if (ncon == 0) in.fail("weight count must be at least 1");
      }
      if (!in.at_end()) in.fail("expected the header 'n m [fmt [ncon]]'");
    }
    check_vertex_count(in, n);
    reserve_hint(g, m < UINT64_MAX / 2 ? 2 * m : m);
    break;
  }
  g.arcs = true;
  g.declared = true;
  g.declared_n = n;
  if (has_vertex_weights && ncon == 1) {
    g.has_own = true;
  } else {
    g.no_own_reason = has_vertex_weights ? "it gives several weights per vertex"
                                         : "its format field declares no vertex weights";
  }

  uint64_t i = 0;        // vertex lines read
  bool lists_last = false;  // some line names vertex n
  int64_t sum = 0;
  while (in.next_line()) {
    // the line's first token, once read, is handed to the first taker
    bool held = in.token(b, e);
    const bool blank = !held;
    if (held && *b == '%') continue;
    if (i == n) {
      if (blank) continue;
      in.fail("more than " + std::to_string(n) + " vertex lines");
    }
    auto next = [&] {
      if (held) {
        held = false;
        return true;
      }
      return in.token(b, e);
    };
    ++i;
    uint32_t self = g.declared_vertex(i, in);
    if (has_size) {
      if (!next()) in.fail("missing vertex size");
      count_token(in, Number(b, e), "a vertex size");
    }
    if (has_vertex_weights) {
      for (uint64_t k = 0; k < ncon; ++k) {
        if (!next()) in.fail("missing vertex weight");
        int64_t w = parse_weight(in, Number(b, e));
        if (ncon == 1) {
          g.own.set(i, w);
          add_weight(in, sum, w);
        }
      }
    }
    while (next()) {
      uint64_t v = parse_id(in, Number(b, e));
      if (v == n) lists_last = true;
      g.edge(self, g.declared_vertex(v, in));
      if (has_edge_weights && !in.token(b, e)) in.fail("neighbor " + std::to_string(v) + " has no edge weight");
    }
  }
  // A writer that joins lines with "\n" loses the empty line of an isolated
  // last vertex: accept that one missing line when nothing contradicts it.
  if (i + 1 == n && !lists_last && !has_size && !has_vertex_weights) {
    g.declared_vertex(n, in);
    ++i;
  }
  if (i < n)
    in.fail("only " + std::to_string(i) + " vertex lines, the header says " + std::to_string(n));
}

}  // namespace mwc_formats
