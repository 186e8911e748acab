// The binary graph file (docs/binary-format.md, graph/binary_file.h): read
// into the store as it stands, with its own weights. Told by its magic
// number, which its row of the table carries.
#include <string>

#include "formats/formats.h"
#include "graph/binary_file.h"
#include "graph/reader.h"
#include "io/numbers.h"

namespace mwc_formats {

bool read_binary_format(const std::string& path, const Weight_option& weights, Graph& out, std::string& error,
                        std::string* warning, Read_interrupt, bool reverse_positions) {
  const std::string name = shown_name(path);
  if (!takes_own_weights(name, "a binary graph file", weights, error)) return false;
  // the whole file is read at once, so there is no read to interrupt in
  // between
  Load_options options;
  options.reverse_positions = reverse_positions;
  const Load_report r = load_binary_graph(path, out, options);
  if (!loaded(name, r, error)) return false;
  if (warning) *warning = r.warning;
  return true;
}

}  // namespace mwc_formats
