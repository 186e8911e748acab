// Graph files of other formats, told by their content, for the message of
// a program whose graph file did not load: which format the file seems to
// be in and the command that reads it. Used only once loading has failed,
// so a guess here never changes how a file is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Foreign_format { none, edgelist, mtx, metis, dimacs };

// The lines before the problem line, as the reader met them: the first few
// tokens of each of the first lines that are not blank.
struct Leading_lines {
  static constexpr size_t kLines = 64;   // lines kept
  static constexpr size_t kTokens = 4;   // tokens kept of a line
  struct Line {
    std::vector<std::string> tokens;  // at most kTokens
    uint64_t count = 0;               // tokens on the line, all of them
  };
  std::vector<Line> lines;
  bool whole_file = true;  // false when lines were left out

  bool wants_more() const { return lines.size() < kLines; }
};

// What a file without a problem line seems to be, from its leading lines
// and its name (a ".graph" or ".metis" name settles a file that could be
// METIS or an edge list): a Matrix Market file (a first line
// "%%MatrixMarket"), a METIS file (a header "N M [FMT [NCON]]", then lines
// of neighbors) or an edge list (lines of two vertex numbers and maybe
// more, '#' and '%' comments). none when it seems to be none of them.
Foreign_format guess_foreign_format(const Leading_lines& lines, const std::string& path);

// The format's name as --format takes it ("mtx"), and as a message names
// it ("a Matrix Market file").
const char* foreign_format_option(Foreign_format format);
const char* foreign_format_title(Foreign_format format);

// One line: "PATH looks like TITLE" and the command that reads it, for
// `program`: the program itself with --format when `format_option` says it
// has one, mwc-convert otherwise. Empty for none.
std::string foreign_format_hint(Foreign_format format, const std::string& path, const std::string& program,
                                bool format_option);
