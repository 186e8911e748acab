// Graph files in the common formats, read into the graph store.
//
// read_graph() reads an edge list, a Matrix Market file, a METIS file, a
// DIMACS file or a file in the solver's own format into a Graph, with the
// vertex numbering and the weights that mwc-convert gives the same file:
// loading the output of `mwc-convert [--format F] [--weights W] FILE` with
// load_graph() (graph/reader.h) and read_graph(FILE, F, W) give equal
// graphs (vertex for vertex, list for list, in the same order). Each format
// is a row of the table of formats (formats/format_table.h), which names
// its reader. The formats and their rules are those of
// tools/convert/README.md; in short:
//
//   edgelist  two ids a line, '#' and '%' lines skipped, ids kept as they
//             stand; a file that uses id 0 anywhere is 0-based and every id
//             goes up by one; ids must stay below 2147483647.
//   mtx       %%MatrixMarket matrix coordinate pattern|integer|real
//             general|symmetric; vertices 1..rows.
//   metis     header "n m [fmt [ncon]]", line i the neighbors of vertex i;
//             vertex weights when fmt says so (and ncon is 1).
//   dimacs    "p edge N M", "e U V", weights "n I W" (or "v I W").
//   solver    the solver's own format, read exactly as mwc reads it (see
//             the top README.md: repeated edges stay repeated).
//
// In every format but `solver` each edge is kept once: loops and repeated
// edges are dropped, an edge listed at one end only (METIS, general Matrix
// Market) is kept. Compressed files (gzip, by their magic bytes) are read
// in every format but `solver`. Lines may be of any length (they are read
// through a window of 4 MiB, which one token must fit in); a NUL byte is a
// fault of the file.
//
// Weights: automatic takes the file's own weights when it has them (METIS
// with vertex weights, DIMACS with "n I W" lines, the solver's format) and
// otherwise gives vertex v the weight (v mod 200) + 1; own requires the
// file's weights; mod200 and unit ignore them (they are still checked); a
// weights file holds "id weight" lines with the ids as the input writes
// them. With the solver's format only automatic and own are accepted.
//
// Nothing here prints or throws: every fault (of the file, of the weights
// file, of memory) comes back as one line of text, and `out` is then left
// in an unspecified (but valid) state. Calls share no state: two threads
// may read two files at the same time.
#pragma once

#include <cstdint>
#include <string>

#include "graph/graph.h"
#include "io/line_reader.h"

struct Load_report;
struct Load_options;

// A format: a row of the table of formats (formats/format_table.h), whose
// row k is Format(k + 1). The names below are those of the rows that code
// refers to by name (the table checks that each is its row); a row needs
// no name here to be read, listed and guessed.
enum class Format : uint8_t {
  guess,     // from the file, as read_graph() tells it: the first bytes
             // when a format has magic bytes, then the name (guess_format),
             // then, for a name that says edge list, the first lines (a
             // problem line then "v" lines: the solver's format)
  edgelist,
  mtx,
  metis,
  dimacs,
  solver,    // the solver's own input format
};

enum class Weight_source {
  automatic,  // the file's own weights if it carries them, otherwise mod200
  own,        // the file's own weights; an error if it has none
  mod200,     // (v mod 200) + 1 on vertex number v
  unit,       // all 1
  file,       // "id weight" lines of another file (Weight_option::path)
};

struct Weight_option {
  Weight_source source = Weight_source::automatic;
  std::string path;  // the weights file, for Weight_source::file ("-": standard input)
};

// Format from the file name, the extension in any case, a last ".gz"
// looked past, by the extensions of the table's rows: .mtx is Matrix
// Market; .graph or .metis METIS; .clq or .dimacs DIMACS; anything else an
// edge list. Never guess nor solver: the solver's format has no extension
// of its own and must be named.
Format guess_format(const std::string& path);

// The format as read_graph() takes it for Format::guess: the first bytes
// when they are a format's magic bytes, then the name, and for a name that
// says edge list the file's first lines too.
Format guess_file_format(const std::string& path);

// The format of a name as the programs take it: a row's name ("edgelist",
// "mtx", "metis", "dimacs", "solver") or "guess". False for any other name.
bool format_from_name(const std::string& name, Format& out);
const char* format_name(Format format);

// Whether files of the format can carry vertex weights of their own.
bool can_carry_weights(Format format);

// Reads the graph file at `path` ("-": standard input) in `format` into
// `out`, which it replaces; vertices are numbered 1..n as described above.
// False with `error` set to one line on any fault:
//   "FILE:LINE: what"  a fault on a line of the graph or of the weights file
//   "FILE: what"       a fault of the file as a whole (cannot open, no
//                      header, a missing weight, too many vertices, gzip
//                      data cut short, out of memory)
// A file in the solver's format is read strictly (Load_options::strict):
// an edge line that cannot be read is an error, not the end of the edges.
// `warning`, when given, is set to one line when the edge count of its
// problem line is not the number of edge lines, and cleared otherwise.
//
// Memory: reading and settling take memory in proportion to the bytes read
// (of the text, after gzip), whatever the counts in a header or the size of
// the vertex numbers; the graph then laid out costs memory in proportion to
// its vertex count too, and a count that the machine's memory cannot hold
// ("vertex count N is too large to allocate") is refused before it is laid
// out. `interrupt`, when set, is asked between reads of the file, and
// stops the reading with "FILE: interrupted".
// `reverse_positions` false lays the store out for reading only (Load_options).
// Standard input on a pipe may be a binary graph file, told by its first
// bytes; `head`, when given, holds them, read from it already
// (standard_input_head), else they are read here.
bool read_graph(const std::string& path, Format format, const Weight_option& weights, Graph& out,
                std::string& error, std::string* warning = nullptr, Read_interrupt interrupt = Read_interrupt(),
                bool reverse_positions = true, const std::string* head = nullptr);

// Standard input ("-") when it is not a regular file (a pipe): its first
// bytes, read to tell a binary graph file by its magic number (8 of them,
// fewer when it ends before); empty for any other file. A reader of the
// rest then takes them as the start of the file: Settle_options::head, or
// load_binary_head.
std::string standard_input_head(const std::string& path, Read_interrupt interrupt = Read_interrupt());
// Loads the binary graph file on standard input whose first bytes `head`
// (standard_input_head) have been read.
Load_report load_binary_head(const std::string& head, Graph& graph, const Load_options& options);

// For the readers of a file read as it stands into the store:
// The name messages give `path` ("<stdin>" for "-").
std::string shown_name(const std::string& path);
// False with `error` set to "NAME: WHAT is read with its own weights
// (weights automatic or own)" when `weights` asks for other weights.
bool takes_own_weights(const std::string& name, const char* what, const Weight_option& weights, std::string& error);
// Whether the graph loader read the file; false with `error` set to the
// report's line ("NAME: cannot open: why" for a file it could not open).
bool loaded(const std::string& name, const Load_report& report, std::string& error);
