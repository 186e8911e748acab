// mwc-exact as a program: output forms, repeatability, early stops by time,
// errors and exit statuses.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "construct/settings.h"
#include "exact/pipeline.h"
#include "exact/settings.h"
#include "tests/test_util.h"

namespace {

const char* const kProgram = MWC_EXACT_BINARY;

// Heaviest clique {1, 2, 3} of weight 12; 4-5 weighs 10.
const char* const kSmall = "p edge 5 6\nv 1 3\nv 2 4\nv 3 5\nv 4 1\nv 5 9\ne 1 2\ne 2 3\ne 1 3\ne 3 4\ne 4 5\ne 5 4\n";

TEST(ExactCli, ProvesAndPrintsTextAndJson) {
  const std::string path = temp_file(kSmall);
  Run_output r = run_program(kProgram, {path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "optimum 12\n1 2 3\n");
  EXPECT_EQ(r.err, "");

  r = run_program(kProgram, {"--json", path, "--threads=2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("{\"weight\":12,\"clique\":[1,2,3],\"proven\":true,\"upper_bound\":12,\"seconds\":"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"threads\":2"), std::string::npos);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST(ExactCli, EmptyGraphAndIsolatedVertices) {
  Run_output r = run_program(kProgram, {temp_file("p edge 0 0\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "optimum 0\n\n");
  r = run_program(kProgram, {temp_file("p edge 3 0\nv 1 2\nv 2 7\nv 3 7\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 10), "optimum 7\n");
}

TEST(ExactCli, SameOutputTwiceOnOneThread) {
  const std::string path = data_path("exact/brock200_4.txt");
  const Run_output a = run_program(kProgram, {path, "--threads", "1", "--seed", "5"});
  const Run_output b = run_program(kProgram, {path, "--threads", "1", "--seed", "5"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out.substr(0, 13), "optimum 2107\n");
  EXPECT_EQ(a.out, b.out);
}

// Stopped before the end: a valid clique and a bound no lower than the
// optimum, exit 0; "optimum" only when it is one.
void expect_stopped_output(const Run_output& r, long long optimum) {
  EXPECT_EQ(r.status, 0) << r.err;
  std::smatch m;
  const std::regex best("^best ([0-9]+), upper bound ([0-9]+)\n[0-9 ]+\n$");
  const std::regex proven("^optimum ([0-9]+)\n[0-9 ]+\n$");
  if (std::regex_match(r.out, m, proven)) {
    EXPECT_EQ(std::stoll(m[1]), optimum);
    return;
  }
  ASSERT_TRUE(std::regex_match(r.out, m, best)) << r.out;
  EXPECT_LE(std::stoll(m[1]), optimum);
  EXPECT_GE(std::stoll(m[2]), optimum);
}

// 300 vertices, edge density 0.9, weights 1 to 1000: far more than a few
// seconds of proof on any number of threads.
std::string hard_graph() {
  uint64_t x = 1;
  auto next = [&x] {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(x >> 33);
  };
  const int n = 300;
  std::string v, e;
  int m = 0;
  for (int i = 1; i <= n; ++i) v += "v " + std::to_string(i) + " " + std::to_string(next() % 1000 + 1) + "\n";
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (next() % 10 != 0) {
        e += "e " + std::to_string(i) + " " + std::to_string(j) + "\n";
        ++m;
      }
  return "p edge " + std::to_string(n) + " " + std::to_string(m) + "\n" + v + e;
}

// Stopped long before a proof: "best W, upper bound U", U above W.
void expect_unfinished_output(const Run_output& r, int status) {
  EXPECT_EQ(r.status, status) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("^best ([0-9]+), upper bound ([0-9]+)\n[0-9 ]+\n$"))) << r.out;
  EXPECT_LT(std::stoll(m[1]), std::stoll(m[2]));
}

// A stop by a signal (status 128 + its number) is tested with the other
// programs' signals, in signals_test.cpp.
TEST(ExactCli, StopsAtTimeLimit) {
  // the clique and the bound of a run stopped at once against the known optimum
  expect_stopped_output(run_program(kProgram, {data_path("exact/gen200_p0.9_44.txt"), "--time", "0"}), 5043);
  // a graph this search needs far longer than the limit for (the search
  // now proves gen200_p0.9_44 in a fraction of a second)
  expect_unfinished_output(run_program(kProgram, {temp_file(hard_graph()), "--time", "0.3", "--threads", "2"}), 0);
}

TEST(ExactCli, TimeLimitsBeyondTheClockAreNoLimit) {
  // Each run goes on until the signal at 1 s stops it: a limit whose
  // deadline overflowed the clock would end the run at once.
  const std::string path = temp_file(hard_graph());
  for (const char* limit : {"1e10", "10000000000", "1e308", "1e400", "inf", "infinity"}) {
    SCOPED_TRACE(limit);
    Run_options o;
    o.signals = {{SIGINT, 1.0}};
    const Run_output r = run_program(kProgram, {path, "--json", "--threads", "2", "--time", limit}, o);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_NE(r.out.find("\"proven\":false"), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"seconds\":([0-9.]+)"))) << r.out;
    EXPECT_GE(std::stod(m[1]), 0.5) << "stopped before the signal";
  }
}

// An edge given 10^6 times: the proof comes as on the graph of one
// edge, long before the limit (the heuristic phase's tries walked every
// copy of every entry once). The outer limit only catches a hang.
TEST(ExactCli, ManyCopiesOfAnEdge) {
  std::string text = "p edge 3 1000000\nv 1 1\nv 2 2\nv 3 2\n";
  for (int i = 0; i < 1000000; ++i) text += "e 1 2\n";
  const std::string path = temp_file(text);
  const Run_output r = run_program("/usr/bin/timeout", {"300", kProgram, path, "--time", "60", "--threads", "2"});
  unlink(path.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "optimum 3\n1 2\n");
}

TEST(ExactCli, ErrorsAndExitStatuses) {
  const std::string good = temp_file(kSmall);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // start of standard error
  };
  const std::vector<Case> cases = {
      {{}, 2, "mwc-exact: no graph file given\nusage: "},
      {{good, "--threads", "0"}, 2, "mwc-exact: --threads \"0\""},
      {{good, "--time", "-1"}, 2, "mwc-exact: --time \"-1\""},
      {{good, "--time", "1s"}, 2, "mwc-exact: --time \"1s\""},
      {{good, "--time", "nan"}, 2, "mwc-exact: --time \"nan\" is not a number of seconds"},
      {{good, "--time", "-inf"}, 2, "mwc-exact: --time \"-inf\" is not a number of seconds"},
      {{good, "--time", "-1e400"}, 2, "mwc-exact: --time \"-1e400\" is not a number of seconds"},
      {{good, "--seed"}, 2, "mwc-exact: --seed needs a value"},
      {{good, "--json=1"}, 2, "mwc-exact: --json takes no value"},
      {{good, "--frobnicate"}, 2, "mwc-exact: unknown option"},
      {{good, "--set", "maxsatt=0"}, 2, "mwc-exact: --set: unknown setting \"maxsatt\" (--set help lists them)\n"},
      {{good, "--set", "maxsat"}, 2, "mwc-exact: --set \"maxsat\" is not NAME=VALUE"},
      {{good, "--set=maxsat=yes"}, 2, "mwc-exact: --set: setting maxsat \"yes\" is not true, false, 1 or 0\n"},
      {{good, "--set", "check_every=-1"}, 2, "mwc-exact: --set: setting check_every \"-1\""},
      {{good, "--set", "tighten_seconds=nan"}, 2, "mwc-exact: --set: setting tighten_seconds \"nan\""},
      {{good, "--set", "heuristic.maxsat=0"}, 2,
       "mwc-exact: --set: unknown setting \"heuristic.maxsat\" (--set help lists them)\n"},
      {{good, "--set", "heuristic.score_divisor=0"}, 2,
       "mwc-exact: --set: setting heuristic.score_divisor \"0\" is not an integer from 1 to 2147483647\n"},
      {{good, "--set=heuristic.hub_row_budget=0x1"}, 2, "mwc-exact: --set: setting heuristic.hub_row_budget \"0x1\""},
      {{good, "--set", "heuristic.=1"}, 2, "mwc-exact: --set: unknown setting \"heuristic.\""},
      {{good, "--set", "heuristic.x\ty=1"}, 2, "mwc-exact: --set: unknown setting \"heuristic.x\\ty\" (--set"},
      {{good, "--set", "heuristic.start_draws=1\n"}, 2,
       "mwc-exact: --set: setting heuristic.start_draws \"1\\n\" is not an integer from 0 to"},
      {{good, good}, 2, "mwc-exact: more than one graph file"},
      {{"/nonexistent/graph.txt"}, 1,
       "mwc-exact: cannot open graph file /nonexistent/graph.txt: No such file or directory\n"},
      {{temp_file("p edge 2 1\nv 1 1\nv 2 x\ne 1 2\n")}, 1, "mwc-exact: "},
  };
  for (const Case& c : cases) {
    const Run_output r = run_program(kProgram, c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.status == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  const Run_output help = run_program(kProgram, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: mwc-exact GRAPH", 0), 0u);
  // --set help lists every setting with its default; a run with settings
  // proves the same optimum
  const Run_output settings = run_program(kProgram, {good, "--set", "help"});
  EXPECT_EQ(settings.status, 0);
  for (const exact::Setting& s : exact::kSettings)
    EXPECT_NE(settings.out.find("  " + std::string(s.name) + "=" + exact::setting_text(exact::Settings(), s) + " "),
              std::string::npos)
        << s.name;
  // and those of the heuristic phase with the phase's own sample counts
  const exact::Pipeline_options phase;
  for (const Construction_setting& s : kConstruction_settings)
    EXPECT_NE(settings.out.find("  heuristic." + std::string(s.name) + "=" +
                                construction_setting_text(phase.heuristic, s) + " "),
              std::string::npos)
        << s.name;
  EXPECT_NE(settings.out.find("  heuristic.max_samples=64 "), std::string::npos);
  // the construction's tuning keeps the run as it was; other sample counts
  // may find another clique, of the same weight
  const std::string dense = data_path("exact/brock200_4.txt");
  const Run_output tuned_plain = run_program(kProgram, {dense, "--threads", "1"});
  const Run_output tuned = run_program(kProgram, {dense, "--threads", "1", "--set", "heuristic.row_max_vertices=0",
                                                  "--set=heuristic.forward_list_budget=0"});
  EXPECT_EQ(tuned.status, 0) << tuned.err;
  EXPECT_EQ(tuned.out, tuned_plain.out);
  EXPECT_EQ(tuned.out.rfind("optimum 2107\n", 0), 0u);
  const Run_output sampled = run_program(kProgram, {dense, "--threads", "1", "--set", "heuristic.min_samples=-1",
                                                    "--set", "heuristic.score_divisor=1"});
  EXPECT_EQ(sampled.status, 0) << sampled.err;
  EXPECT_EQ(sampled.out.rfind("optimum 2107\n", 0), 0u);
  const Run_output plain = run_program(kProgram, {good, "--threads", "1"});
  const Run_output set = run_program(kProgram, {good, "--threads=1", "--set", "maxsat=false", "--set=node_reductions=0",
                                                "--set", "check_every=1", "--set", "tighten_seconds=0.5"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, plain.out);

  Run_options full;
  full.stdout_path = "/dev/full";
  const Run_output r = run_program(kProgram, {good}, full);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mwc-exact: write error: No space left on device\n");
}

}  // namespace

namespace {

// The other formats, read as mwc-convert reads them, give the same optimum;
// --output writes the result into a file, and never over the graph.
TEST(ExactCli, FormatsAndOutputFile) {
  struct Case {
    const char* file;
    const char* format;
    const char* first_line;
  } cases[] = {
      {"convert/facebook_combined.txt", "edgelist", "optimum 7656\n"},
      {"convert/C125.9.clq", "dimacs", "optimum 2529\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Run_output r = run_program(kProgram, {data_path(c.file), "--format", c.format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.first_line);
  }
  const std::string dir = temp_dir();
  const std::string graph = dir + "/g.txt", out = dir + "/result.txt";
  {
    std::ofstream(graph) << kSmall;
  }
  Run_output r = run_program(kProgram, {graph, "--output", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(out), "optimum 12\n1 2 3\n");
  r = run_program(kProgram, {graph, "--output", graph});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(graph), kSmall);
  EXPECT_NE(r.err.find("mwc-exact: "), std::string::npos);
  r = run_program(kProgram, {graph, "--format", "csv"});
  EXPECT_EQ(r.status, 2);
  remove_tree(dir);
}

}  // namespace
