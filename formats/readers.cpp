// Format readers. Each goes through its file once, line by line, checks
// every line and records vertices and edges in a Graph_input.
#include <cstring>
#include <string_view>

#include "formats/graph_input.h"

namespace mwc_formats {

uint64_t parse_id(const Input_lines& in, const char* b, const char* e) {
  uint64_t v = 0;
  switch (parse_uint64(std::string_view(b, size_t(e - b)), v)) {
    case Uint_parse::ok:
      return v;
    case Uint_parse::negative:
      in.fail("negative vertex id " + quote(b, e));
    case Uint_parse::overflow:
      in.fail("vertex id " + quote(b, e) + " does not fit in 64 bits");
    case Uint_parse::not_number:
      break;
  }
  in.fail("expected a vertex id, found " + quote(b, e));
}

int64_t parse_weight(const Input_lines& in, const char* b, const char* e) {
  uint64_t v = 0;
  switch (parse_uint64(std::string_view(b, size_t(e - b)), v)) {
    case Uint_parse::ok:
      if (v > uint64_t(kMaxWeightSum)) in.fail("weight " + quote(b, e) + " is larger than 2^61");
      return static_cast<int64_t>(v);
    case Uint_parse::negative:
      in.fail("negative weight " + quote(b, e));
    case Uint_parse::overflow:
      in.fail("weight " + quote(b, e) + " is larger than 2^61");
    case Uint_parse::not_number:
      break;
  }
  in.fail("weight " + quote(b, e) + " is not a non-negative integer");
}

void add_weight(const Input_lines& in, int64_t& sum, int64_t w) {
  if (w > kMaxWeightSum - sum) in.fail("vertex weights add up to more than 2^61");
  sum += w;
}

namespace {

uint64_t count_token(const Input_lines& in, const char* b, const char* e, const char* what) {
  uint64_t v = 0;
  if (parse_uint64(std::string_view(b, size_t(e - b)), v) != Uint_parse::ok)
    in.fail(std::string("expected ") + what + ", found " + quote(b, e));
  return v;
}

void check_vertex_count(const Input_lines& in, uint64_t n) {
  if (n > kMaxVertexCount)
    in.fail("vertex count " + std::to_string(n) + " is larger than " + std::to_string(kMaxVertexCount));
}

// Room for the edges a header announces, without trusting a huge number.
void reserve_hint(Graph_input& g, uint64_t m) {
  g.keys.reserve(size_t(m < (uint64_t(1) << 26) ? m : (uint64_t(1) << 26)));
}

bool equal_nocase(const char* b, const char* e, const char* word) {
  size_t k = std::strlen(word);
  if (size_t(e - b) != k) return false;
  for (size_t i = 0; i < k; ++i) {
    char c = b[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

// Two ids per line, anything after them ignored; '#' and '%' lines are
// comments.
void read_edgelist(Input_lines& in, Graph_input& g) {
  // Renumbering looks ids up in a hash table far larger than the caches:
  // lines go through in batches whose table slots are fetched ahead.
  constexpr size_t kBatch = 64;
  uint64_t batch[2 * kBatch];
  uint64_t batch_line[kBatch];
  size_t held = 0;
  auto settle = [&] {
    for (size_t i = 0; i < 2 * held; ++i) g.map.prefetch(batch[i]);
    for (size_t i = 0; i < held; ++i) {
      uint32_t a = g.renumbered(batch[2 * i], in.name(), batch_line[i]);
      g.edge(a, g.renumbered(batch[2 * i + 1], in.name(), batch_line[i]));
    }
    held = 0;
  };
  const char *b, *e;
  while (in.next(b, e)) {
    Line_tokens t(b, e);
    const char *ub, *ue, *vb, *ve;
    if (!t.next(ub, ue) || *ub == '#' || *ub == '%') continue;
    if (!t.next(vb, ve)) in.fail("expected two vertex ids");
    uint64_t u = parse_id(in, ub, ue);
    uint64_t v = parse_id(in, vb, ve);
    if (g.renumber) {
      batch[2 * held] = u;
      batch[2 * held + 1] = v;
      batch_line[held] = in.line();
      if (++held == kBatch) settle();
    } else {
      uint32_t a = g.free_vertex(u, in);
      g.edge(a, g.free_vertex(v, in));
    }
  }
  settle();
}

// %%MatrixMarket matrix coordinate pattern|integer|real general|symmetric
void read_mtx(Input_lines& in, Graph_input& g) {
  const char *b, *e;
  const char* expected_header =
      "expected '%%MatrixMarket matrix coordinate pattern|integer|real general|symmetric'";
  if (!in.next(b, e)) in.fail("empty file");
  {
    Line_tokens t(b, e);
    const char* tok[5][2];
    int k = 0;
    while (k < 5 && t.next(tok[k][0], tok[k][1])) ++k;
    if (k != 5 || !t.at_end() || !equal_nocase(tok[0][0], tok[0][1], "%%matrixmarket") ||
        !equal_nocase(tok[1][0], tok[1][1], "matrix"))
      in.fail(expected_header);
    if (!equal_nocase(tok[2][0], tok[2][1], "coordinate"))
      in.fail("only coordinate matrices are supported, not " + quote(tok[2][0], tok[2][1]));
    if (!equal_nocase(tok[3][0], tok[3][1], "pattern") &&
        !equal_nocase(tok[3][0], tok[3][1], "integer") && !equal_nocase(tok[3][0], tok[3][1], "real"))
      in.fail("unsupported field " + quote(tok[3][0], tok[3][1]) + " (pattern, integer or real)");
    if (equal_nocase(tok[4][0], tok[4][1], "general")) {
      g.arcs = true;
    } else if (equal_nocase(tok[4][0], tok[4][1], "symmetric") ||
               equal_nocase(tok[4][0], tok[4][1], "skew-symmetric")) {
      g.arcs = false;
    } else {
      in.fail("unsupported symmetry " + quote(tok[4][0], tok[4][1]) + " (general or symmetric)");
    }
  }

  bool sized = false;
  while (in.next(b, e)) {
    Line_tokens t(b, e);
    const char *ib, *ie, *jb, *je;
    if (!t.next(ib, ie) || *ib == '%') continue;
    if (!sized) {
      const char *nb, *ne;
      if (!t.next(jb, je) || !t.next(nb, ne) || !t.at_end())
        in.fail("expected the size line 'rows columns entries'");
      uint64_t rows = count_token(in, ib, ie, "a row count");
      uint64_t cols = count_token(in, jb, je, "a column count");
      uint64_t entries = count_token(in, nb, ne, "an entry count");
      if (rows != cols)
        in.fail("matrix is not square (" + std::to_string(rows) + " x " + std::to_string(cols) + ")");
      check_vertex_count(in, rows);
      g.declared = true;
      g.declared_n = rows;
      reserve_hint(g, entries);
      sized = true;
      continue;
    }
    if (!t.next(jb, je)) in.fail("expected 'row column [value]'");
    uint32_t a = g.declared_vertex(parse_id(in, ib, ie), in);
    g.edge(a, g.declared_vertex(parse_id(in, jb, je), in));
  }
  if (!sized) in.fail("no size line 'rows columns entries'");
}

// Header "n m [fmt [ncon]]", then one line per vertex (comment lines '%'
// excepted): [size] [ncon weights] then neighbours, each followed by an edge
// weight when fmt says so.
void read_metis(Input_lines& in, Graph_input& g) {
  const char *b, *e;
  bool has_size = false, has_vertex_weights = false, has_edge_weights = false;
  uint64_t ncon = 1;
  uint64_t n = 0;
  for (;;) {
    if (!in.next(b, e)) in.fail("no header line 'n m [fmt [ncon]]'");
    Line_tokens t(b, e);
    const char *nb, *ne, *mb, *me, *fb, *fe, *cb, *ce;
    if (!t.next(nb, ne) || *nb == '%') continue;
    if (!t.next(mb, me)) in.fail("expected the header 'n m [fmt [ncon]]'");
    n = count_token(in, nb, ne, "a vertex count");
    uint64_t m = count_token(in, mb, me, "an edge count");
    if (t.next(fb, fe)) {
      bool binary = fe - fb <= 3;
      for (const char* q = fb; q != fe; ++q) binary = binary && (*q == '0' || *q == '1');
      if (!binary)
        in.fail("format " + quote(fb, fe) + " is not up to three digits 0 or 1");
      const char* last = fe - 1;
      has_edge_weights = *last == '1';
      has_vertex_weights = fe - fb >= 2 && last[-1] == '1';
      has_size = fe - fb >= 3 && last[-2] == '1';
      if (t.next(cb, ce)) {
        ncon = count_token(in, cb, ce, "a weight count");
        if (ncon == 0) in.fail("weight count must be at least 1");
      }
      if (!t.at_end()) in.fail("expected the header 'n m [fmt [ncon]]'");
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
    g.own.assign(size_t(n) + 1, -1);
  } else {
    g.no_own_reason = has_vertex_weights ? "it gives several weights per vertex"
                                         : "its format field declares no vertex weights";
  }

  uint64_t i = 0;        // vertex lines read
  bool lists_last = false;  // some line names vertex n
  int64_t sum = 0;
  while (in.next(b, e)) {
    Line_tokens t(b, e);
    const char *tb, *te;
    Line_tokens peek(b, e);
    bool blank = !peek.next(tb, te);
    if (!blank && *tb == '%') continue;
    if (i == n) {
      if (blank) continue;
      in.fail("more than " + std::to_string(n) + " vertex lines");
    }
    ++i;
    uint32_t self = g.declared_vertex(i, in);
    if (has_size) {
      if (!t.next(tb, te)) in.fail("missing vertex size");
      count_token(in, tb, te, "a vertex size");
    }
    if (has_vertex_weights) {
      for (uint64_t k = 0; k < ncon; ++k) {
        if (!t.next(tb, te)) in.fail("missing vertex weight");
        int64_t w = parse_weight(in, tb, te);
        if (ncon == 1) {
          g.own[i] = w;
          add_weight(in, sum, w);
        }
      }
    }
    while (t.next(tb, te)) {
      uint64_t v = parse_id(in, tb, te);
      if (v == n) lists_last = true;
      g.edge(self, g.declared_vertex(v, in));
      if (has_edge_weights) {
        const char *wb, *we;
        if (!t.next(wb, we)) in.fail("neighbour " + std::to_string(v) + " has no edge weight");
      }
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

// 'c' comments, "p edge|col N M", "e U V", and weights "n I W" (or "v I W").
void read_dimacs(Input_lines& in, Graph_input& g) {
  const char *b, *e;
  bool problem = false;
  int64_t sum = 0;
  while (in.next(b, e)) {
    Line_tokens t(b, e);
    const char *kb, *ke;
    if (!t.next(kb, ke) || *kb == 'c') continue;
    const char *xb, *xe, *yb, *ye, *zb, *ze;
    char kind = ke - kb == 1 ? *kb : '?';
    if (kind == 'p') {
      if (problem) in.fail("second problem line");
      if (!t.next(xb, xe) || !t.next(yb, ye) || !t.next(zb, ze) || !t.at_end() ||
          !(equal_nocase(xb, xe, "edge") || equal_nocase(xb, xe, "col")))
        in.fail("expected the problem line 'p edge N M'");
      uint64_t n = count_token(in, yb, ye, "a vertex count");
      uint64_t m = count_token(in, zb, ze, "an edge count");
      check_vertex_count(in, n);
      g.declared = true;
      g.declared_n = n;
      reserve_hint(g, m);
      problem = true;
    } else if (kind == 'e' || kind == 'n' || kind == 'v') {
      if (!problem) in.fail(std::string("'") + kind + "' line before the problem line");
      if (!t.next(xb, xe) || !t.next(yb, ye) || !t.at_end())
        in.fail(kind == 'e' ? "expected 'e U V'" : std::string("expected '") + kind + " I W'");
      uint32_t a = g.declared_vertex(parse_id(in, xb, xe), in);
      if (kind == 'e') {
        g.edge(a, g.declared_vertex(parse_id(in, yb, ye), in));
        continue;
      }
      uint64_t id = parse_id(in, xb, xe);
      int64_t w = parse_weight(in, yb, ye);
      if (!g.has_own) {
        g.has_own = true;
        g.own.assign(size_t(g.declared_n) + 1, -1);
      }
      if (g.own[id] >= 0) in.fail("second weight for vertex " + std::to_string(id));
      g.own[id] = w;
      add_weight(in, sum, w);
    } else {
      in.fail("unknown line type " + quote(kb, ke) + " (expected c, p, e or n)");
    }
  }
  if (!problem) in.fail("no problem line 'p edge N M'");
  if (!g.has_own) g.no_own_reason = "it has no 'n I W' lines";
}

}  // namespace mwc_formats
