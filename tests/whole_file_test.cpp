// Files read in part and the text of messages, across the programs.
//
// mwc reads edge lines up to the first one it cannot read, with a warning,
// and searches the graph of the lines before; mwc-exact, mwc-check and
// mwc-reduce claim something of the whole file (a proof, a verdict, a
// kernel), so for them such a file is malformed: exit 1 and its line, never
// a result. Messages show names and file content escaped and say why a file
// cannot be opened, read or written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "tests/test_util.h"

namespace {

// Triangle 1 2 3 weighs 50 and comes before line 11; triangle 4 5 6
// weighs 55 and comes after it.
const char* const kHead = "p edge 6 6\nv 1 10\nv 2 20\nv 3 20\nv 4 15\nv 5 20\nv 6 20\ne 1 2\ne 2 3\ne 1 3\n";
const char* const kSecondTriangle = "e 4 5\ne 5 6\ne 4 6\n";

struct Late_fault {
  const char* what;
  std::string tail;     // after kHead
  std::string at;       // ":LINE: message" of the strict reading
  const char* mwc_out;  // mwc's best weight line
};

std::vector<Late_fault> late_faults() {
  const std::string second = kSecondTriangle;
  const char* const fifty = "the best found clique has weight 50\n";
  return {
      {"a word for a vertex", "e 4 x\n" + second, ":11: vertex number \"x\" of an edge line is not a number", fifty},
      {"a comment line", "c the second triangle\n" + second,
       ":11: vertex number \"the\" of an edge line is not a number", fifty},
      {"a number beyond 64 bits", "e 4 99999999999999999999\n" + second,
       ":11: vertex number \"99999999999999999999\" of an edge line is not a number", fifty},
      {"a fraction", "e 4 5.0\n" + second, ":11: vertex number \"5.0\" of an edge line is not a number", fifty},
      {"a byte that is no text", "e \xff 4\n" + second,
       ":11: vertex number \"\\xff\" of an edge line is not a number", fifty},
      // nothing is lost here, but the file is still not whole
      {"cut short by the end of the file", second + "e 4", ":14: edge line cut short by the end of the file",
       "the best found clique has weight 55\n"},
  };
}

TEST(ReadInPart, MwcWarnsTheOthersRefuseWithTheLine) {
  for (const Late_fault& f : late_faults()) {
    SCOPED_TRACE(f.what);
    const std::string g = temp_file(kHead + f.tail);
    const Run_output mwc = run_program(MWC_BINARY, {g, "1", "1", "1", "64"});
    EXPECT_EQ(mwc.status, 0) << mwc.err;
    EXPECT_NE(mwc.out.find("solution verified.\n" + std::string(f.mwc_out)), std::string::npos) << mwc.out;
    const std::string line = f.at.substr(0, f.at.find(':', 1) + 1);
    EXPECT_EQ(mwc.err, "mwc: warning: " + g + line +
                           " edge line cannot be read; the edges before it are used, the rest of the file is ignored\n");

    const std::string error = g + f.at + "\n";
    const Run_output exact = run_program(MWC_EXACT_BINARY, {g});
    EXPECT_EQ(exact.status, 1);
    EXPECT_EQ(exact.out, "");
    EXPECT_EQ(exact.err, "mwc-exact: " + error);
    const Run_output check = run_program(MWC_CHECK_BINARY, {g, "-"}, "55\n4 5 6\n");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "mwc-check: " + error);
    const Run_output reduce = run_program(MWC_REDUCE_BINARY, {g, "0"});
    EXPECT_EQ(reduce.status, 1);
    EXPECT_EQ(reduce.out, "");
    EXPECT_EQ(reduce.err, "mwc-reduce: " + error);
    std::remove(g.c_str());
  }
}

// A file large enough to be read in parallel pieces: the piece that meets
// the line hands it on, and the strict reading names the same line.
TEST(ReadInPart, ParallelReadingNamesTheSameLine) {
  const int n = 1000;
  std::string text = "p edge " + std::to_string(n) + " 0\n";
  for (int v = 1; v <= n; ++v) text += "v " + std::to_string(v) + " 1\n";
  uint64_t lines = n + 1, x = 1;
  while (text.size() < (size_t(20) << 20)) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    text += "e " + std::to_string((x >> 33) % n + 1) + " " + std::to_string((x >> 13) % n + 1) + "\n";
    ++lines;
  }
  text += "e 1 #\ne 1 2\n";
  const std::string g = temp_file(text);
  const std::string at = g + ":" + std::to_string(lines + 1) + ": ";
  Graph graph;
  const Load_report lenient = load_graph(g, graph);
  EXPECT_EQ(lenient.status, Load_status::ok) << lenient.error;
  EXPECT_EQ(lenient.warning.rfind(at + "edge line cannot be read", 0), 0u) << lenient.warning;
  Load_options options;
  options.strict = true;
  const Load_report strict = load_graph(g, graph, options);
  EXPECT_EQ(strict.status, Load_status::bad_file);
  EXPECT_EQ(strict.error, at + "vertex number \"#\" of an edge line is not a number");
  std::remove(g.c_str());
}

// An interrupt ends a reading that has no end of its own, in the solver's
// format too (whose reader, unlike the others, takes NUL bytes as a word).
TEST(ReadInPart, AnInterruptEndsAReadingWithoutEnd) {
  struct Countdown {
    int left = 3;
    static bool interrupted(void* c) { return --static_cast<Countdown*>(c)->left < 0; }
  };
  Countdown a;
  Load_options options;
  options.interrupt = Read_interrupt{Countdown::interrupted, &a};
  Graph graph;
  const Load_report r = load_graph("/dev/zero", graph, options);
  EXPECT_EQ(r.status, Load_status::bad_file);
  EXPECT_EQ(r.error, "/dev/zero: interrupted");
  Countdown b;
  std::string error;
  EXPECT_FALSE(read_graph("/dev/zero", Format::solver, Weight_option(), graph, error, nullptr,
                          Read_interrupt{Countdown::interrupted, &b}));
  EXPECT_EQ(error, "/dev/zero: interrupted");
}

TEST(MessageText, EscapesWhatIsNotPrintable) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain words", "plain words"},
      {"a\tb\r\n", "a\\tb\\r\\n"},
      {"\x01\x7f", "\\x01\\x7f"},
      {"\xff\x80", "\\xff\\x80"},                     // bytes that begin no character
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},     // UTF-8 passes
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"x\xc3", "x\\xc3"},                            // a character cut off
      {"\xc3(", "\\xc3("},
      {"\xc0\xaf", "\\xc0\\xaf"},                     // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},   // above U+10FFFF
      {"\xc2\x85", "\\xc2\\x85"},                     // a C1 control
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_name(c.in), c.out) << c.out;
  // a cut never splits a character
  EXPECT_EQ(escaped(std::string(39, 'a') + "\xc3\xa9", 40), std::string(39, 'a') + "...");
  EXPECT_EQ(escaped(std::string(38, 'a') + "\xc3\xa9", 40), std::string(38, 'a') + "\xc3\xa9");
}

// One line each, the name and the bad bytes escaped.
TEST(MessageText, ProgramsEscapeNamesAndContent) {
  const std::string dir = temp_dir();
  const std::string name = dir + "/g\t\xff.txt";
  const std::string shown = dir + "/g\\t\\xff.txt";
  {
    FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("p edge 2 1\nv 1 1\nv 2 \xfe\x01\ne 1 2\n", f);
    std::fclose(f);
  }
  const std::string bad = shown + ":3: weight \"\\xfe\\x01\" is not a number\n";
  const std::string missing = dir + "/none\xff";
  const std::string missing_shown = dir + "/none\\xff";
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {MWC_BINARY, {name, "1", "1", "1", "64"}, "mwc: " + bad},
      {MWC_EXACT_BINARY, {name}, "mwc-exact: " + bad},
      {MWC_CHECK_BINARY, {name, "-"}, "mwc-check: " + bad},
      {MWC_REDUCE_BINARY, {name, "0"}, "mwc-reduce: " + bad},
      {MWC_CONVERT_BINARY, {name, dir + "/out.txt"}, "mwc-convert: " + shown + ":1: expected a vertex id, found \"p\"\n"},
      {MWC_EXACT_BINARY, {missing}, "mwc-exact: cannot open graph file " + missing_shown + ": No such file or directory\n"},
      {MWC_EXACT_BINARY, {"--time", "\xff"}, "mwc-exact: --time \"\\xff\" is not a number of seconds\n"},
      {MWC_REDUCE_BINARY, {name, "\xff"}, "mwc-reduce: BOUND \"\\xff\" is not a non-negative 64-bit integer\n"},
      {MWC_CHECK_BINARY, {name, missing},
       "mwc-check: cannot read solution file " + missing_shown + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Run_output r = run_program(c.program, c.args, "1\n1\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  remove_tree(dir);
}

TEST(MessageText, OpenAndWriteErrorsSayWhy) {
  const std::string dir = temp_dir();
  const std::string g = temp_file(std::string(kHead) + kSecondTriangle);
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {MWC_EXACT_BINARY, {dir}, "mwc-exact: cannot open graph file " + dir + ": Is a directory\n"},
      {MWC_REDUCE_BINARY, {dir, "1"}, "mwc-reduce: cannot open graph file " + dir + ": Is a directory\n"},
      {MWC_CHECK_BINARY, {dir, "-"}, "mwc-check: cannot open graph file " + dir + ": Is a directory\n"},
      {MWC_EXACT_BINARY, {g, "--output", dir + "/no/out.txt"},
       "mwc-exact: cannot create " + dir + "/no/out.txt: No such file or directory\n"},
      {MWC_EXACT_BINARY, {g, "--output", "/dev/full"}, "mwc-exact: cannot write /dev/full: No space left on device\n"},
      {MWC_REDUCE_BINARY, {g, "0", dir}, "mwc-reduce: cannot create " + dir + ": Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Run_output r = run_program(c.program, c.args, "1\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), c.err) << r.err;
  }
  std::remove(g.c_str());
  remove_tree(dir);
}

// A read that fails ends no file early in silence: reading /proc/self/mem
// at its start fails with EIO.
TEST(MessageText, ReadErrorsAreErrors) {
  const int fd = open("/proc/self/mem", O_RDONLY);
  if (fd < 0) GTEST_SKIP() << "no /proc/self/mem";
  close(fd);
  const std::string eio = std::string("read error: ") + std::strerror(EIO) + "\n";
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {MWC_BINARY, {"/proc/self/mem", "1", "1", "1", "64"}, "mwc: /proc/self/mem: " + eio},
      {MWC_EXACT_BINARY, {"/proc/self/mem"}, "mwc-exact: /proc/self/mem: " + eio},
      {MWC_CONVERT_BINARY, {"/proc/self/mem", "-"}, "mwc-convert: /proc/self/mem:1: " + eio},
  };
  for (const auto& c : cases) {
    const Run_output r = run_program(c.program, c.args, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
