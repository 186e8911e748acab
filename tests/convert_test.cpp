// End-to-end tests of mwc-convert: each test runs the built program on a
// fixture or on a file it writes, and checks output, messages and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_util.h"

namespace {

const std::string kConvert = MWC_CONVERT_BINARY;

// Files the tests made, removed when the test program ends.
std::vector<std::string>& temp_files() {
  static std::vector<std::string> files;
  return files;
}

class Remove_temp_files : public testing::Environment {
 public:
  void TearDown() override {
    for (const std::string& f : temp_files()) std::remove(f.c_str());
  }
};

const testing::Environment* const remove_temp_files =
    testing::AddGlobalTestEnvironment(new Remove_temp_files);

// A path in the test's temporary folder, unique to the running test; the
// name's extension is what picks the format.
std::string temp_path(const std::string& name) {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = std::string(t->test_suite_name()) + "." + t->name();
  for (char& c : tag)
    if (c == '/') c = '_';
  // the process id too: two test runs (two checkouts) may share the folder
  std::string path = testing::TempDir() + "mwc_convert." + std::to_string(getpid()) + "." + tag + "." + name;
  temp_files().push_back(path);
  return path;
}

std::string write_temp(const std::string& name, const std::string& content) {
  std::string path = temp_path(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string fixture(const std::string& name) { return data_path("convert/" + name); }

// Runs mwc-convert with the given arguments, standard input from
// `stdin_path` when one is given. Files it writes are capped at 256 MiB, so
// a fault that writes a huge graph fails fast.
Run_output run(const std::vector<std::string>& args, const std::string& stdin_path = "") {
  Run_options o;
  o.stdin_path = stdin_path;
  o.file_size_limit = long(256) << 20;
  return run_program(kConvert, args, o);
}

// "v i w" lines for vertices first..last under (i mod 200) + 1.
std::string mod200_lines(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "v " + std::to_string(i) + " " + std::to_string(i % 200 + 1) + "\n";
  return s;
}

TEST(ConvertEdgeList, KeepsIdsAndDropsNoise) {
  // CRLF and LF lines, tabs, comments of both kinds, blank lines, extra
  // columns, loops, repeats in both orientations, no final newline.
  Run_output r = run({fixture("messy.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "c dropped 2 loops and 3 repeated edges\np edge 40 4\n" + mod200_lines(1, 40) +
                       "e 7 20\ne 7 30\ne 10 20\ne 10 30\n");
  // ids 1..40 kept, four of them named by an edge
  EXPECT_EQ(r.err,
            "mwc-convert: note: 36 of the 40 vertices are isolated: ids that no edge names, since an edge list's "
            "ids are kept as they stand; --renumber numbers the ids densely and writes the map as \"c v NEW INPUT\" "
            "lines (mwc-check --kernel reads them)\n");
}

// The note on sparse ids comes for edge lists with ids kept, and only when
// a tenth of the vertices or more are ids that no edge names.
TEST(ConvertEdgeList, NoteOnSparseIds) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string text;
    bool note;
  } cases[] = {
      {"dense ids", {}, "1 2\n2 3\n3 4\n4 5\n5 6\n6 7\n7 8\n8 9\n9 10\n", false},
      {"one id in ten missing", {}, "1 2\n2 3\n3 4\n4 5\n5 6\n6 7\n7 8\n8 10\n", true},
      {"less than one in ten", {}, "1 2\n2 3\n3 4\n4 5\n5 6\n6 7\n7 8\n8 9\n9 10\n10 12\n", false},
      {"sparse ids renumbered", {"--renumber"}, "1 100\n100 1000\n", false},
      {"a declared vertex count is no id gap", {"--format", "dimacs"}, "p edge 9 1\ne 1 2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = write_temp("note.txt", c.text);
    std::vector<std::string> args = c.args;
    args.push_back(in);
    const Run_output r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("mwc-convert: note: ") == 0, c.note) << r.err;
  }
}

TEST(ConvertEdgeList, IdZeroAnywhereShiftsEveryId) {
  Run_output r = run({fixture("zero_late.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "p edge 4 3\n" + mod200_lines(1, 4) + "e 1 2\ne 2 4\ne 3 4\n");
}

TEST(ConvertRealGraphs, FacebookMatchesReferenceByteForByte) {
  Run_output r = run({fixture("facebook_combined.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == read_file(data_path("facebook.txt")));
}

TEST(ConvertRealGraphs, CaGrQcKeepsNonContiguousIds) {
  Run_output r = run({fixture("ca-GrQc.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "c dropped 12 loops and 14484 repeated edges");
  std::getline(in, line);
  EXPECT_EQ(line, "p edge 26196 14484");
  long vertices = 0, edges = 0;
  std::pair<long, long> last{0, 0};
  bool ordered = true;
  while (std::getline(in, line)) {
    char kind;
    long a, b;
    std::istringstream(line) >> kind >> a >> b;
    if (kind == 'v') {
      ++vertices;
      ordered = ordered && a == vertices && b == a % 200 + 1;
    } else {
      ++edges;
      ordered = ordered && a < b && std::make_pair(a, b) > last;
      last = {a, b};
    }
  }
  EXPECT_EQ(vertices, 26196);
  EXPECT_EQ(edges, 14484);
  EXPECT_TRUE(ordered);
}

TEST(ConvertRealGraphs, WeightedDimacsKeepsItsWeights) {
  // The file's weights are the benchmark weights, so both runs agree.
  Run_output own = run({fixture("C125.9.clq")});
  Run_output mod = run({"--weights", "mod200", fixture("C125.9.clq")});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.out.substr(0, 26), "p edge 125 6963\nv 1 2\nv 2 ");
  EXPECT_TRUE(own.out == mod.out);
}

TEST(ConvertRenumber, DenseInOrderOfFirstAppearance) {
  struct Case {
    const char* file;
    std::string expected;
  } cases[] = {
      {"messy.txt",
       "c dropped 2 loops and 3 repeated edges\n"
       "c v 1 10\nc v 2 20\nc v 3 30\nc v 4 7\nc v 5 40\np edge 5 4\n" +
           mod200_lines(1, 5) + "e 1 2\ne 1 3\ne 2 4\ne 3 4\n"},
      // 0-based input: the comments give the ids as written.
      {"zero_late.txt",
       "c v 1 3\nc v 2 1\nc v 3 2\nc v 4 0\np edge 4 3\n" + mod200_lines(1, 4) + "e 1 2\ne 1 3\ne 2 4\n"},
      // Declared vertices that no line names come last, and stay.
      {"plain.clq",
       "c v 1 1\nc v 2 2\nc v 3 3\nc v 4 5\nc v 5 4\np edge 5 3\n" + mod200_lines(1, 5) +
           "e 1 2\ne 1 4\ne 2 3\n"},
      // A vertex comes before its neighbors; own weights follow the vertices.
      {"weighted.graph", "c v 1 1\nc v 2 3\nc v 3 2\np edge 3 2\nv 1 5\nv 2 4\nv 3 7\ne 1 2\ne 2 3\n"},
  };
  for (const Case& c : cases) {
    Run_output r = run({"--renumber", fixture(c.file)});
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.file;
  }
}

TEST(ConvertRenumber, IdsBeyond32Bits) {
  std::string in = write_temp("big.txt", "18446744073709551615 5000000000\n5000000000 7\n");
  Run_output r = run({"--renumber", in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "c v 1 18446744073709551615\nc v 2 5000000000\nc v 3 7\np edge 3 2\n" +
                       mod200_lines(1, 3) + "e 1 2\ne 2 3\n");
}

TEST(ConvertWeights, Mod200WrapsAndUnit) {
  std::string in = write_temp("wrap.txt", "199 201\n");
  Run_output r = run({in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nv 199 200\nv 200 1\nv 201 2\ne 199 201\n"), std::string::npos);
  Run_output u = run({"--weights=unit", in});
  ASSERT_EQ(u.status, 0) << u.err;
  EXPECT_NE(u.out.find("\nv 1 1\n"), std::string::npos);
  EXPECT_NE(u.out.find("\nv 200 1\nv 201 1\ne"), std::string::npos);
}

TEST(ConvertWeights, OwnWeightsByDefaultAndOnRequest) {
  const std::string dimacs_edges = "e 1 2\ne 1 5\ne 2 3\ne 4 5\n";
  const std::string dropped = "c dropped 1 loops and 1 repeated edges\np edge 5 4\n";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{fixture("weighted.dimacs")},
       dropped + "v 1 10\nv 2 20\nv 3 30\nv 4 40\nv 5 50\n" + dimacs_edges},
      {{"--weights", "own", fixture("weighted.dimacs")},
       dropped + "v 1 10\nv 2 20\nv 3 30\nv 4 40\nv 5 50\n" + dimacs_edges},
      {{"--weights", "mod200", fixture("weighted.dimacs")}, dropped + mod200_lines(1, 5) + dimacs_edges},
      {{fixture("weighted.graph")}, "p edge 3 2\nv 1 5\nv 2 7\nv 3 4\ne 1 3\ne 2 3\n"},
      // Weight lines from the top of a count down: the ids beyond the
      // weights read so far are held apart from the others.
      {{write_temp("down.dimacs", [] {
          std::string t = "p edge 6000 1\ne 1 6000\n";
          for (int v = 6000; v >= 1; --v) t += "n " + std::to_string(v) + " " + std::to_string(v + 1) + "\n";
          return t;
        }())},
       [] {
         std::string t = "p edge 6000 1\n";
         for (int v = 1; v <= 6000; ++v) t += "v " + std::to_string(v) + " " + std::to_string(v + 1) + "\n";
         return t + "e 1 6000\n";
       }()},
      // Files without weights of their own fall back to mod200.
      {{fixture("plain.graph")}, "p edge 4 3\n" + mod200_lines(1, 4) + "e 1 2\ne 1 4\ne 2 4\n"},
  };
  for (const Case& c : cases) {
    Run_output r = run(c.args);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.args[0];
  }
}

TEST(ConvertWeights, WeightsFileInInputNumbering) {
  // 0-based ids 0, 2, 5 with gaps 1, 3, 4: the weights file uses the ids as
  // written; a listed gap takes its weight, unlisted gaps get 1.
  std::string in = write_temp("graph.txt", "0 2\n2 5\n");
  std::string weights = write_temp("w.txt", "# id weight\n0 10\n\n2\t20\n5 50\r\n3 7\n");
  Run_output r = run({"--weights", "file:" + weights, in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "p edge 6 2\nv 1 10\nv 2 1\nv 3 20\nv 4 7\nv 5 1\nv 6 50\ne 1 3\ne 3 6\n");

  std::string renumbered = write_temp("w2.txt", "5 50\n0 10\n2 20\n");
  r = run({"--renumber", "--weights", "file:" + renumbered, in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "c v 1 0\nc v 2 2\nc v 3 5\np edge 3 2\nv 1 10\nv 2 20\nv 3 50\ne 1 2\ne 2 3\n");

  // Renumbered with declared vertices no line names: they are numbered
  // last, and the weights file names them by their ids too.
  std::string declared = write_temp("w3.txt", "4 40\n5 50\n1 10\n2 20\n3 30\n");
  r = run({"--renumber", "--weights", "file:" + declared, fixture("plain.clq")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("p edge")),
            "p edge 5 3\nv 1 10\nv 2 20\nv 3 30\nv 4 50\nv 5 40\ne 1 2\ne 1 4\ne 2 3\n");

  // Ids far apart (gaps far wider than the weights file), and a loop whose
  // vertex occurs only in it: the ids that occur need their weights.
  std::string far = write_temp("far.txt", "3 9000\n7 7\n");
  std::string sparse = write_temp("w4.txt", "9000 90\n3 30\n7 70\n5 50\n");
  r = run({"--weights", "file:" + sparse, far});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "c dropped 1 loops and 0 repeated edges\np edge 9000 1\n";
  for (int v = 1; v <= 9000; ++v) {
    const int w = v == 3 ? 30 : v == 5 ? 50 : v == 7 ? 70 : v == 9000 ? 90 : 1;
    expected += "v " + std::to_string(v) + " " + std::to_string(w) + "\n";
  }
  EXPECT_TRUE(r.out == expected + "e 3 9000\n");
  r = run({"--weights", "file:" + write_temp("w5.txt", "9000 90\n3 30\n"), far});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("w5.txt: no weight for vertex 7"), std::string::npos) << r.err;
}

TEST(ConvertMatrixMarket, SymmetricAndGeneral) {
  Run_output lower = run({fixture("lower.mtx")});
  ASSERT_EQ(lower.status, 0) << lower.err;
  EXPECT_EQ(lower.out, "c dropped 1 loops and 0 repeated edges\np edge 4 4\n" + mod200_lines(1, 4) +
                           "e 1 2\ne 1 3\ne 2 4\ne 3 4\n");
  // general: the two directions of an edge are one edge, a repeated entry
  // is a repeat, an entry without its mirror still gives an edge.
  Run_output general = run({fixture("general.mtx")});
  ASSERT_EQ(general.status, 0) << general.err;
  EXPECT_EQ(general.out,
            "c dropped 0 loops and 1 repeated edges\nc 1 edges were listed at one end only\n"
            "p edge 3 3\n" +
                mod200_lines(1, 3) + "e 1 2\ne 1 3\ne 2 3\n");
  // Declared vertices without entries stay; value columns are ignored.
  std::string in = write_temp("int.mtx",
                              "%%MatrixMarket matrix coordinate integer symmetric\n5 5 1\n\n3 1 42\n");
  Run_output r = run({in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "p edge 5 1\n" + mod200_lines(1, 5) + "e 1 3\n");
}

TEST(ConvertMetis, LayoutsOfTheVertexLines) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected_head;  // output up to the vertex lines
    std::string expected_edges;
  } cases[] = {
      {"plain", "", "p edge 4 3\n", "e 1 2\ne 1 4\ne 2 4\n"},  // fixture plain.graph
      // Empty line 3 is vertex 3; trailing blank lines after the last vertex are fine.
      {"isolated", "3 1\n2\n1\n\n\n  \n", "p edge 3 1\n", "e 1 2\n"},
      // The empty line of an isolated last vertex may be missing.
      {"last-line-lost", "3 1\n2\n1", "p edge 3 1\n", "e 1 2\n"},
      {"repeat", "3 2\n2 2 3\n1\n1\n", "c dropped 0 loops and 1 repeated edges\np edge 3 2\n",
       "e 1 2\ne 1 3\n"},
      {"one-sided", "3 1\n2\n1 3\n\n", "c 1 edges were listed at one end only\np edge 3 2\n",
       "e 1 2\ne 2 3\n"},
      {"loop", "2 1\n1 2\n1\n", "c dropped 1 loops and 0 repeated edges\np edge 2 1\n", "e 1 2\n"},
      {"edge-weights", "2 1 001\n2 8\n1 8\n", "p edge 2 1\n", "e 1 2\n"},
      {"sizes", "2 1 100\n9 2\n9 1\n", "p edge 2 1\n", "e 1 2\n"},
      // Several weights per vertex: none of them is taken.
      {"ncon2", "2 1 10 2\n1 2 2\n3 4 1\n", "p edge 2 1\n", "e 1 2\n"},
  };
  for (const Case& c : cases) {
    std::string in = c.content.empty() ? fixture("plain.graph") : write_temp(std::string(c.name) + ".graph", c.content);
    Run_output r = run({in});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    size_t pline = r.out.find("p edge ");
    int n = std::atoi(r.out.c_str() + pline + 7);
    EXPECT_EQ(r.out, c.expected_head + mod200_lines(1, n) + c.expected_edges) << c.name;
  }
}

TEST(ConvertDimacs, UnweightedAndSolverFormatInput) {
  Run_output r = run({fixture("plain.clq")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "p edge 5 3\n" + mod200_lines(1, 5) + "e 1 2\ne 1 5\ne 2 3\n");
  // The solver's own format reads as DIMACS with 'v' weight lines.
  std::string solver = "c a comment\np edge 3 2\nv 1 7\nv 2 8\nv 3 9\ne 3 1\ne 2 3\n";
  r = run({"--format", "dimacs", write_temp("solver.txt", solver)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "p edge 3 2\nv 1 7\nv 2 8\nv 3 9\ne 1 3\ne 2 3\n");
}

// Random edge lists big enough to cross the reader's buffer and to take the
// radix-sort path, checked against a set-based model.
TEST(ConvertDedup, RandomEdgeListsMatchModel) {
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<long> id(0, 99999);
  std::string text = "# random\n";
  std::vector<std::pair<long, long>> lines;
  for (int i = 0; i < 500000; ++i) {
    long a = id(rng), b = i % 97 == 0 ? a : id(rng);
    if (i % 5 == 0 && !lines.empty()) {  // repeat an earlier edge, maybe reversed
      auto p = lines[size_t(rng() % lines.size())];
      a = i % 2 ? p.first : p.second;
      b = i % 2 ? p.second : p.first;
    }
    lines.push_back({a, b});
    text += std::to_string(a) + (i % 3 ? " " : "\t") + std::to_string(b) + (i % 7 ? "\n" : " 1.0\r\n");
  }
  std::string in = write_temp("random.txt", text);
  ASSERT_GT(text.size(), size_t(5) << 20);  // beyond the 4 MiB read buffer

  for (bool renumber : {false, true}) {
    std::map<long, long> number;  // input id -> output number
    long shift = 0, maxid = 0;
    for (auto& p : lines) {
      for (long v : {p.first, p.second}) {
        if (renumber && !number.count(v)) number.emplace(v, long(number.size()) + 1);
        if (v == 0) shift = 1;
        maxid = std::max(maxid, v);
      }
    }
    std::set<std::pair<long, long>> edges;
    long loops = 0;
    for (auto& p : lines) {
      long a = renumber ? number[p.first] : p.first + shift;
      long b = renumber ? number[p.second] : p.second + shift;
      if (a == b) {
        ++loops;
        continue;
      }
      edges.insert({std::min(a, b), std::max(a, b)});
    }
    long n = renumber ? long(number.size()) : maxid + shift;
    std::string expected = "c dropped " + std::to_string(loops) + " loops and " +
                           std::to_string(long(lines.size()) - loops - long(edges.size())) +
                           " repeated edges\n";
    if (renumber) {
      std::vector<long> by_number(size_t(n) + 1);
      for (auto& kv : number) by_number[size_t(kv.second)] = kv.first;
      for (long v = 1; v <= n; ++v) expected += "c v " + std::to_string(v) + " " + std::to_string(by_number[size_t(v)]) + "\n";
    }
    expected += "p edge " + std::to_string(n) + " " + std::to_string(edges.size()) + "\n";
    expected += mod200_lines(1, int(n));
    for (auto& e : edges) expected += "e " + std::to_string(e.first) + " " + std::to_string(e.second) + "\n";

    Run_output r = run(renumber ? std::vector<std::string>{"--renumber", in} : std::vector<std::string>{in});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected) << "renumber=" << renumber;
  }
}

// A METIS line far longer than the read buffer, and a general matrix large
// enough for the radix path when folding both directions.
TEST(ConvertDedup, LongLinesAndLargeArcSets) {
  const int leaves = 700000;
  std::string metis = std::to_string(leaves + 1) + " " + std::to_string(leaves) + "\n";
  for (int v = 2; v <= leaves + 1; ++v) metis += std::to_string(v) + (v <= leaves ? " " : "\n");
  for (int v = 2; v <= leaves + 1; ++v) metis += "1\n";
  Run_output r = run({write_temp("star.graph", metis)});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string head = "p edge " + std::to_string(leaves + 1) + " " + std::to_string(leaves) + "\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  std::string tail = "e 1 " + std::to_string(leaves) + "\ne 1 " + std::to_string(leaves + 1) + "\n";
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);

  // Every edge of a 3000-vertex cycle-with-chords in both directions, plus
  // a few given one way only.
  const int n = 3000;
  std::set<std::pair<int, int>> model;
  std::string mtx = "%%MatrixMarket matrix coordinate pattern general\n";
  std::string body;
  long entries = 0, one_way = 0;
  for (int v = 1; v <= n; ++v) {
    for (int step : {1, 7, 100}) {
      int u = (v - 1 + step) % n + 1;
      model.insert({std::min(u, v), std::max(u, v)});
      body += std::to_string(v) + " " + std::to_string(u) + "\n";
      ++entries;
      if (v % 50 != 0 || step != 100) {
        body += std::to_string(u) + " " + std::to_string(v) + "\n";
        ++entries;
      } else {
        ++one_way;
      }
    }
  }
  mtx += std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(entries) + "\n" + body;
  std::string expected = "c " + std::to_string(one_way) + " edges were listed at one end only\n" +
                         "p edge " + std::to_string(n) + " " + std::to_string(model.size()) + "\n" +
                         mod200_lines(1, n);
  for (auto& e : model) expected += "e " + std::to_string(e.first) + " " + std::to_string(e.second) + "\n";
  r = run({write_temp("cycle.mtx", mtx)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected);
}

struct Fault {
  const char* file;  // name of the input; its extension picks the format
  std::string content;
  int line;          // 0: the message names the file only
  const char* message;
};

TEST(ConvertErrors, MalformedInputNamesFileAndLine) {
  const std::string mm = "%%MatrixMarket matrix coordinate pattern general\n";
  const Fault faults[] = {
      {"one.txt", "1 2\n3\n", 2, "expected two vertex ids"},
      {"word.txt", "1 2\r\n3 x\r\n", 2, "expected a vertex id, found \"x\""},
      {"neg.txt", "1 -2\n", 1, "negative vertex id \"-2\""},
      {"frac.txt", "1 2.5\n", 1, "expected a vertex id, found \"2.5\""},
      {"control.txt", "1 2\n3 x\x01\n", 2, "expected a vertex id, found \"x\\x01\""},
      {"huge.txt", "1 99999999999999999999\n", 1, "does not fit in 64 bits"},
      {"wide.txt", "1 2\n1 2147483647\n", 2, "is larger than 2147483646 (--renumber"},
      {"shift.txt", "0 2147483646\n", 0, "more than 2147483646 vertices"},
      {"empty.mtx", "", 0, "empty file"},
      {"banner.mtx", "% no banner\n1 1 0\n", 1, "expected '%%MatrixMarket matrix coordinate"},
      {"array.mtx", "%%MatrixMarket matrix array real general\n2 2\n", 1, "only coordinate matrices"},
      {"complex.mtx", "%%MatrixMarket matrix coordinate complex general\n", 1, "unsupported field"},
      {"herm.mtx", "%%MatrixMarket matrix coordinate pattern hermitian\n", 1, "unsupported symmetry"},
      {"rect.mtx", mm + "3 4 1\n", 2, "matrix is not square (3 x 4)"},
      {"nosize.mtx", mm + "% comments only\n", 2, "no size line"},
      {"badsize.mtx", mm + "3 3\n", 2, "expected the size line"},
      {"range.mtx", mm + "3 3 1\n1 4\n", 3, "vertex id 4 is outside 1..3"},
      {"zero.mtx", mm + "3 3 1\n0 1\n", 3, "vertex id 0 is outside 1..3"},
      {"half.mtx", mm + "3 3 1\n2\n", 3, "expected 'row column [value]'"},
      {"noheader.graph", "% comment only\n", 1, "no header line"},
      {"token.graph", "2 1\n" + std::string(5 << 20, '2') + "\n1\n", 2, "a token of more than 4194304 bytes"},
      {"nul.graph", "2 1\n2\n\n" + std::string(1, '\0'), 4, "NUL byte in the file"},
      {"header.graph", "x 1\n", 1, "expected a vertex count"},
      {"fmt.graph", "2 1 2\n", 1, "format \"2\" is not up to three digits"},
      {"range.graph", "2 1\n3\n", 2, "vertex id 3 is outside 1..2"},
      {"long.graph", "2 1\n2\n1\n1\n", 4, "more than 2 vertex lines"},
      {"short.graph", "3 2\n2 3\n1\n", 3, "only 2 vertex lines, the header says 3"},
      {"ew.graph", "3 2 1\n2\n", 2, "neighbor 2 has no edge weight"},
      {"vw.graph", "2 1 10\n\n3 1\n", 2, "missing vertex weight"},
      {"negw.graph", "2 1 10\n-1 2\n3 1\n", 2, "negative weight \"-1\""},
      {"fracw.graph", "2 1 10\n1.5 2\n3 1\n", 2, "weight \"1.5\" is not a non-negative integer"},
      {"bigw.graph", "2 1 10\n2305843009213693953 2\n0 1\n", 2, "is larger than 2^61"},
      {"sumw.graph", "2 1 10\n2305843009213693952 2\n1 1\n", 3, "add up to more than 2^61"},
      {"early.clq", "c\ne 1 2\n", 2, "'e' line before the problem line"},
      {"none.clq", "c nothing here\n", 1, "no problem line"},
      {"twice.clq", "p edge 3 1\np edge 3 1\n", 2, "second problem line"},
      {"kind.clq", "p graph 3 1\n", 1, "expected the problem line"},
      {"count.clq", "p edge 2147483647 0\n", 1, "vertex count 2147483647 is larger than 2147483646"},
      {"range.clq", "p edge 3 1\ne 1 4\n", 2, "vertex id 4 is outside 1..3"},
      {"type.clq", "p edge 3 1\nx 1 2\n", 2, "unknown line type \"x\""},
      {"extra.clq", "p edge 3 1\ne 1 2 3\n", 2, "expected 'e U V'"},
      {"dupw.clq", "p edge 3 0\nn 1 5\nn 1 6\n", 3, "second weight for vertex 1"},
      {"dupfar.clq", "p edge 90000 0\nn 90000 5\nn 7 5\nn 90000 6\n", 4, "second weight for vertex 90000"},
      {"negw.clq", "p edge 2 0\nn 1 -5\n", 2, "negative weight"},
      {"partw.clq", "p edge 2 0\nn 1 5\n", 0, "vertex 2 has no weight line"},
  };
  for (const Fault& f : faults) {
    std::string in = write_temp(f.file, f.content);
    std::string out = temp_path("never-written");
    std::remove(out.c_str());
    Run_output r = run({in, out});
    std::string where = f.line ? in + ":" + std::to_string(f.line) + ": " : in + ": ";
    EXPECT_EQ(r.status, 1) << f.file;
    EXPECT_EQ(r.err.find("mwc-convert: " + where), size_t(0)) << f.file << ": " << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.file << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.file << ": " << r.err;
    EXPECT_FALSE(std::ifstream(out).good()) << f.file;
  }
}

TEST(ConvertErrors, BadWeightsFileNamesItsLine) {
  std::string in = write_temp("graph.txt", "0 2\n2 5\n");
  const Fault faults[] = {
      {"missing", "0 1\n2 2\n", 0, "no weight for vertex 5"},
      {"unknown", "0 1\n2 2\n5 3\n6 1\n", 4, "vertex id 6 is not a vertex of"},
      {"twice", "0 1\n0 2\n", 2, "second weight for vertex 0"},
      {"negative", "0 1\n2 -2\n", 2, "negative weight"},
      {"fraction", "0 1.5\n", 1, "weight \"1.5\" is not a non-negative integer"},
      {"short", "0\n", 1, "expected 'id weight'"},
      {"long", "0 1 2\n", 1, "expected 'id weight'"},
      {"sum", "0 2305843009213693952\n2 1\n", 2, "add up to more than 2^61"},
  };
  for (const Fault& f : faults) {
    std::string w = write_temp(std::string(f.file) + ".w", f.content);
    Run_output r = run({"--weights", "file:" + w, in});
    std::string where = f.line ? w + ":" + std::to_string(f.line) + ": " : w + ": ";
    EXPECT_EQ(r.status, 1) << f.file;
    EXPECT_EQ(r.err.find("mwc-convert: " + where), size_t(0)) << f.file << ": " << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.file << ": " << r.err;
    EXPECT_EQ(r.out, "") << f.file;
  }
  // Renumbered: ids are still those of the input, and must occur in it.
  std::string w = write_temp("gap.w", "0 1\n2 1\n5 1\n3 1\n");
  Run_output r = run({"--renumber", "--weights", "file:" + w, in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(w + ":4: vertex id 3 does not occur in"), std::string::npos) << r.err;
}

TEST(ConvertErrors, OwnWeightsMissing) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"plain.graph", "declares no vertex weights"},
      {"plain.clq", "has no 'n I W' lines"},
  };
  for (const Case& c : cases) {
    Run_output r = run({"--weights", "own", fixture(c.file)});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
  Run_output r = run({"--weights", "own", write_temp("ncon.graph", "2 1 10 2\n1 2 2\n3 4 1\n")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("several weights per vertex"), std::string::npos) << r.err;
}

TEST(ConvertCommandLine, BadUsageExitsWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--format"},
      {"--format", "csv", "g.txt"},
      {"--weights", "random", "g.txt"},
      {"--weights", "file:", "g.txt"},
      {"--bogus", "g.txt"},
      {"a.txt", "b.txt", "c.txt"},
      {"--weights", "own", "g.txt"},
      {"--weights=own", "g.mtx"},
  };
  for (const auto& args : cases) {
    Run_output r = run(args);
    std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.err.find("\nusage: mwc-convert "), std::string::npos) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST(ConvertCommandLine, HelpExitsWithStatus0) {
  for (const char* flag : {"--help", "-h"}) {
    Run_output r = run({"g.txt", flag});
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.out.find("usage: mwc-convert "), size_t(0)) << flag;
    EXPECT_NE(r.out.find("--weights"), std::string::npos) << flag;
    EXPECT_EQ(r.err, "") << flag;
  }
}

TEST(ConvertCommandLine, InputsOutputsAndFormatChoice) {
  // Unreadable input.
  Run_output r = run({temp_path("absent.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absent.txt: cannot open"), std::string::npos) << r.err;

  // OUTPUT file gets what standard output would; a later failed run leaves it.
  std::string out = temp_path("out.txt");
  r = run({fixture("plain.clq"), out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string written = read_file(out);
  EXPECT_EQ(written, run({fixture("plain.clq")}).out);
  r = run({write_temp("bad.clq", "e 1 2\n"), out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(out), written);

  r = run({fixture("plain.clq"), temp_path("no-such-dir") + "/out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;

  // --format beats the extension; '-' reads standard input.
  std::string dimacs_as_txt = write_temp("dimacs.txt", read_file(fixture("plain.clq")));
  r = run({dimacs_as_txt});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(":1: expected a vertex id, found \"c\""), std::string::npos) << r.err;
  r = run({"--format", "dimacs", dimacs_as_txt});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, written);
  r = run({"--format=dimacs", "-"}, fixture("plain.clq"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, written);

  // Extensions are matched in any case.
  r = run({write_temp("upper.MTX", read_file(fixture("lower.mtx")))});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, run({fixture("lower.mtx")}).out);
}

}  // namespace
