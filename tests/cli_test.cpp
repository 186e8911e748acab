// The mwc program end to end: command line, exit statuses, whole outputs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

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
  EXPECT_EQ(r.err, "mwc: cannot open /nonexistent/g.txt: No such file or directory\n");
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

namespace {

const std::string kTriangle = "p edge 3 3\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 3\ne 1 3\n";
const std::string kTriangleOut =
    "1 6 * 1 x 1 1\nverifying...\nsolution verified.\nthe best found clique has weight 6\n1 2 3 \n";

// A report that cannot be written is a failure, never a silent success.
TEST(CliFailures, StandardOutputThatCannotBeWritten) {
  const std::string dir = temp_dir();
  const std::string full = dir + "/full";
  const bool have_full = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const std::vector<std::vector<std::string>> commands = {
      {data_path("bio-yeast.txt"), "1", "10", "1", "64"}, {"--help"}};
  for (const auto& args : commands) {
    for (int how = 0; how < 3; ++how) {
      if (how == 1 && !have_full) continue;
      SCOPED_TRACE(args[0] + " " + std::to_string(how));
      Run_options o;
      o.close_stdout = how == 0;
      if (how == 1) o.stdout_path = full;
      o.broken_stdout = how == 2;
      const Run_output r = run_program(kMwc, args, o);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("mwc: write error: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  if (have_full) {
    struct stat st;
    EXPECT_EQ(stat(full.c_str(), &st), 0);  // the device is still there
  }
  remove_tree(dir);
}

// The graph file changes or goes while the search runs: the run still
// prints its clique, and the status says that the check did not pass.
TEST(CliFailures, CheckThatFailsExitsWith3) {
  const std::string facebook = read_file(data_path("facebook.txt"));
  std::string reweighted = facebook;
  const size_t line = reweighted.find("\nv 1017 ") + 1;  // 1017 is in the best clique
  reweighted.replace(line, reweighted.find('\n', line) - line, "v 1017 999");
  const std::string no_edges = "p edge 4039 0\n" + facebook.substr(facebook.find("\nv 1 ") + 1,
                                                                      facebook.find("\ne ") - facebook.find("\nv 1 "));
  struct Case {
    const char* what;
    std::string replacement;  // empty: the file is removed
    std::string out, err;
  } cases[] = {
      {"removed", "", "verifying...\nin_file error\nthe best found clique has weight ",
       "mwc: cannot verify against "},
      {"edges gone", no_edges, "verifying...\nthe best found clique has weight ", "wrong anser: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_file(facebook);
    Run_options o;
    o.actions.push_back({0.4, [&] {
                           if (c.replacement.empty()) {
                             unlink(path.c_str());
                           } else {
                             const std::string next = temp_file(c.replacement);
                             rename(next.c_str(), path.c_str());
                           }
                         }});
    const Run_output r = run_program(kMwc, {path, "1", "1", "1", "64"}, o);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // the clique is printed in full: a line of vertices after the weight line
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_NE(r.out.find(" \n", r.out.find("has weight")), std::string::npos) << r.out;
  }
  // a weight that changed: the weight line says so
  const std::string path = temp_file(facebook);
  Run_options o;
  o.actions.push_back({0.4, [&] { rename(temp_file(reweighted).c_str(), path.c_str()); }});
  const Run_output r = run_program(kMwc, {path, "1", "1", "1", "64"}, o);
  unlink(path.c_str());
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("verifying...\nwrong weight!\n"), std::string::npos) << r.out;
}

// Edges given a million times: the run stops at its time limit and at a
// signal as on any graph (a try walked every copy of every entry once, and
// took minutes). The outer limit only catches a hang; in the foreground,
// timeout passes a signal on once, to mwc alone.
std::string copies_text(Vertex n, const std::string& weights, const std::vector<std::pair<std::string, size_t>>& lines) {
  size_t count = 0;
  for (const auto& l : lines) count += l.second;
  std::string text = "p edge " + std::to_string(n) + " " + std::to_string(count) + "\n" + weights;
  for (const auto& [line, times] : lines)
    for (size_t i = 0; i < times; ++i) text += line;
  return text;
}

TEST(CliRepeats, ManyCopiesOfAnEdgeStopOnTime) {
  struct Case {
    const char* what;
    std::string text;
    std::string time_limit;
    int signal;  // sent at 2 s (the graph loaded by then), 0 for none
    std::string tail;
  };
  const std::string one_edge = copies_text(3, "v 1 1\nv 2 2\nv 3 2\n", {{"e 1 2\n", 1000000}});
  const std::vector<Case> cases{
      {"one edge 10^6 times", one_edge, "1", 0, "the best found clique has weight 3\n1 2 \n"},
      {"one edge 10^6 times, interrupted", one_edge, "1000", SIGINT, "the best found clique has weight 3\n1 2 \n"},
      // the first reduction deletes 3, each copy of it the first one left in N(1)
      {"copies behind copies", copies_text(3, "v 1 1\nv 2 1000000\nv 3 1\n", {{"e 1 2\n", 1000000}, {"e 1 3\n", 1000000}}),
       "1", 0, "the best found clique has weight 1000001\n1 2 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_file(c.text);
    Run_options o;
    if (c.signal) o.signals.push_back({c.signal, 2.0});
    const Run_output r = run_program("/usr/bin/timeout", {"--foreground", "300", kMwc, path, "1", c.time_limit, "1", "64"}, o);
    unlink(path.c_str());
    EXPECT_EQ(r.status, c.signal ? 128 + c.signal : 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(" h "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nverifying...\nsolution verified.\n" + c.tail), std::string::npos) << r.out;
  }
}

// SIGINT or SIGTERM stops the search at the next try; the run ends as at
// the time limit, and the status names the signal.
TEST(CliFailures, SignalStopsTheSearchAndTheRunFinishes) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    Run_options o;
    o.signals.push_back({sig, 0.5});
    const Run_output r = run_program(kMwc, {data_path("facebook.txt"), "1", "1000", "1", "64"}, o);
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(" h "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nverifying...\nsolution verified.\nthe best found clique has weight "),
              std::string::npos)
        << r.out;
  }
}

// A graph that cannot be read twice is copied while it loads; the check
// reads the copy, which is gone at the end, also when a signal ends a run
// whose graph is still coming in.
TEST(CliFailures, GraphsFromPipes) {
  const std::string dir = temp_dir();
  const std::string tmp = "TMPDIR=" + dir;
  auto dir_is_empty = [&] {
    DIR* d = opendir(dir.c_str());
    int entries = 0;
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    return entries == 0;
  };
  {
    Run_options o;
    o.stdin_text = kTriangle;
    o.env = {tmp};
    const Run_output r = run_program(kMwc, {"-", "1", "10", "1", "64"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_time(r.out), kTriangleOut);
    EXPECT_TRUE(dir_is_empty());
  }
  const std::string fifo = dir + "-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted);
    int writer_fd = -1;
    Run_options o;
    o.env = {tmp};
    o.actions.push_back({0.1, [&] {
                           writer_fd = open(fifo.c_str(), O_WRONLY);
                           const std::string text = interrupted ? kTriangle.substr(0, 20) : kTriangle;
                           EXPECT_EQ(write(writer_fd, text.data(), text.size()), ssize_t(text.size()));
                           if (!interrupted) close(writer_fd);
                         }});
    if (interrupted) o.signals.push_back({SIGTERM, 0.4});
    const Run_output r = run_program(kMwc, {fifo, "1", "10", "1", "64"}, o);
    if (interrupted) {
      close(writer_fd);
      EXPECT_EQ(r.status, 128 + SIGTERM);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(mask_time(r.out), kTriangleOut);
    }
    EXPECT_TRUE(dir_is_empty());
  }
  unlink(fifo.c_str());
  remove_tree(dir);
}

// What the reader tells about odd files, and what it passes over.
TEST(CliFailures, ReaderMessages) {
  struct Case {
    const char* what;
    std::string graph;
    int status;
    std::string err;  // after "mwc: " and the path
  } cases[] = {
      {"byte order mark", "\xEF\xBB\xBF" + kTriangle, 0, ""},
      {"fewer edge lines than announced", "p edge 3 4\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 3\ne 1 3\n", 0,
       "warning: @: the problem line announces 4 edges, but the file has 3 edge lines\n"},
      {"more edge lines than announced", "p edge 3 1\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 3\ne 1 3\n", 0,
       "warning: @: the problem line announces 1 edges, but the file has 3 edge lines\n"},
      {"bytes that are not printable", std::string("p edge 2 1\nv 1 1\nv 2 x\x01\0y\ne 1 2\n", 32), 1,
       "@:3: weight \"x\\x01\\x00y\" is not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_file(c.graph);
    const Run_output r = run_program(kMwc, {path, "1", "10", "1", "64"});
    unlink(path.c_str());
    EXPECT_EQ(r.status, c.status);
    std::string err = c.err;
    if (!err.empty()) err = "mwc: " + err.replace(err.find('@'), 1, path);
    EXPECT_EQ(r.err, err);
    if (c.status == 0) {
      EXPECT_EQ(mask_time(r.out), kTriangleOut);
    }
  }
}

}  // namespace
