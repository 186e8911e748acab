// The Matrix Market reader: a coordinate matrix, square, whose entries are
// the edges (both triangles of a general matrix, one of a symmetric one).
#include <string>

#include "formats/graph_input.h"

namespace mwc_formats {

// %%MatrixMarket matrix coordinate pattern|integer|real general|symmetric
void read_mtx(Input_lines& in, Graph_input& g) {
  const char* expected_header =
      "expected '%%MatrixMarket matrix coordinate pattern|integer|real general|symmetric'";
  if (!in.next_line()) in.fail("empty file");
  {
    // The words are copied because token() keeps its bytes valid only until the next call, while
    // the checks below need all five at once.
    std::string tok[5];
    int k = 0;
    const char *b, *e;
    while (k < 5 && in.token(b, e)) tok[k++].assign(b, e);
    auto is = [&](int i, const char* word) { return equal_nocase(tok[i].data(), tok[i].data() + tok[i].size(), word); };
    if (k != 5 || !in.at_end() || !is(0, "%%matrixmarket") || !is(1, "matrix")) in.fail(expected_header);
    if (!is(2, "coordinate")) in.fail("only coordinate matrices are supported, not " + ::quote(tok[2]));
    if (!is(3, "pattern") && !is(3, "integer") && !is(3, "real"))
      in.fail("unsupported field " + ::quote(tok[3]) + " (pattern, integer or real)");
    // With arcs set, edge() keeps entries directed, so "2 5" and "5 2" give two keys; without it
    // the smaller end goes first and both give (2 << 32) | 5. A skew-symmetric matrix can pass as
    // a symmetric one because the values are not read.
    if (is(4, "general")) {
      g.arcs = true;
    } else if (is(4, "symmetric") || is(4, "skew-symmetric")) {
      g.arcs = false;
    } else {
      in.fail("unsupported symmetry " + ::quote(tok[4]) + " (general or symmetric)");
    }
  }

  bool sized = false;
  while (in.next_line()) {
    const char *b, *e;
    if (!in.token(b, e) || *b == '%') continue;
    const Number i(b, e);
    Number j;
    if (!sized) {
      Number entries;
      if (!next_number(in, j) || !next_number(in, entries) || !in.at_end())
        in.fail("expected the size line 'rows columns entries'");
      uint64_t rows = count_token(in, i, "a row count");
      uint64_t cols = count_token(in, j, "a column count");
      uint64_t m = count_token(in, entries, "an entry count");
      if (rows != cols)
        in.fail("matrix is not square (" + std::to_string(rows) + " x " + std::to_string(cols) + ")");
      // Checked before declared_n is set, since declared_vertex() narrows ids up to that number to
      // 32 bits.
      check_vertex_count(in, rows);
      g.declared = true;
      g.declared_n = rows;
      reserve_hint(g, m);
      sized = true;
      continue;
    }
    if (!next_number(in, j)) in.fail("expected 'row column [value]'");
    // The row is numbered in a statement of its own: C++ leaves the order of arguments open, and
    // under renumbering this gives the row its dense number before the column.
    uint32_t a = g.declared_vertex(parse_id(in, i), in);
    g.edge(a, g.declared_vertex(parse_id(in, j), in));
  }
  if (!sized) in.fail("no size line 'rows columns entries'");
}

}  // namespace mwc_formats
