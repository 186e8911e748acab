// The graph file formats, one row each: everything the library and the
// programs know of a format (its name, how a file name or the file's first
// bytes tell it, whether it carries vertex weights, its reader) is read
// from its row, and every list of formats in a help text or a message is
// made from the rows in their order. A new format is a new reader file and
// a new row in format_table.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"

namespace mwc_formats {
class Input_lines;
struct Graph_input;
}  // namespace mwc_formats

// Reads a file of a text format line by line into a Graph_input, which
// read_settled() then numbers, deduplicates and weighs (formats/settled.h).
// Faults are thrown from the line where they are found (graph_input.h).
using Settle_reader = void (*)(mwc_formats::Input_lines& in, mwc_formats::Graph_input& g);

// Reads a file as it stands into the graph store, with read_graph()'s
// contract (formats.h): false with `error` set to one line on any fault.
using Load_reader = bool (*)(const std::string& path, const Weight_option& weights, Graph& out,
                             std::string& error, std::string* warning, Read_interrupt interrupt,
                             bool reverse_positions);

struct Format_row {
  const char* name;        // as --format takes it
  const char* title;       // in a sentence: "a METIS file"
  const char* plural;      // in a list of formats: "METIS files"
  const char* extensions;  // endings of the file names it is guessed from, lower case, one
                           // blank between them ("graph metis"); "" for none
  const char* note;        // what a help text adds after the name ("Matrix Market coordinate"), or ""
  bool carries_weights;    // whether its files can give vertex weights of their own
  const char* own_weights; // where they are, for a help text ("DIMACS 'n I W' lines")
  // The bytes a file of the format starts with, which tell it before its
  // name does (a binary format's magic number); empty for none.
  std::string_view magic;
  // Exactly one of the two readers: a text format that is settled, or a
  // format read into the store as it stands.
  Settle_reader settle;
  Load_reader load;
};

// The rows, in the order every list shows them; Format(k + 1) is row k
// (Format::guess is none of them).
struct Format_rows {
  const Format_row* first;
  const Format_row* last;
  const Format_row* begin() const { return first; }
  const Format_row* end() const { return last; }
};
Format_rows format_rows();

// The row of a format; null for Format::guess or a value beyond the table.
const Format_row* format_row(Format format);
Format format_of(const Format_row& row);

// The format an extension guesses ("mtx", lower case, without the dot);
// the fallback (an edge list) for any other.
Format format_of_extension(std::string_view extension);

// The format whose magic bytes the first `size` bytes of a file start
// with; false when none does. format_magic_bytes() is the most bytes that
// it looks at (0 while no row has magic bytes).
bool format_of_magic(const char* head, size_t size, Format& out);
size_t format_magic_bytes();

// Whether mwc-convert and read_settled() read the format (its rows settle).
inline bool is_settled(const Format_row& row) { return row.settle != nullptr; }

// The names of the rows that `keep` accepts (every row when null), in order.
std::vector<std::string> format_names(bool (*keep)(const Format_row&) = nullptr);

// Words as a list: `separator` between two of them and `last` before the
// last one, so ({"a", "b", "c"}, ", ", " or ") is "a, b or c".
std::string joined(const std::vector<std::string>& words, const char* separator, const char* last);

// `text` after `first` on lines of at most `width` columns (a longer word
// stays whole), the lines after the first indented by `indent` blanks,
// each line ending in "\n": how the help texts lay out what the table fills.
std::string wrapped(const std::string& first, const std::string& text, size_t indent, size_t width);
