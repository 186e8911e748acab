// mwc-convert: reads a graph in a common format (formats/settled.h) and
// writes it in the solver's input format ("p edge N M", N "v i w" lines,
// M "e u v" lines).
#pragma once

#include <string>

#include "formats/formats.h"
#include "io/temp_files.h"

namespace mwc_convert {

// What is written: the solver's text format, or the binary graph file
// (docs/binary-format.md); by default the binary file for an OUTPUT named
// *.mwcb and the text format for any other.
enum class Output_format { by_name, text, binary };

struct Options {
  Format format = Format::guess;  // edgelist, mtx, metis, dimacs, or from the name
  bool format_given = false;      // --format was given
  Output_format to = Output_format::by_name;
  Weight_option weights;
  bool renumber = false;
  std::string input;   // "-" = standard input
  std::string output;  // empty or "-" = standard output
  Temp_files* temp_files = nullptr;  // records the output's temporary (io/temp_files.h)
};

// Runs one conversion. False with `error` set to one line ("FILE:LINE:
// what", "FILE: what", or for the output "cannot write OUT: REASON" and
// the like) on a fault of the input, of the weights file or of writing
// the output. An output that is the input or the weights file is refused
// before anything is read; a regular output file is replaced only once it
// has been written completely (see io/output_file.h), so a failed run
// leaves it as it was. `note`, when given, is set to one line for standard
// error when the graph is written but may not be what was meant (an edge
// list whose kept ids leave many vertices isolated), and cleared otherwise.
bool convert(const Options& options, std::string& error, std::string* note = nullptr);

// Whether `options` asks for the binary graph file.
bool writes_binary(const Options& options);

}  // namespace mwc_convert
