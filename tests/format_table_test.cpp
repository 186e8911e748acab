// The table of formats: names and extensions that lead to one row each,
// guesses by name and by magic bytes, the formats the load-failure hint of
// the graph layer suggests, and the layout of the lists the help texts
// make from the rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "formats/format_table.h"
#include "formats/formats.h"
#include "graph/foreign_format.h"
#include "tests/test_util.h"

namespace {

TEST(FormatTable, EachNameAndExtensionLeadsToOneRow) {
  std::set<std::string> names, extensions;
  for (const Format_row& row : format_rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "a second row of that name";
    const Format f = format_of(row);
    EXPECT_EQ(format_row(f), &row);
    Format named = Format::guess;
    ASSERT_TRUE(format_from_name(row.name, named));
    EXPECT_EQ(named, f);
    EXPECT_STREQ(format_name(f), row.name);
    EXPECT_EQ(can_carry_weights(f), row.carries_weights);
    EXPECT_EQ(row.settle == nullptr, row.load != nullptr) << "a row has exactly one reader";
    if (row.settle && row.carries_weights) {
      EXPECT_STRNE(row.own_weights, "") << "help texts say where they are";
    }
    const std::string list = row.extensions;
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(' ', at);
      if (end == std::string::npos) end = list.size();
      const std::string extension = list.substr(at, end - at);
      EXPECT_TRUE(extensions.insert(extension).second) << "." << extension << " guesses two formats";
      EXPECT_EQ(format_of_extension(extension), f);
      EXPECT_EQ(guess_format("dir/graph." + extension), f);
      at = end + 1;
    }
  }
  EXPECT_EQ(format_row(Format::guess), nullptr);
  Format f = Format::edgelist;
  EXPECT_TRUE(format_from_name("guess", f));
  EXPECT_EQ(f, Format::guess);
  EXPECT_FALSE(format_from_name("csv", f));
  EXPECT_FALSE(format_from_name("MTX", f));
  EXPECT_FALSE(format_from_name("", f));
}

TEST(FormatTable, GuessesByNameLookPastGzipAndFolders) {
  const struct {
    const char* path;
    Format format;
  } cases[] = {
      {"a.mtx", Format::mtx},           {"a.MTX.GZ", Format::mtx},      {"a.Graph", Format::metis},
      {"a.metis.gz", Format::metis},    {"a.clq", Format::dimacs},      {"a.dimacs", Format::dimacs},
      {"a.txt", Format::edgelist},      {"a", Format::edgelist},        {"a.gz", Format::edgelist},
      {"x.mtx/a", Format::edgelist},    {"a.mtx.txt", Format::edgelist}, {"a.", Format::edgelist},
      {"a.clq.gz.gz", Format::edgelist},
  };
  for (const auto& c : cases) EXPECT_EQ(guess_format(c.path), c.format) << c.path;
}

// A format with magic bytes is told by them before its name: a file that
// starts with them is read as that format whatever its name says.
TEST(FormatTable, MagicBytesComeBeforeTheName) {
  bool any = false;
  const std::string dir = temp_dir();
  for (const Format_row& row : format_rows()) {
    if (row.magic.empty()) continue;
    any = true;
    SCOPED_TRACE(row.name);
    std::string head(row.magic);
    head += std::string(16, '\0');
    Format f = Format::guess;
    EXPECT_TRUE(format_of_magic(head.data(), head.size(), f));
    EXPECT_EQ(f, format_of(row));
    EXPECT_FALSE(format_of_magic(head.data(), row.magic.size() - 1, f)) << "a cut magic is no magic";
    EXPECT_GE(format_magic_bytes(), row.magic.size());
    // read_graph() guesses it from the bytes: what comes back is that
    // format's own verdict, not a text reader's
    const std::string path = dir + "/looks.mtx";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(head.data(), 1, head.size(), out);
    std::fclose(out);
    Graph by_guess, named;
    std::string guess_error, named_error;
    const bool guessed = read_graph(path, Format::guess, Weight_option(), by_guess, guess_error);
    EXPECT_EQ(guessed, read_graph(path, format_of(row), Weight_option(), named, named_error));
    EXPECT_EQ(guess_error, named_error);
  }
  remove_tree(dir);
  if (!any) GTEST_SKIP() << "no format has magic bytes";
}

// The graph layer names formats in the hint after a failed load ("read it
// with mwc-exact --format metis"): each it can name must be a row that
// --format takes, under the same title.
TEST(FormatTable, TheLoadFailureHintNamesRowsThatTheProgramsRead) {
  for (Foreign_format f : {Foreign_format::edgelist, Foreign_format::mtx, Foreign_format::metis,
                           Foreign_format::dimacs}) {
    const std::string name = foreign_format_option(f);
    SCOPED_TRACE(name);
    Format format = Format::guess;
    ASSERT_TRUE(format_from_name(name, format));
    const Format_row* row = format_row(format);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(is_settled(*row));
    EXPECT_STREQ(foreign_format_title(f), row->title);
  }
}

TEST(FormatTable, ListsAndWrappedLines) {
  EXPECT_EQ(joined({}, ", ", " or "), "");
  EXPECT_EQ(joined({"a"}, ", ", " or "), "a");
  EXPECT_EQ(joined({"a", "b"}, ", ", " or "), "a or b");
  EXPECT_EQ(joined({"a", "b", "c"}, "|", "|"), "a|b|c");
  EXPECT_EQ(joined(format_names(), ", ", ", "), "edgelist, mtx, metis, dimacs, solver, binary");
  EXPECT_EQ(joined(format_names(is_settled), ", ", " or "), "edgelist, mtx, metis or dimacs");

  const struct {
    const char* first;
    const char* text;
    size_t indent, width;
    const char* lines;
  } cases[] = {
      // a line of exactly `width` columns stays one line; one more breaks
      {"ab ", "cd ef", 2, 8, "ab cd ef\n"},
      {"ab ", "cd efg", 2, 8, "ab cd\n  efg\n"},
      // a word wider than a line is not cut, and goes first on its own line
      {"", "abcdefghij k", 2, 5, "abcdefghij\n  k\n"},
      {"> ", "a abcdefghij", 2, 5, "> a\n  abcdefghij\n"},
      // blanks in the text are one blank; an empty text leaves the prefix
      {"x", "  a   b ", 0, 80, "xa b\n"},
      {"--opt ", "", 4, 80, "--opt \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapped(c.first, c.text, c.indent, c.width), c.lines) << c.text;
}

}  // namespace
