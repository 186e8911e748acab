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

}  // namespace

bool convert(const Options& opt, std::string& error) {
  // Opened first, so that an output that is an input is refused before
  // anything is read; the target itself changes only at the commit.
  Output_file file;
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
  return write_output(file, g, error);
}

}  // namespace mwc_convert
