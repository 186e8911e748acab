// Files in and out of the companion programs: an output that is an input is
// refused, a failed write leaves its target as it was (and no temporary), a
// device is written in place and never removed, standard output failures
// are errors, mwc-check never gives a verdict it could not reach, and
// mwc-convert reads gzip.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tests/test_util.h"

namespace {

const std::string kConvert = MWC_CONVERT_BINARY, kReduce = MWC_REDUCE_BINARY, kGen = MWC_GEN_BINARY,
                  kCheck = MWC_CHECK_BINARY;

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

size_t count_lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The last line of s, with its line break.
std::string last_line(const std::string& s) {
  if (s.size() < 2) return s;
  const size_t at = s.rfind('\n', s.size() - 2);
  return at == std::string::npos ? s : s.substr(at + 1);
}

// A folder of the test's own, removed at the end.
struct Folder {
  std::string path = temp_dir();
  ~Folder() { remove_tree(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // The private full device (reads zeros, writes fail with ENOSPC); false
  // where device nodes cannot be made.
  bool make_full(const std::string& name) const {
    return mknod((*this / name).c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  }
  bool make_null(const std::string& name) const {
    return mknod((*this / name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
};

// One writing program run: its arguments, given the input and the output path.
struct Writer_case {
  const char* what;
  std::string program;
  std::function<std::vector<std::string>(const std::string& in, const std::string& out)> args;
};

std::vector<Writer_case> writers_with_input() {
  return {
      {"mwc-convert IN OUT", kConvert, [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{"--format", "dimacs", in, out};
       }},
      {"mwc-convert --weights file:OUT", kConvert, [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{"--format", "dimacs", "--weights", "file:" + in, data_path("check/k4.txt"), out};
       }},
      {"mwc-reduce GRAPH BOUND OUT", kReduce, [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{in, "0", out};
       }},
  };
}

TEST(Outputs, AnOutputThatIsAnInputIsRefused) {
  const std::string graph = read_file(data_path("check/k4.txt"));
  struct Path_case {
    const char* what;
    std::function<std::string(const Folder&)> out;  // makes the other name for "graph.txt"
  } paths[] = {
      {"the same path", [](const Folder& d) { return d / "graph.txt"; }},
      {"a symbolic link", [](const Folder& d) {
         EXPECT_EQ(symlink((d / "graph.txt").c_str(), (d / "link.txt").c_str()), 0);
         return d / "link.txt";
       }},
      {"a hard link", [](const Folder& d) {
         EXPECT_EQ(link((d / "graph.txt").c_str(), (d / "hard.txt").c_str()), 0);
         return d / "hard.txt";
       }},
      {"dir/../file", [](const Folder& d) {
         EXPECT_EQ(mkdir((d / "sub").c_str(), 0755), 0);
         return d / "sub/../graph.txt";
       }},
  };
  for (const Writer_case& w : writers_with_input()) {
    for (const Path_case& p : paths) {
      SCOPED_TRACE(std::string(w.what) + ", output through " + p.what);
      Folder d;
      write_text(d / "graph.txt", graph);
      const std::string out = p.out(d);
      const std::set<std::string> before = entries(d.path);
      const Run_output r = run_program(w.program, w.args(d / "graph.txt", out), Run_options{});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(count_lines(r.err), 1u) << r.err;
      EXPECT_NE(r.err.find("is the same file as input"), std::string::npos) << r.err;
      EXPECT_EQ(read_file(d / "graph.txt"), graph);
      EXPECT_EQ(entries(d.path), before);
    }
  }
  // Standard output appending to the input is the input too.
  Folder d;
  write_text(d / "graph.txt", graph);
  Run_options o;
  o.stdout_path = d / "graph.txt";
  const Run_output r = run_program(kReduce, {d / "graph.txt", "0"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(d / "graph.txt"), graph);
}

// Every writing program with a regular target whose write fails part way
// (a file size limit): the target keeps its bytes and no temporary is left.
TEST(Outputs, FailedWriteLeavesTheTargetAsItWas) {
  const std::string old_text = "old content\n";
  struct Case {
    const char* what;
    std::string program;
    std::function<std::vector<std::string>(const Folder&, const std::string& out)> args;
  } cases[] = {
      {"mwc-convert", kConvert, [](const Folder&, const std::string& out) {
         return std::vector<std::string>{data_path("convert/facebook_combined.txt"), out};
       }},
      {"mwc-reduce", kReduce, [](const Folder&, const std::string& out) {
         return std::vector<std::string>{data_path("bio-yeast.txt"), "0", out};
       }},
      {"mwc-gen -o", kGen, [](const Folder&, const std::string& out) {
         return std::vector<std::string>{"uniform", "100", "300", "-o", out};
       }},
      {"mwc-gen --clique-out", kGen, [](const Folder& d, const std::string& out) {
         // the graph goes to a device, which no file size limit stops
         return std::vector<std::string>{"uniform", "100", "0", "--plant", "80", "-o", d / "null", "--clique-out", out};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder d;
    if (!d.make_null("null")) GTEST_SKIP() << "cannot make device nodes here";
    write_text(d / "out.txt", old_text);
    const std::set<std::string> before = entries(d.path);
    Run_options o;
    o.file_size_limit = 200;  // the one-line message fits, the output does not
    const Run_output r = run_program(c.program, c.args(d, d / "out.txt"), o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(last_line(r.err).find(": cannot write " + d / "out.txt"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(d / "out.txt"), old_text);
    EXPECT_EQ(entries(d.path), before);
  }
}

// A completed write: the new file has the mode of a new file, and a target
// reached through a symbolic link is replaced behind the link.
TEST(Outputs, CompletedWriteReplacesTheTarget) {
  Folder d;
  const mode_t mask = umask(022);
  umask(mask);
  write_text(d / "real.txt", "old\n");
  chmod((d / "real.txt").c_str(), 0600);
  ASSERT_EQ(symlink("real.txt", (d / "link.txt").c_str()), 0);
  const std::string clq = data_path("convert/plain.clq");
  ASSERT_EQ(run_program(kConvert, {clq, d / "link.txt"}, Run_options{}).status, 0);
  ASSERT_EQ(run_program(kConvert, {clq, d / "new.txt"}, Run_options{}).status, 0);
  const std::string expected = run_program(kConvert, {clq}, Run_options{}).out;
  EXPECT_EQ(read_file(d / "real.txt"), expected);
  EXPECT_EQ(read_file(d / "new.txt"), expected);
  struct stat st;
  ASSERT_EQ(lstat((d / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  for (const char* name : {"real.txt", "new.txt"}) {
    ASSERT_EQ(stat((d / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
  }
  EXPECT_EQ(entries(d.path), (std::set<std::string>{"real.txt", "link.txt", "new.txt"}));
}

// A device is written in place: the write error is reported, the node stays.
TEST(Outputs, WriteErrorOnADevice) {
  struct Case {
    const char* what;
    std::string program;
    std::function<std::vector<std::string>(const std::string& dev)> args;
  } cases[] = {
      {"mwc-convert", kConvert, [](const std::string& dev) {
         return std::vector<std::string>{data_path("convert/plain.clq"), dev};
       }},
      {"mwc-reduce", kReduce, [](const std::string& dev) {
         return std::vector<std::string>{data_path("check/k4.txt"), "0", dev};
       }},
      {"mwc-gen -o", kGen, [](const std::string& dev) {
         return std::vector<std::string>{"uniform", "10", "20", "-o", dev};
       }},
      {"mwc-gen --clique-out", kGen, [](const std::string& dev) {
         return std::vector<std::string>{"uniform", "10", "20", "--plant", "3", "--clique-out", dev};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder d;
    if (!d.make_full("full")) GTEST_SKIP() << "cannot make device nodes here";
    const Run_output r = run_program(c.program, c.args(d / "full"), Run_options{});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(last_line(r.err).find(d / "full"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(stat((d / "full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(entries(d.path), (std::set<std::string>{"full"}));
  }
}

// Standard output that is closed, a full device or a pipe without reader:
// every program, with its normal output and with --help, says so and exits 1.
TEST(StandardOutput, WriteErrorsAreErrors) {
  const std::string sol = temp_file("10\n1 2 3 4\n");
  struct Program_case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
  } programs[] = {
      {"mwc-convert", kConvert, {data_path("convert/plain.clq")}},
      {"mwc-convert", kConvert, {"--help"}},
      {"mwc-reduce", kReduce, {data_path("check/k4.txt"), "0"}},
      {"mwc-reduce", kReduce, {"--help"}},
      {"mwc-gen", kGen, {"uniform", "10", "20"}},
      {"mwc-gen", kGen, {"--help"}},
      {"mwc-check", kCheck, {data_path("check/k4.txt"), sol}},
      {"mwc-check", kCheck, {"--help"}},
  };
  enum Way { closed, full, broken };
  for (const Program_case& p : programs) {
    for (Way way : {closed, full, broken}) {
      SCOPED_TRACE(std::string(p.name) + " " + p.args[0] + (way == closed ? " >&-" : way == full ? " >full" : " | gone"));
      Folder d;
      Run_options o;
      int err = EBADF;
      if (way == closed) o.close_stdout = true;
      if (way == full) {
        if (!d.make_full("full")) GTEST_SKIP() << "cannot make device nodes here";
        o.stdout_path = d / "full";
        err = ENOSPC;
      }
      if (way == broken) {
        o.broken_stdout = true;
        err = EPIPE;
      }
      const Run_output r = run_program(p.program, p.args, o);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(last_line(r.err), std::string(p.name) + ": write error: " + std::strerror(err) + "\n") << r.err;
    }
  }
  unlink(sol.c_str());
}

TEST(CheckFiles, NoVerdictWithoutTheWholeSolution) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit does not work with AddressSanitizer";
#else
  // 1..5 is no clique of k4.txt (3 and 5 are not joined): vertex 5 comes
  // after a run of blanks too long to be read under the limit.
  const std::string k4 = data_path("check/k4.txt");
  // Cut before the 5, the claim would pass.
  const std::string sol = temp_file("10\n1 2 3 4" + std::string(size_t(96) << 20, ' ') + "5\n");
  struct Case {
    const char* what;
    long limit;
    int status;
    std::string err;
  } cases[] = {
      {"enough memory: the verdict", -1, 3,
       "wrong answer: violate clique property\nvertcies 3 and 5 are not adjacent.\n"},
      {"too little memory: an error", 64l << 20, 1, "mwc-check: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run_options o;
    o.address_space_limit = c.limit;
    const Run_output r = run_program(kCheck, {k4, sol}, o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.find("solution verified."), std::string::npos) << r.out;
  }
  unlink(sol.c_str());
#endif
}

TEST(CheckFiles, EdgeLinesBeforeTheProblemLineAreNoEdges) {
  struct Case {
    std::string graph, solution;
    int status;
    std::string out, err;
  } cases[] = {
      {"e 1 2\np edge 2 0\nv 1 1\nv 2 1\n", "2\n1 2\n", 3, "verifying...\n",
       "wrong answer: violate clique property\nvertcies 1 and 2 are not adjacent.\n"},
      {"e 1 2\np edge 2 1\nv 1 1\nv 2 1\ne 2 1\n", "2\n1 2\n", 0, "verifying...\nsolution verified.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph);
    const std::string g = temp_file(c.graph);
    const Run_output r = run_program(kCheck, {g, "-"}, c.solution);
    unlink(g.c_str());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ConvertGzip, ReadsByTheMagicBytes) {
  const std::string plain = data_path("convert/plain.clq"), gz = data_path("convert/plain.clq.gz");
  const Run_output expected = run_program(kConvert, {plain}, Run_options{});
  ASSERT_EQ(expected.status, 0);
  // a corrupt copy: a byte of the compressed data flipped
  std::string bytes = read_file(gz);
  bytes[20] = char(bytes[20] ^ 0x5a);
  const std::string corrupt = temp_file(bytes);
  const std::string unnamed = temp_file(read_file(gz));  // gzip data without .gz
  // a member of no bytes, written by hand
  const std::string empty_member("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20);
  const std::string with_empty = temp_file(read_file(gz) + empty_member);
  const std::string twice = temp_file(read_file(gz) + read_file(gz));  // its problem line again on line 7
  const std::string trailing = temp_file(read_file(gz) + "e 4 5\n");  // zlib alone would pass over it
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stdin_path;
    int status;
    std::string out, err;
  } cases[] = {
      {"a .gz file, format from the name before .gz", {gz}, "", 0, expected.out, ""},
      {"standard input", {"--format", "dimacs", "-"}, gz, 0, expected.out, ""},
      {"gzip data under another name", {"--format", "dimacs", unnamed}, "", 0, expected.out, ""},
      {"a cut stream", {data_path("convert/cut.clq.gz")}, "", 1, "",
       "mwc-convert: " + data_path("convert/cut.clq.gz") + ": gzip data cut short (the file ends inside the stream)\n"},
      {"a corrupt stream", {"--format", "dimacs", corrupt}, "", 1, "", ""},
      {"a second member, of no bytes", {"--format", "dimacs", with_empty}, "", 0, expected.out, ""},
      {"a second member, read on", {"--format", "dimacs", twice}, "", 1, "",
       "mwc-convert: " + twice + ":7: second problem line\n"},
      {"data after the stream that is no member", {"--format", "dimacs", trailing}, "", 1, "",
       "mwc-convert: " + trailing + ": bytes after the end of the gzip data that are not gzip data\n"},
      {"the same from standard input", {"--format", "dimacs", "-"}, trailing, 1, "",
       "mwc-convert: <stdin>: bytes after the end of the gzip data that are not gzip data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run_options o;
    o.stdin_path = c.stdin_path;
    const Run_output r = run_program(kConvert, c.args, o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (std::string(c.what) == "a corrupt stream")
      EXPECT_EQ(r.err.rfind("mwc-convert: " + corrupt + ": corrupt gzip data: ", 0), 0u) << r.err;
    else
      EXPECT_EQ(r.err, c.err);
  }
  // A failed read writes no output.
  Folder d;
  EXPECT_EQ(run_program(kConvert, {data_path("convert/cut.clq.gz"), d / "out.txt"}, Run_options{}).status, 1);
  EXPECT_TRUE(entries(d.path).empty());
  for (const std::string& f : {corrupt, unnamed, with_empty, twice, trailing}) unlink(f.c_str());
}

}  // namespace
