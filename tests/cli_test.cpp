// The mwc program end to end: command line, exit statuses, whole outputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/test_util.h"

namespace {

const std::string kMwc = MWC_BINARY;

TEST(Cli, BadCommandLinesGiveUsageAndStatus2) {
  const std::string g = data_path("bio-yeast.txt");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {g, "1", "10", "1"},
      {g, "x", "10", "1", "64"},
      {g, "1", "ten", "1", "64"},
      {g, "1", "10", "", "64"},
      {g, "2147483648", "10", "1", "64"},
      {g, "1", "-2147483649", "1", "64"},
      {g, "1", "10", "1", "9223372036854775808"},
  };
  for (const auto& args : cases) {
    const Run_output r = run_program(kMwc, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES"), std::string::npos);
  }
  const Run_output help = run_program(kMwc, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: mwc", 0), 0u);
}

TEST(Cli, NumbersAreReadLikeScanf) {
  // leading blanks and trailing text are accepted, as %d reads them
  const Run_output r = run_program(kMwc, {data_path("bio-yeast.txt"), " 7x", "-1", "+1", "64abc"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("7 0 0 0 h 1 0\n", 0), 0u) << r.out;
}

TEST(Cli, FileThatCannotBeOpened) {
  const Run_output r = run_program(kMwc, {"/nonexistent/g.txt", "5", "10", "1", "64"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "5 in_file error\n");
  EXPECT_EQ(r.err, "");
}

TEST(Cli, MalformedFileNamesFileAndLine) {
  const std::string path = temp_file("p edge 2 1\nv 1 1\nv 2 -1\ne 1 2\n");
  const Run_output r = run_program(kMwc, {path, "-3", "10", "1", "64"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "-3 \n");
  EXPECT_EQ(r.err, "mwc: " + path + ":3: negative weight -1 (weights must be 0 or more)\n");
}

TEST(Cli, TruncatedEdgesWarnAndTheRunGoesOn) {
  const std::string path = temp_file("p edge 3 3\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 #\ne 2 3\n");
  const Run_output r = run_program(kMwc, {path, "1", "10", "1", "64"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("mwc: warning: " + path + ":6: edge line cannot be read"), std::string::npos);
  EXPECT_NE(r.out.find("the best found clique has weight 3\n1 2 \n"), std::string::npos) << r.out;
}

TEST(Cli, WholeOutputs) {
  struct Case {
    const char* graph;
    std::vector<std::string> args;
    const char* out;  // time field masked
  } cases[] = {
      {"p edge 0 0\n", {"1", "10", "1", "64"},
       "1 0 * 0 x 1 1\nverifying...\nsolution verified.\nthe best found clique has weight 0\n\n"},
      {"p edge 2 1\nv 1 3\nv 2 4\ne 1 2\n", {"9", "-1", "1", "64"},
       "9 0 * 0 h 1 0\nverifying...\nsolution verified.\nthe best found clique has weight 0\n\n"},
      {"p edge 3 1\nv 1 0\nv 2 0\nv 3 0\ne 1 2\n", {"2", "10", "1", "64"},
       "2 0 * 0 x 1 1\nverifying...\nsolution verified.\nthe best found clique has weight 0\n\n"},
      {"p edge 3 2\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 2 3\n", {"4", "10", "1", "64"},
       "4 50 * 1 x 1 1\nverifying...\nsolution verified.\nthe best found clique has weight 50\n2 3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph);
    std::vector<std::string> args{temp_file(c.graph)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Run_output r = run_program(kMwc, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_time(r.out), c.out);
  }
}

TEST(Cli, RunsEndingInXAreReproducible) {
  const std::vector<std::string> args{data_path("bio-yeast.txt"), "3", "100", "1", "64"};
  const Run_output a = run_program(kMwc, args), b = run_program(kMwc, args);
  EXPECT_EQ(mask_time(a.out), mask_time(b.out));
  EXPECT_NE(a.out.find(" x "), std::string::npos);
  EXPECT_NE(a.out.find("the best found clique has weight 629\n"), std::string::npos);
}

// The real graphs reach their proven optima within a few thousand tries.
TEST(Cli, RealGraphsReachTheirOptima) {
  struct Case {
    const char* file;
    int64_t tries;
    const char* weight;
  } cases[] = {{"facebook.txt", 2000, "7656"}, {"bio-yeast.txt", 2000, "629"}};
  for (const Case& c : cases) {
    const Run_output r = run_in_process({data_path(c.file), "1", "1000000", "1", "64"}, c.tries);
    EXPECT_EQ(r.out.rfind(std::string("1 ") + c.weight + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("solution verified."), std::string::npos);
  }
}

TEST(Cli, ExtremeSampleCountsRun) {
  const std::string g = data_path("golden/g8.txt");
  const char* const counts[][2] = {{"9223372036854775807", "9223372036854775807"},
                                   {"-9223372036854775808", "9223372036854775807"},
                                   {"0", "0"},
                                   {"4611686018427387904", "9223372036854775807"}};
  for (const auto& c : counts) {
    const Run_output r = run_in_process({g, "1", "1000000", c[0], c[1]}, 300);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("solution verified."), std::string::npos) << c[0];
  }
}

}  // namespace

namespace {

// With standard error on a terminal a status line is drawn and erased; the
// lines of the run are the same.
TEST(Cli, StatusLineOnATerminal) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1) to make a terminal";
  const std::string cmd = kMwc + " " + data_path("bio-yeast.txt") + " 3 100 1 64";
  const Run_output r = run_program("/usr/bin/script", {"-qec", cmd, "/dev/null"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\033[Kloading: "), std::string::npos);
  const Run_output plain = run_program(kMwc, {data_path("bio-yeast.txt"), "3", "100", "1", "64"});
  // the terminal turns each line break into CR LF; the status is erased
  // before the run report, which the seed's "3 " begins
  std::string expected;
  for (char c : mask_time(plain.out)) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const size_t erased = r.out.rfind("\r\033[K");
  ASSERT_NE(erased, std::string::npos);
  EXPECT_EQ(mask_time(r.out.substr(erased + 4)), expected);
}

}  // namespace
