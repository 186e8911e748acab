// The edge list reader: two vertex ids a line, ids kept as they stand or
// renumbered in order of first appearance.
#include "formats/graph_input.h"

namespace mwc_formats {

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
  settle();
}

}  // namespace mwc_formats
