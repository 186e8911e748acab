// The table of formats: one row a format, each reader in a file of its
// own. Lists, guesses and the choice of a reader all come from here.
#include "formats/format_table.h"

#include "formats/graph_input.h"
#include "graph/binary_file.h"

// The readers, each in its own file.
namespace mwc_formats {
// The parameter lists must match the definitions: a differing list would declare another overload,
// which compiles here and fails only at link time.
void read_edgelist(Input_lines& in, Graph_input& g);  // edge_list.cpp
void read_mtx(Input_lines& in, Graph_input& g);       // matrix_market.cpp
void read_metis(Input_lines& in, Graph_input& g);     // metis.cpp
void read_dimacs(Input_lines& in, Graph_input& g);    // dimacs.cpp
bool read_solver_format(const std::string& path, const Weight_option& weights, Graph& out, std::string& error,
                        std::string* warning, Read_interrupt interrupt,
                        bool reverse_positions);  // solver_format.cpp
bool read_binary_format(const std::string& path, const Weight_option& weights, Graph& out, std::string& error,
                        std::string* warning, Read_interrupt interrupt,
                        bool reverse_positions);  // binary_format.cpp
}  // namespace mwc_formats

namespace {

using namespace mwc_formats;

// Fields in the order of Format_row: name, title, plural; extensions,
// note; carries weights, where they are; magic bytes; settle or load reader.
constexpr Format_row kRows[] = {
    {"edgelist", "an edge list", "edge lists",
     "", "",
     false, "",
     {},
     read_edgelist, nullptr},
    {"mtx", "a Matrix Market file", "Matrix Market files",
     "mtx", "Matrix Market coordinate",
     false, "",
     {},
     read_mtx, nullptr},
    {"metis", "a METIS file", "METIS files",
     "graph metis", "",
     true, "METIS vertex weights",
     {},
     read_metis, nullptr},
    {"dimacs", "a DIMACS file", "DIMACS files",
     "clq dimacs", "",
     true, "DIMACS 'n I W' lines",
     {},
     read_dimacs, nullptr},
    {"solver", "a file in the solver's format", "files in the solver's format",
     "", "",
     true, "",
     {},
     nullptr, read_solver_format},
    {"binary", "a binary graph file", "binary graph files",
     "mwcb", "docs/binary-format.md",
     true, "",
     {"\x89MWCG\r\n\x1a", 8},  // kBinaryMagic of graph/binary_file.h
     nullptr, read_binary_format},
};
constexpr size_t kCount = sizeof kRows / sizeof kRows[0];

// A file name that no row's extensions match is an edge list.
constexpr Format kFallback = Format::edgelist;

// A string comparison that static_assert can evaluate at compile time. The loop stops at the first
// difference or at the end of `a`, so the final test holds only if both strings end together:
// "mtx" against "mt" stops at 'x' against NUL and gives false.
constexpr bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The formats that code names are the rows of those names.
static_assert(same(kRows[int(Format::edgelist) - 1].name, "edgelist"), "Format::edgelist is not its row");
static_assert(same(kRows[int(Format::mtx) - 1].name, "mtx"), "Format::mtx is not its row");
static_assert(same(kRows[int(Format::metis) - 1].name, "metis"), "Format::metis is not its row");
static_assert(same(kRows[int(Format::dimacs) - 1].name, "dimacs"), "Format::dimacs is not its row");
static_assert(same(kRows[int(Format::solver) - 1].name, "solver"), "Format::solver is not its row");
// Value 0 is Format::guess, so the rows take the values 1 to kCount, which must fit the enum's
// uint8_t.
static_assert(kCount < 255, "Format holds a row number in a byte");

// The cast makes the byte 0x89 compare as 137 even where plain char is signed.
constexpr bool is_binary_magic(std::string_view magic) {
  if (magic.size() != sizeof kBinaryMagic) return false;
  for (size_t i = 0; i < magic.size(); ++i)
    if (static_cast<unsigned char>(magic[i]) != kBinaryMagic[i]) return false;
  return true;
}
// This looks at the last row, so the binary row has to stay last: a row appended after it stops
// the build here.
static_assert(is_binary_magic(kRows[kCount - 1].magic), "the binary row's magic bytes are not the file's");

}  // namespace

// The pointers lead into the static table, so they stay valid for the whole run.
Format_rows format_rows() { return Format_rows{kRows, kRows + kCount}; }

// Format::guess gives k = 0 and so null. With six rows, 6 gives kRows[5] and 7 gives null.
const Format_row* format_row(Format format) {
  const size_t k = size_t(format);
  return k >= 1 && k <= kCount ? &kRows[k - 1] : nullptr;
}

// `row` must be an element of kRows itself, not a copy, since its number comes from its address.
// The binary row, at index 5, becomes Format(6), a value with no enumerator name.
Format format_of(const Format_row& row) { return Format(&row - kRows + 1); }

Format format_of_extension(std::string_view extension) {
  for (const Format_row& row : kRows) {
    std::string_view list = row.extensions;
    while (!list.empty()) {
      // For "graph metis" the blank is at 5: "graph" is compared first, then the list shrinks to
      // "metis". There find() gives npos, so substr takes the whole rest and the list then becomes
      // empty, which ends the loop.
      const size_t blank = list.find(' ');
      if (list.substr(0, blank) == extension) return format_of(row);
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
  return kFallback;
}

bool format_of_magic(const char* head, size_t size, Format& out) {
  for (const Format_row& row : kRows) {
    // A row without magic bytes must be skipped, as an empty prefix would match every file. The
    // size test comes before the view is built, so no byte past `head + size` is read. `out` is
    // left alone when nothing matches.
    if (!row.magic.empty() && size >= row.magic.size() && std::string_view(head, row.magic.size()) == row.magic) {
      out = format_of(row);
      return true;
    }
  }
  return false;
}

size_t format_magic_bytes() {
  size_t most = 0;
  for (const Format_row& row : kRows)
    if (row.magic.size() > most) most = row.magic.size();
  return most;
}

std::vector<std::string> format_names(bool (*keep)(const Format_row&)) {
  std::vector<std::string> names;
  for (const Format_row& row : kRows)
    if (!keep || keep(row)) names.push_back(row.name);
  return names;
}

std::string joined(const std::vector<std::string>& words, const char* separator, const char* last) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // With two words only `last` is used, giving "a or b"; a single word gets no separator.
    if (i > 0) text += i + 1 == words.size() ? last : separator;
    text += words[i];
  }
  return text;
}

// Places one word at a time, so runs of blanks in `text` collapse to one. Columns are counted in
// bytes. The first word follows `first` directly, so any gap between them must be part of `first`.
std::string wrapped(const std::string& first, const std::string& text, size_t indent, size_t width) {
  std::string out = first;
  size_t column = first.size();
  bool line_empty = true;  // no word on the current line yet
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - at;
    // The 1 is the blank before the word. At column 6 with width 10, a word of 3 just fits (6 + 1
    // + 3 = 10) and one of 4 wraps. Without the line_empty test, a word too long for any line
    // would break again and again without being placed.
    if (!line_empty && column + 1 + length > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out.append(text, at, length);
    column += length;
    line_empty = false;
    at = end;
  }
  out += '\n';
  return out;
}
