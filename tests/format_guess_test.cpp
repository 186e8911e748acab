// read_graph() with the format left to it: the name decides when it has a
// known extension; any other name, the first lines (a problem line, then
// "v" lines: the solver's format; then "e" or "n" lines: DIMACS; numbers
// first: an edge list).
#include <gtest/gtest.h>

#include <string>

#include "formats/formats.h"
#include "tests/test_util.h"

namespace {

struct Guess_case {
  const char* name;
  const char* text;
  bool ok;
  Vertex n;
  Weight weight_of_1;  // the weight vertex 1 gets, which tells the reader (n >= 1)
};

void PrintTo(const Guess_case& c, std::ostream* os) { *os << c.name << ": " << c.text; }

class Guess : public ::testing::TestWithParam<Guess_case> {};

TEST_P(Guess, ReadsTheFileAsItsNameOrItsFirstLinesSay) {
  const Guess_case& c = GetParam();
  const std::string dir = temp_dir();
  const std::string path = dir + "/" + c.name;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(c.text, f);
  std::fclose(f);
  Graph g;
  std::string error;
  const bool ok = read_graph(path, Format::guess, Weight_option(), g, error);
  EXPECT_EQ(ok, c.ok) << error;
  if (ok && c.ok) {
    EXPECT_EQ(g.n, c.n);
    if (g.n >= 1) {
      EXPECT_EQ(g.vertex_weight[1], c.weight_of_1);
    }
  }
  remove_tree(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Guess,
    ::testing::Values(
        // the solver's format, its weights: vertex 1 weighs 40
        Guess_case{"g.mwc", "p edge 2 1\nv 1 40\nv 2 7\ne 1 2\n", true, 2, 40},
        Guess_case{"g", "c a comment\n\n  p edge 2 1\r\nv 2 7\r\nv 1 40\r\ne 1 2\r\n", true, 2, 40},
        Guess_case{"g.txt", "p edge 0 0\n", true, 0, 0},
        // DIMACS: weights from its n lines, or mod200 (vertex 1: 2) without
        Guess_case{"d.txt", "p edge 2 1\nn 1 40\nn 2 7\ne 1 2\n", true, 2, 40},
        Guess_case{"d.txt", "p edge 2 1\ne 1 2\n", true, 2, 2},
        // an edge list, 0-based: vertex 1 is id 0, mod200 weight 2
        Guess_case{"e.txt", "# p is not first here\n0 1\n", true, 2, 2},
        Guess_case{"e.txt", "0 1\np edge 2 1\nv 1 40\n", false, 0, 0},
        // the name wins: a .mtx file is Matrix Market, whatever it holds
        Guess_case{"s.mtx", "p edge 2 1\nv 1 40\nv 2 7\ne 1 2\n", false, 0, 0}),
    [](const ::testing::TestParamInfo<Guess_case>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
