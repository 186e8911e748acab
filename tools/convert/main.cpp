// mwc-convert command line. Exit status: 0 done, 1 fault in an input or in
// writing the output (standard output included), 2 bad command line.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "convert.hpp"
#include "driver/signals.h"
#include "formats/format_table.h"
#include "graph/binary_file.h"
#include "io/numbers.h"
#include "io/output_file.h"

namespace {

// The formats mwc-convert reads: the rows of the table that are settled
// (not the solver's own, which is read as DIMACS).
bool settled_row(const Format_row& row) { return is_settled(row); }
// Together with the next predicate this splits the settled rows in two. These rows supply the
// own-weights list in the help text; the others are named when --weights own is refused.
bool settled_with_weights(const Format_row& row) { return is_settled(row) && row.carries_weights; }
bool settled_without_weights(const Format_row& row) { return is_settled(row) && !row.carries_weights; }

// The rows' texts of a kind, in table order.
std::vector<std::string> texts(bool (*keep)(const Format_row&), std::string (*text)(const Format_row&)) {
  // Both arguments are plain function pointers, which a lambda without captures converts to. The
  // result is empty when no row passes keep.
  std::vector<std::string> out;
  for (const Format_row& row : format_rows())
    if (keep(row)) out.push_back(text(row));
  return out;
}

// Ends in a newline, so main can print it alone after an error or put help() straight behind it.
// The list of formats comes from the table, so a new settled row shows up here without an edit.
std::string usage() {
  return "usage: mwc-convert [--format " + joined(format_names(settled_row), "|", "|") +
         "] [--weights own|mod200|unit|file:PATH] [--renumber] [--to text|binary] INPUT [OUTPUT]\n";
}

std::string help() {
  // A row with an empty note gives just its name; otherwise the note follows in parentheses.
  const std::string names = joined(texts(settled_row,
                                         [](const Format_row& r) {
                                           return std::string(r.name) +
                                                  (*r.note ? std::string(" (") + r.note + ")" : "");
                                         }),
                                   ", ", ", ");
  // Rows without extensions are dropped first, since they would leave a lone dot in the list.
  const std::string extensions = joined(texts([](const Format_row& r) { return *r.extensions != '\0'; },
                                              [](const Format_row& r) {
                                                std::string e = ".";
                                                // The extensions of a row are one string separated
                                                // by single spaces, and each space becomes " or .":
                                                // a row holding "a b" is listed as ".a or .b".
                                                for (const char* c = r.extensions; *c; ++c)
                                                  e += *c == ' ' ? std::string(" or .") : std::string(1, *c);
                                                return e;
                                              }),
                                        "; ", "; ");
  const std::string own = joined(texts(settled_with_weights, [](const Format_row& r) { return std::string(r.own_weights); }),
                                 ", ", ", ");
  return "Converts a graph to the solver's input format (p edge N M, then N 'v I W' lines,\n"
         "then M 'e U V' lines with U < V, sorted by U then V). Loops and repeated edges are\n"
         "dropped and counted in a comment line. INPUT or OUTPUT '-' is standard input or\n"
         "output; OUTPUT defaults to standard output.\n"
         "\n" +
         wrapped("  --format F     ", names + "; and solver for a binary output (told by the first lines otherwise).",
                 17, 80) +
         wrapped("                 ",
                 "Default from the extension: " + extensions + "; anything else is " +
                     format_row(format_of_extension(""))->title + ".",
                 17, 80) +
         "  --weights W    Vertex weights. Without this option: the file's own weights if\n"
         "                 it has them (" + own + "), else mod200.\n"
         "                   own       the file's own weights (an error if it has none)\n"
         "                   mod200    (i mod 200) + 1 on the output number i\n"
         "                   unit      all 1\n"
         "                   file:PATH 'id weight' lines, ids as in INPUT\n"
         "  --renumber     number vertices 1..n in order of first appearance and write\n"
         "                 'c v NEW INPUT' for each before the problem line.\n"
         "                 Without it ids are kept; an edge list using id 0 is shifted by one.\n"
         "  --to T         text (the solver's format) or binary (the binary graph file of\n"
         "                 docs/binary-format.md, which every program reads as it reads\n"
         "                 the text it came from, and maps instead of parsing). Default:\n"
         "                 binary for an OUTPUT named *.mwcb, else text. A file in the\n"
         "                 solver's format goes to the binary file as mwc loads it (its\n"
         "                 repeated edges, its order); a binary INPUT (told by its first\n"
         "                 bytes) converts back to text that loads to the same graph.\n"
         "  -h, --help     this text.\n";
}

// Thrown by parse_args for a bad command line and caught in main, which prints the usage and exits
// with 2. Faults of the conversion itself take another path and exit with 1.
struct Usage_error {
  std::string message;
};

// The formats mwc-convert reads: the settled rows; and the solver's own
// for a binary output (for a text output it is read as DIMACS, which
// normalises it).
bool parse_format(const std::string& s, Format& f) {
  // The row is looked up only for a known name, and may still be null. On false, f may already
  // have been overwritten, so the caller must not go on with it. Whether solver suits the output
  // can't be decided here, because --to or OUTPUT may come later on the command line.
  const Format_row* row = format_from_name(s, f) ? format_row(f) : nullptr;
  return row && (is_settled(*row) || f == Format::solver);
}

// Works in two stages: the loop takes options and positionals in any order, a repeated option
// replacing the earlier value, and the checks that compare options with each other follow once
// everything is known. Throws Usage_error at the first fault.
mwc_convert::Options parse_args(int argc, char** argv) {
  mwc_convert::Options opt;
  bool format_given = false;
  std::string positional[2];
  int positionals = 0;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool takes_value = false;
    std::string name = a;
    // This prefix test only picks candidates. Something like "--tool" passes it, fails the exact
    // comparison below, and ends up as an unknown option.
    if (!options_done && (a.rfind("--format", 0) == 0 || a.rfind("--weights", 0) == 0 || a.rfind("--to", 0) == 0)) {
      size_t eq = a.find('=');
      // Only the first '=' splits, so "--weights=file:a=b" gives the name "--weights" and the
      // value "file:a=b". Without '=' the name is the whole argument.
      name = a.substr(0, eq);
      if (name == "--format" || name == "--weights" || name == "--to") {
        takes_value = true;
        if (eq != std::string::npos) {
          value = a.substr(eq + 1);
        } else {
          if (i + 1 >= argc) throw Usage_error{name + " needs a value"};
          // The next argument is consumed whatever it looks like, even if it starts with '-', and
          // the loop won't see it again.
          value = argv[++i];
        }
      }
    }
    if (takes_value && name == "--format") {
      if (!parse_format(value, opt.format)) throw Usage_error{"unknown format " + quote(value)};
      format_given = true;
    } else if (takes_value && name == "--to") {
      if (value == "text") opt.to = mwc_convert::Output_format::text;
      else if (value == "binary") opt.to = mwc_convert::Output_format::binary;
      else throw Usage_error{"unknown output format " + quote(value) + " (text or binary)"};
    } else if (takes_value && name == "--weights") {
      if (value == "own") opt.weights.source = Weight_source::own;
      else if (value == "mod200") opt.weights.source = Weight_source::mod200;
      else if (value == "unit") opt.weights.source = Weight_source::unit;
      else if (value.rfind("file:", 0) == 0 && value.size() > 5) {
        // The size test above refuses a bare "file:". For "file:w.txt" the five characters of the
        // prefix are cut and the path is "w.txt".
        opt.weights.source = Weight_source::file;
        opt.weights.path = value.substr(5);
      } else {
        throw Usage_error{"unknown weights " + quote(value)};
      }
    } else if (!options_done && a == "--renumber") {
      opt.renumber = true;
    } else if (!options_done && a == "--") {
      // From here on every argument is positional, which lets a file name start with '-'.
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      // The length test keeps a lone "-" out of this branch, since it stands for standard input or
      // output and must be taken as a positional.
      throw Usage_error{"unknown option " + quote(a)};
    } else {
      // Checked before the store, so the index never passes the end of the two-element array.
      if (positionals == 2) throw Usage_error{"too many arguments"};
      positional[positionals++] = a;
    }
  }
  if (positionals == 0) throw Usage_error{"no INPUT given"};
  opt.input = positional[0];
  // Still an empty string when only INPUT was given.
  opt.output = positional[1];
  opt.format_given = format_given;
  // Guessing needs INPUT, which may come after the options, so it waits until the loop is over. A
  // given format is never replaced.
  if (!format_given) opt.format = guess_format(opt.input);
  // writes_binary looks at the options as a whole, so it may be asked only after the output name
  // and --to are in place.
  if (opt.format == Format::solver && !mwc_convert::writes_binary(opt))
    throw Usage_error{"--format solver is for a binary output (a text output reads such a file as dimacs)"};
  if (opt.renumber && mwc_convert::writes_binary(opt))
    throw Usage_error{"--renumber writes its map as comment lines of the text format: not with a binary output"};
  // a binary file, or the solver's format read for one, carries weights whatever its name
  const bool store_input = is_binary_graph_file(opt.input) ||
                           (mwc_convert::writes_binary(opt) && !format_given &&
                            guess_file_format(opt.input) == Format::solver);
  // Refused only when neither the format nor the input file itself can supply weights. The message
  // lists the formats without weights from the table.
  if (opt.weights.source == Weight_source::own && !can_carry_weights(opt.format) && !store_input)
    throw Usage_error{"--weights own: " +
                      joined(texts(settled_without_weights, [](const Format_row& r) { return std::string(r.plural); }),
                             ", ", " and ") +
                      " carry no vertex weights"};
  return opt;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything opens an output, so an interrupted run is covered from the start.
  install_cleanup_signals();
  // Help is looked for before parsing, so it is printed even if the rest of the command line is
  // wrong. The scan stops at "--", after which "-h" is a file name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Output_file out;
      std::string error;
      bool ok = out.open("-", {}, error);
      if (ok) {
        const std::string text = usage() + help();
        ok = out.write(text.data(), text.size());
        // The commit runs even after a failed write, because it is the call that fills in the
        // error text; "&& ok" then keeps the earlier failure in the result.
        ok = out.commit(error) && ok;
      }
      if (!ok) std::fprintf(stderr, "mwc-convert: %s\n", error.c_str());
      return ok ? 0 : 1;
    }
  }
  mwc_convert::Options opt;
  try {
    opt = parse_args(argc, argv);
  } catch (const Usage_error& e) {
    std::fprintf(stderr, "mwc-convert: %s\n%s", e.message.c_str(), usage().c_str());
    return 2;
  }
  // Has to follow parse_args, whose returned Options replaces the whole object and would wipe a
  // pointer set earlier.
  opt.temp_files = &program_files();
  std::string error;
  try {
    std::string note;
    if (mwc_convert::convert(opt, error, &note)) {
      // Notes go to standard error because standard output may be carrying the converted graph.
      if (!note.empty()) std::fprintf(stderr, "mwc-convert: note: %s\n", note.c_str());
      return 0;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory joins the path of a conversion that returned false: one message and
    // exit status 1.
    error = "out of memory";
  }
  std::fprintf(stderr, "mwc-convert: %s\n", error.c_str());
  return 1;
}
