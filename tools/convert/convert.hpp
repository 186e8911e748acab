// mwc-convert: reads a graph in a common format and writes it in the
// solver's input format ("p edge N M", N "v i w" lines, M "e u v" lines).
#pragma once

#include <string>

namespace mwc_convert {

enum class Format { edgelist, mtx, metis, dimacs };

enum class Weights {
  automatic,  // the file's own weights if it carries them, otherwise mod200
  mod200,     // (i mod 200) + 1 on the output number i
  unit,       // all 1
  own,        // the file's own weights; an error if it has none
  file,       // "id weight" lines of a separate file
};

struct Options {
  Format format = Format::edgelist;
  Weights weights = Weights::automatic;
  std::string weights_path;  // for Weights::file
  bool renumber = false;
  std::string input;         // "-" = standard input
  std::string output;        // empty or "-" = standard output
};

// Format from the file name: .mtx; .graph or .metis; .clq or .dimacs;
// anything else is an edge list. The extension is matched in any case, and
// a last ".gz" is looked past.
Format guess_format(const std::string& path);

// Whether the format can carry vertex weights of its own.
bool can_carry_weights(Format f);

// Runs one conversion. Faults in the input, in the weights file or in
// writing the output throw Input_error (see io.hpp; for the output its file
// is empty and its message the whole line). An output that is the input or
// the weights file is refused before anything is read; a regular output
// file is replaced only once it has been written completely (see
// io/output_file.h), so a failed run leaves it as it was.
void convert(const Options& options);

}  // namespace mwc_convert
