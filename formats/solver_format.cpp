// The solver's own format, read by the graph loader exactly as mwc reads it
// (repeated edges stay repeated), but strictly: what is read here is solved
// or handed on as the whole file.
#include <string>

#include "formats/formats.h"
#include "graph/reader.h"
#include "io/numbers.h"

namespace mwc_formats {

bool read_solver_format(const std::string& path, const Weight_option& weights, Graph& out, std::string& error,
                        std::string* warning, Read_interrupt interrupt, bool reverse_positions) {
  const std::string name = shown_name(path);
  if (!takes_own_weights(name, "a file in the solver's format", weights, error)) return false;
  // an edge line that cannot be read is an error, never the end of the edges
  Load_options strict;
  strict.strict = true;
  strict.interrupt = interrupt;
  strict.reverse_positions = reverse_positions;
  const Load_report r = load_graph(path, out, strict);
  if (!loaded(name, r, error)) return false;
  if (warning) *warning = r.warning;
  return true;
}

}  // namespace mwc_formats
