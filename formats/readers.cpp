// Format readers. Each goes through its file once, line by line, checks
// every line and records vertices and edges in a Graph_input.
#include <cstring>
#include <string_view>

#include "formats/graph_input.h"

namespace mwc_formats {

// in.fail() does not return, so no case runs into the next; those that break share the general
// message at the end.
void bad_id(const Input_lines& in, const Number& x) {
  switch (x.status) {
    case Uint_parse::ok:
      break;
    case Uint_parse::negative:
      in.fail("negative vertex id " + x.quoted());
    case Uint_parse::overflow:
      in.fail("vertex id " + x.quoted() + " does not fit in 64 bits");
    case Uint_parse::not_number:
      break;
  }
  in.fail("expected a vertex id, found " + x.quoted());
}

int64_t parse_weight(const Input_lines& in, const Number& x) {
  switch (x.status) {
    case Uint_parse::ok:
      // Number keeps the text of a value above this limit, so the message can quote the file. Up
      // to the limit the cast loses nothing.
      if (x.value > uint64_t(kMaxWeightSum)) in.fail("weight " + x.quoted() + " is larger than 2^61");
      return static_cast<int64_t>(x.value);
    case Uint_parse::negative:
      in.fail("negative weight " + x.quoted());
    case Uint_parse::overflow:
      in.fail("weight " + x.quoted() + " is larger than 2^61");
    case Uint_parse::not_number:
      break;
  }
  in.fail("weight " + x.quoted() + " is not a non-negative integer");
}

void add_weight(const Input_lines& in, int64_t& sum, int64_t w) {
  // The test comes before the addition, so sum stays within 0..2^61 and the difference cannot be
  // negative: at a sum of 2^61 - 3 a weight of 3 still fits, 4 fails.
  if (w > kMaxWeightSum - sum) in.fail("vertex weights add up to more than 2^61");
  sum += w;
}

namespace {

uint64_t count_token(const Input_lines& in, const Number& x, const char* what) {
  if (x.status != Uint_parse::ok) in.fail(std::string("expected ") + what + ", found " + x.quoted());
  return x.value;
}

// The next token of the line as a number; false (x untouched) when the
// line has no more.
inline bool next_number(Input_lines& in, Number& x) {
  const char *b, *e;
  if (!in.token(b, e)) return false;
  x.read(b, e);
  return true;
}

void check_vertex_count(const Input_lines& in, uint64_t n) {
  if (n > kMaxVertexCount)
    in.fail("vertex count " + std::to_string(n) + " is larger than " + std::to_string(kMaxVertexCount));
}

// Room for the edges a header announces, without trusting its number: at
// most a constant, the rest grows with the lines read.
void reserve_hint(Graph_input& g, uint64_t m) {
  // At most 65536 keys: a header announcing 1000 edges reserves 1000, one announcing 10^12
  // reserves 65536 and the vector grows from there.
  constexpr uint64_t kMost = uint64_t(1) << 16;
  g.keys.reserve(size_t(m < kMost ? m : kMost));
}

bool equal_nocase(const char* b, const char* e, const char* word) {
  size_t k = std::strlen(word);
  // Equal lengths keep b[i] inside the token, which need not end in a zero byte. Only the token is
  // folded to lower case, not word.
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
  // Kept per edge because in.line() has moved on by the time a batch is settled, and a failure
  // must name the line of the id.
  uint64_t batch_line[kBatch];
  size_t held = 0;
  auto settle = [&] {
    // All slots are requested before the first insert, so that the fetches overlap. If an insert
    // makes the map rehash in mid-batch, the remaining hints are wasted, but the result is the
    // same.
    for (size_t i = 0; i < 2 * held; ++i) g.map.prefetch(batch[i]);
    for (size_t i = 0; i < held; ++i) {
      // Inserts run in file order, with the first id in its own statement because C++ leaves
      // argument order open. Dense numbers thus follow first appearance: a file that starts with
      // "7 3" gives 7 the number 0 and 3 the number 1.
      uint32_t a = g.renumbered(batch[2 * i], in.name(), batch_line[i]);
      g.edge(a, g.renumbered(batch[2 * i + 1], in.name(), batch_line[i]));
    }
    held = 0;
  };
  while (in.next_line()) {
    const char *b, *e;
    if (!in.token(b, e) || *b == '#' || *b == '%') continue;
    const Number first(b, e);
    if (!in.token(b, e)) in.fail("expected two vertex ids");
    const Number second(b, e);
    uint64_t u = parse_id(in, first);
    uint64_t v = parse_id(in, second);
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
  // The last batch may be partly filled, with up to 63 edges waiting. When ids are kept, held is 0
  // and this does nothing.
  settle();
}

// %%MatrixMarket matrix coordinate pattern|integer|real general|symmetric
void read_mtx(Input_lines& in, Graph_input& g) {
  const char* expected_header =
      "expected '%%MatrixMarket matrix coordinate pattern|integer|real general|symmetric'";
  if (!in.next_line()) in.fail("empty file");
  {
    std::string tok[5];
    int k = 0;
    const char *b, *e;
    while (k < 5 && in.token(b, e)) tok[k++].assign(b, e);
    auto is = [&](int i, const char* word) { return equal_nocase(tok[i].data(), tok[i].data() + tok[i].size(), word); };
    if (k != 5 || !in.at_end() || !is(0, "%%matrixmarket") || !is(1, "matrix")) in.fail(expected_header);
    if (!is(2, "coordinate")) in.fail("only coordinate matrices are supported, not " + ::quote(tok[2]));
    if (!is(3, "pattern") && !is(3, "integer") && !is(3, "real"))
      in.fail("unsupported field " + ::quote(tok[3]) + " (pattern, integer or real)");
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
      check_vertex_count(in, rows);
      g.declared = true;
      g.declared_n = rows;
      reserve_hint(g, m);
      sized = true;
      continue;
    }
    // Anything after the column, such as the entry's value, stays unread; next_line() moves past
    // it.
    if (!next_number(in, j)) in.fail("expected 'row column [value]'");
    uint32_t a = g.declared_vertex(parse_id(in, i), in);
    g.edge(a, g.declared_vertex(parse_id(in, j), in));
  }
  if (!sized) in.fail("no size line 'rows columns entries'");
}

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
      // The digits count from the right, so a short format leaves the left ones at 0: "1" means
      // edge weights, "10" vertex weights, "100" vertex sizes, "11" both kinds of weights. The
      // length tests keep last[-1] and last[-2] inside the token.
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
    // Every edge is listed at both of its ends, hence two keys an edge. The comparison keeps the
    // doubling from wrapping around to a small number.
    reserve_hint(g, m < UINT64_MAX / 2 ? 2 * m : m);
    break;
  }
  g.arcs = true;
  g.declared = true;
  g.declared_n = n;
  // Only a single weight per vertex can serve as the graph's own; with more, the weights are still
  // checked below but not stored.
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
    // An empty line counts here: it is a vertex without neighbors. Only after all n vertex lines
    // are blank ones skipped; comment lines never count.
    const bool blank = !held;
    if (held && *b == '%') continue;
    if (i == n) {
      if (blank) continue;
      in.fail("more than " + std::to_string(n) + " vertex lines");
    }
    // Leaves the current token in b and e, whichever of size, weight or neighbor comes first on
    // the line.
    auto next = [&] {
      if (held) {
        held = false;
        return true;
      }
      return in.token(b, e);
    };
    ++i;
    // Called even for a vertex without neighbors, so that renumbering gives it a number too. With
    // n = 3 and a first line "3", vertex 1 becomes 0, vertex 3 becomes 1, and vertex 2 becomes 2
    // on the next line.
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
          // Stored under the input id, not self. i grows with each vertex line, so set() cannot
          // meet a duplicate.
          g.own.set(i, w);
          add_weight(in, sum, w);
        }
      }
    }
    while (next()) {
      // v is read out before the edge weight is fetched, as that token overwrites b and e. The
      // weight must be present, but its text is not parsed.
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

// 'c' comments, "p edge|col N M", "e U V", and weights "n I W" (or "v I W").
void read_dimacs(Input_lines& in, Graph_input& g) {
  bool problem = false;
  int64_t sum = 0;
  while (in.next_line()) {
    const char *b, *e;
    if (!in.token(b, e) || *b == 'c') continue;
    // A longer word such as "edge" becomes '?' and ends in the last branch, where b and e still
    // hold it for the message.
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
      // The ids on these lines are checked against declared_n, which only the problem line sets.
      if (!problem) in.fail(std::string("'") + kind + "' line before the problem line");
      if (!next_number(in, x) || !next_number(in, y) || !in.at_end())
        in.fail(kind == 'e' ? "expected 'e U V'" : std::string("expected '") + kind + " I W'");
      // On a weight line this call checks the range and, under renumbering, numbers a vertex that
      // may have no edge; the weight itself goes under the input id.
      uint32_t a = g.declared_vertex(parse_id(in, x), in);
      if (kind == 'e') {
        // arcs is left false, so edge() puts the smaller end first: "e 5 2" and "e 2 5" give the
        // same key.
        g.edge(a, g.declared_vertex(parse_id(in, y), in));
        continue;
      }
      uint64_t id = parse_id(in, x);
      int64_t w = parse_weight(in, y);
      g.has_own = true;
      // A repeated vertex fails even when both weights are equal.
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
