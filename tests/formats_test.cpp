// Tests of the formats library: read_graph() gives the graph that loading
// mwc-convert's output of the same file gives, in every format and with
// every weighting, and its faults come back as one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "formats/formats.h"
#include "graph/reader.h"
#include "tests/test_util.h"

namespace {

const std::string kConvert = MWC_CONVERT_BINARY;

// A file with the given name (its extension picks the format) in `dir`.
std::string write_named(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

TEST(ReadGraph, GivesTheGraphOfMwcConvertsOutput) {
  const std::string dir = temp_dir();
  const std::string weights = write_named(dir, "w.txt", "0 10\n2 20\n5 50\n3 7\n");
  struct Case {
    std::string file;
    Format format;
    Weight_option weights;
    std::vector<std::string> convert_args;  // before the file
  } cases[] = {
      {data_path("convert/messy.txt"), Format::guess, {}, {}},
      {data_path("convert/zero_late.txt"), Format::guess, {}, {}},
      {data_path("convert/facebook_combined.txt"), Format::edgelist, {}, {}},
      {data_path("convert/ca-GrQc.txt"), Format::guess, {Weight_source::unit, ""}, {"--weights", "unit"}},
      {data_path("convert/C125.9.clq"), Format::guess, {}, {}},
      {data_path("convert/lower.mtx"), Format::guess, {}, {}},
      {data_path("convert/general.mtx"), Format::mtx, {}, {}},
      {data_path("convert/plain.graph"), Format::guess, {}, {}},
      {data_path("convert/weighted.graph"), Format::guess, {Weight_source::own, ""}, {"--weights", "own"}},
      {data_path("convert/weighted.dimacs"), Format::guess, {}, {}},
      {data_path("convert/weighted.dimacs"), Format::dimacs, {Weight_source::mod200, ""}, {"--weights", "mod200"}},
      {data_path("convert/plain.clq"), Format::guess, {}, {}},
      {data_path("convert/plain.clq.gz"), Format::guess, {}, {}},
      // the solver's format named as DIMACS is normalised: repeats dropped
      {data_path("check/k4.txt"), Format::dimacs, {}, {"--format", "dimacs"}},
      {write_named(dir, "gaps.txt", "0 2\n2 5\n"), Format::guess, {Weight_source::file, weights},
       {"--weights", "file:" + weights}},
      {write_named(dir, "empty.txt", "# nothing\n"), Format::guess, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = c.convert_args;
    args.push_back(c.file);
    const Run_output converted = run_program(kConvert, args, Run_options{});
    ASSERT_EQ(converted.status, 0) << converted.err;
    Graph expected, got;
    load_text(converted.out, expected);
    std::string error;
    ASSERT_TRUE(read_graph(c.file, c.format, c.weights, got, error)) << error;
    expect_same_graph(expected, got);
  }
  remove_tree(dir);
}

TEST(ReadGraph, SolverFormatIsLoadedAsMwcLoadsIt) {
  // repeated edges stay repeated, as the solver reads them
  const std::string path = temp_file("p edge 3 3\nv 1 5\nv 2 6\nv 3 7\ne 1 2\ne 2 1\ne 2 3\n");
  Graph expected, got;
  ASSERT_EQ(load_graph(path, expected).status, Load_status::ok);
  std::string error, warning = "stale";
  ASSERT_TRUE(read_graph(path, Format::solver, Weight_option{}, got, error, &warning)) << error;
  expect_same_graph(expected, got);
  EXPECT_EQ(got.adj_len[1], 2u);
  EXPECT_EQ(warning, "");
  unlink(path.c_str());

  // a file cut inside an edge line, which mwc reads up to there, is an
  // error here: what is read is solved as the whole file
  const std::string cut = temp_file("p edge 3 2\nv 1 5\nv 2 6\nv 3 7\ne 1 2\ne 2");
  EXPECT_FALSE(read_graph(cut, Format::solver, Weight_option{}, got, error, &warning));
  EXPECT_EQ(error, cut + ":6: edge line cut short by the end of the file");
  unlink(cut.c_str());

  // an edge count that differs from the problem line's is still a warning
  const std::string counted = temp_file("p edge 3 5\nv 1 5\nv 2 6\nv 3 7\ne 1 2\n");
  ASSERT_TRUE(read_graph(counted, Format::solver, Weight_option{}, got, error, &warning)) << error;
  EXPECT_EQ(warning, counted + ": the problem line announces 5 edges, but the file has 1 edge lines");
  unlink(counted.c_str());
}

TEST(ReadGraph, FaultsComeBackAsOneLine) {
  const std::string dir = temp_dir();
  const std::string edges = write_named(dir, "g.txt", "1 2\n2 x\n");
  const std::string plain = write_named(dir, "g2.txt", "1 2\n");
  const std::string solver = write_named(dir, "s.txt", "p edge 2 1\nv 1 1\nv 3 1\ne 1 2\n");
  const std::string bad_weights = write_named(dir, "w.txt", "1 5\n2 -1\n");
  struct Case {
    std::string file;
    Format format;
    Weight_option weights;
    std::string error;  // the whole line, or its beginning when it ends in "..."
  } cases[] = {
      {edges, Format::guess, {}, edges + ":2: expected a vertex id, found \"x\""},
      {dir + "/absent.mtx", Format::guess, {}, dir + "/absent.mtx: cannot open: No such file or directory"},
      {dir, Format::edgelist, {}, dir + ": cannot open: Is a directory"},
      {data_path("convert/cut.clq.gz"), Format::guess, {},
       data_path("convert/cut.clq.gz") + ": gzip data cut short (the file ends inside the stream)"},
      {plain, Format::guess, {Weight_source::own, ""},
       plain + ": --weights own: the file has no vertex weights of its own"},
      {plain, Format::guess, {Weight_source::file, bad_weights}, bad_weights + ":2: negative weight \"-1\""},
      {solver, Format::solver, {}, solver + ":3: vertex number 3 outside 1..2"},
      {solver, Format::solver, {Weight_source::unit, ""}, solver + ": a file in the solver's format is read with..."},
      {dir + "/absent.txt", Format::solver, {}, dir + "/absent.txt: cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Graph g;
    std::string error;
    EXPECT_FALSE(read_graph(c.file, c.format, c.weights, g, error));
    if (c.error.size() > 3 && c.error.compare(c.error.size() - 3, 3, "...") == 0)
      EXPECT_EQ(error.rfind(c.error.substr(0, c.error.size() - 3), 0), 0u) << error;
    else
      EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  remove_tree(dir);
}

TEST(ReadGraph, TwoThreadsReadTwoFilesAtOnce) {
  // Calls share nothing: each thread gets the graph it would get alone.
  const std::string a = data_path("convert/facebook_combined.txt"), b = data_path("convert/ca-GrQc.txt");
  Graph alone_a, alone_b, ga, gb;
  std::string error;
  ASSERT_TRUE(read_graph(a, Format::guess, Weight_option{}, alone_a, error)) << error;
  ASSERT_TRUE(read_graph(b, Format::guess, Weight_option{}, alone_b, error)) << error;
  bool ok_a = false, ok_b = false;
  std::string error_a, error_b;
  std::thread ta([&] { ok_a = read_graph(a, Format::guess, Weight_option{}, ga, error_a); });
  std::thread tb([&] { ok_b = read_graph(b, Format::guess, Weight_option{}, gb, error_b); });
  ta.join();
  tb.join();
  ASSERT_TRUE(ok_a) << error_a;
  ASSERT_TRUE(ok_b) << error_b;
  expect_same_graph(alone_a, ga);
  expect_same_graph(alone_b, gb);
}

}  // namespace
