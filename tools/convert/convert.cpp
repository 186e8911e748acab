// Conversion: the input read and settled by the formats library, then
// written in the solver's format through a safe output file.
#include "convert.hpp"

#include <vector>

#include "formats/settled.h"
#include "io/output_file.h"

namespace mwc_convert {

namespace {

bool write_output(Output_file& file, const Settled_graph& g, std::string& error) {
  Writer out(file);

  if (g.loops || g.repeated) {
    out.put("c dropped ");
    out.put_u64(g.loops);
    out.put(" loops and ");
    out.put_u64(g.repeated);
    out.put(" repeated edges\n");
  }
  if (g.one_sided) {
    out.put("c ");
    out.put_u64(g.one_sided);
    out.put(" edges were listed at one end only\n");
  }
  if (g.renumbered) {
    for (uint64_t v = 1; v <= g.n; ++v) {
      out.put("c v ");
      out.put_u64(v);
      out.put(' ');
      out.put_u64(g.input_id_of(v));
      out.put('\n');
    }
  }
  out.put("p edge ");
  out.put_u64(g.n);
  out.put(' ');
  out.put_u64(g.edge_count());
  out.put('\n');
  for (uint64_t v = 1; v <= g.n; ++v) {
    out.put("v ");
    out.put_u64(v);
    out.put(' ');
    out.put_u64(uint64_t(g.weight_of(v)));
    out.put('\n');
  }
  const size_t m = g.edge_count();
  for (size_t i = 0; i < m; ++i) {
    out.put("e ");
    out.put_u64(g.edge_u(i));
    out.put(' ');
    out.put_u64(g.edge_v(i));
    out.put('\n');
  }
  out.flush();
  return file.commit(error);
}

// Edge lists keep their ids: an id that no edge names becomes an isolated
// vertex. When they are a tenth of the vertices or more, the note says so.
std::string sparse_ids_note(const Settled_graph& g) {
  if (g.n == 0) return "";
  std::vector<uint64_t> named((g.n >> 6) + 1, 0);
  for (size_t i = 0; i < g.edge_count(); ++i) {
    const uint64_t u = g.edge_u(i), v = g.edge_v(i);
    named[u >> 6] |= uint64_t(1) << (u & 63);
    named[v >> 6] |= uint64_t(1) << (v & 63);
  }
  uint64_t count = 0;
  for (uint64_t word : named) count += uint64_t(__builtin_popcountll(word));
  const uint64_t isolated = g.n - count;
  if (isolated == 0 || isolated * 10 < g.n) return "";
  return std::to_string(isolated) + " of the " + std::to_string(g.n) +
         " vertices are isolated: ids that no edge names, since an edge list's ids are kept as they stand; "
         "--renumber numbers the ids densely and writes the map as \"c v NEW INPUT\" lines "
         "(mwc-check --kernel reads them)";
}

}  // namespace

bool convert(const Options& opt, std::string& error, std::string* note) {
  // Opened first, so that an output that is an input is refused before
  // anything is read; the target itself changes only at the commit.
  Output_file file(opt.temp_files);
  std::vector<std::string> inputs{opt.input};
  if (opt.weights.source == Weight_source::file) inputs.push_back(opt.weights.path);
  if (!file.open(opt.output.empty() ? "-" : opt.output, inputs, error)) return false;

  Settle_options settle;
  settle.format = opt.format;
  settle.weights = opt.weights;
  settle.renumber = opt.renumber;
  Settled_graph g;
  Input_error fault;
  if (!read_settled(opt.input, settle, g, fault)) {
    error = fault.text();
    return false;
  }
  if (note) {
    const Format format = opt.format == Format::guess ? guess_format(opt.input) : opt.format;
    *note = format == Format::edgelist && !opt.renumber ? sparse_ids_note(g) : "";
  }
  return write_output(file, g, error);
}

}  // namespace mwc_convert
