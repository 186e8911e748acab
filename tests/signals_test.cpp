// Signals and broken outputs at each stage of every program: nothing the
// program made is left behind, an output is either complete or not there
// (an older file of that name untouched), an interrupted run ends with
// 128 + the signal's number, and a pipe whose reader has gone or a file size
// limit is a write error, not a silent death.
//
// Each stage is reached by what the program waits for, not by timing where
// it can be: reading is a FIFO that the test holds open, writing is seen
// from the temporary file, which has grown past the first buffer of a large
// output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "tests/test_util.h"

namespace {

const std::string kMwc = MWC_BINARY, kConvert = MWC_CONVERT_BINARY, kReduce = MWC_REDUCE_BINARY,
                  kGen = MWC_GEN_BINARY, kExact = MWC_EXACT_BINARY, kCheck = MWC_CHECK_BINARY;

// A wait for something that must happen: long enough for the sanitizer
// build on a loaded machine.
constexpr double kPatience = 240;

// Polls `done` until it holds; false after kPatience seconds.
bool wait_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// How a program is started: standard input and output from descriptors of
// the test (-1: /dev/null in, a file out), every signal at its default.
struct Start {
  std::vector<std::string> args;  // the program first
  int in = -1, out = -1;
  std::vector<std::string> env;   // "NAME=VALUE"
  long file_size_limit = -1;      // RLIMIT_FSIZE in bytes
  std::vector<int> ignored;       // signals ignored from the start (nohup)
};

struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

Child start(const Start& s) {
  Child c;
  c.out_path = temp_file("");
  c.err_path = temp_file("");
  c.pid = fork();
  if (c.pid == 0) {
    const int in = s.in >= 0 ? s.in : open("/dev/null", O_RDONLY);
    const int out = s.out >= 0 ? s.out : open(c.out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(c.err_path.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    for (int sig : s.ignored) signal(sig, SIG_IGN);
    if (s.file_size_limit >= 0) {
      struct rlimit l{rlim_t(s.file_size_limit), rlim_t(s.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &l);
    }
    for (const std::string& e : s.env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return c;
}

// Waits for the child (killed after kPatience seconds, a failure): its
// status as a shell shows it, 128 + N for death by signal N (0 for one
// that was waited for already).
Run_output finish(const Child& c) {
  int status = 0;
  const bool ended = wait_until([&] {
    const pid_t got = waitpid(c.pid, &status, WNOHANG);
    return got == c.pid || got < 0;
  });
  if (!ended) {
    ADD_FAILURE() << "the program did not end";
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
  }
  Run_output r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(c.out_path);
  r.err = read_file(c.err_path);
  unlink(c.out_path.c_str());
  unlink(c.err_path.c_str());
  return r;
}

// A pipe whose ends the children do not inherit (but as their standard
// input or output).
void make_pipe(int fds[2]) { ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0); }

// Opens a FIFO for writing once the program has opened it for reading.
int open_fifo_writer(const std::string& path) {
  int fd = -1;
  wait_until([&] { return (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
  return fd;
}

// The last line of s, with its line break (mwc-reduce tells the kernel's
// size on standard error before it writes).
std::string last_line(const std::string& s) {
  if (s.size() < 2) return s;
  const size_t at = s.rfind('\n', s.size() - 2);
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The temporary that an output OUT in `dir` is written to, if it exists,
// and its size.
bool temp_of(const std::string& dir, const std::string& out, off_t& size) {
  for (const std::string& name : entries(dir))
    if (name.rfind("." + out + ".tmp-", 0) == 0) {
      struct stat st;
      if (stat((dir + "/" + name).c_str(), &st) != 0) return false;
      size = st.st_size;
      return true;
    }
  return false;
}

// Polls (without sleeping) until the child's temporary for `out` in `dir`
// has data, stops the child, and tells whether it stopped with its
// temporary still there (false: it had finished, or ended).
bool stopped_while_writing(const Child& c, const std::string& dir, const std::string& out) {
  off_t size = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  for (;;) {
    if (temp_of(dir, out, size) && size > 0) break;
    siginfo_t info{};
    if (waitid(P_PID, c.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == c.pid) return false;
    if (std::chrono::steady_clock::now() > until) return false;
  }
  kill(c.pid, SIGSTOP);
  int status = 0;
  if (waitpid(c.pid, &status, WUNTRACED) != c.pid || !WIFSTOPPED(status)) {
    // it ended before the stop: the status is lost, and the run is tried again
    return false;
  }
  return temp_of(dir, out, size);
}

// The inputs, made once: a graph large enough that writing its conversion
// or its kernel takes many buffers, and a small dense one on which the
// exact search runs far longer than any test waits.
class Signals : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);  // a program that died does not end the test
    inputs_ = new std::string(temp_dir());
    const Run_output big = run_program(kGen, {"uniform", "200000", "3000000", "-o", *inputs_ + "/big.txt"});
    ASSERT_EQ(big.status, 0) << big.err;
    const Run_output hard = run_program(kGen, {"uniform", "400", "72000", "-o", *inputs_ + "/hard.txt"});
    ASSERT_EQ(hard.status, 0) << hard.err;
  }
  static void TearDownTestSuite() {
    remove_tree(*inputs_);
    delete inputs_;
  }
  static std::string input(const std::string& name) { return *inputs_ + "/" + name; }

  // The case's own folder, for its output alone.
  void SetUp() override { dir_ = temp_dir(); }
  void TearDown() override { remove_tree(dir_); }
  std::string dir_;

 private:
  static std::string* inputs_;
};
std::string* Signals::inputs_ = nullptr;

enum class Stage { reading, searching, writing };

const char* stage_name(Stage s) {
  return s == Stage::reading ? "reading" : s == Stage::searching ? "searching" : "writing";
}

// The programs that write an output file, each signal at each of its
// stages. OUT exists beforehand with other contents: a run that does not
// complete leaves it as it was, and the folder holds nothing else.
TEST_F(Signals, OutputFilePrograms) {
  const std::string old_text = "an older file\n";
  struct Case {
    std::string program;
    Stage stage;
    // the arguments after the program, given the graph path and OUT
    std::function<std::vector<std::string>(const std::string&, const std::string&)> args;
  };
  const auto convert = [](const std::string& g, const std::string& out) {
    return std::vector<std::string>{"--format", "dimacs", g, out};
  };
  const auto reduce = [](const std::string& g, const std::string& out) {
    return std::vector<std::string>{g, "0", out};
  };
  const auto gen = [](const std::string&, const std::string& out) {
    return std::vector<std::string>{"uniform", "200000", "3000000", "-o", out};
  };
  const auto exact = [](const std::string& g, const std::string& out) {
    return std::vector<std::string>{g, "--threads", "1", "--time", "600", "--output", out};
  };
  const std::vector<Case> cases = {
      {kConvert, Stage::reading, convert}, {kConvert, Stage::writing, convert},
      {kReduce, Stage::reading, reduce},   {kReduce, Stage::writing, reduce},
      {kGen, Stage::writing, gen},         {kExact, Stage::reading, exact},
      {kExact, Stage::searching, exact},
  };
  const std::string graph = read_file(input("big.txt")).substr(0, 1 << 20);
  for (const Case& c : cases) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(c.program + " " + stage_name(c.stage) + ", signal " + std::to_string(sig));
      const std::string out = dir_ + "/out.txt";
      write_text(out, old_text);
      const std::string fifo = input("fifo");
      const std::string graph_path = c.stage == Stage::reading     ? fifo
                                     : c.stage == Stage::searching ? input("hard.txt")
                                                                   : input("big.txt");
      if (c.stage == Stage::reading) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      }
      Start s;
      s.args = c.args(graph_path, out);
      s.args.insert(s.args.begin(), c.program);
      Child child = start(s);
      int writer = -1;
      off_t size = 0;
      if (c.stage == Stage::writing) {
        // Stopped (SIGSTOP) once its temporary has data, and seen stopped
        // with the temporary still there: then the signal comes while it
        // writes. A run that got past its rename first is tried again.
        for (int attempt = 0;; ++attempt) {
          ASSERT_LT(attempt, 5) << "the program never was seen writing";
          if (stopped_while_writing(child, dir_, "out.txt")) break;
          kill(child.pid, SIGCONT);
          finish(child);
          write_text(out, old_text);
          child = start(s);
        }
      } else if (c.stage == Stage::reading) {
        // the program is reading: it has opened the FIFO and waits for its end
        writer = open_fifo_writer(fifo);
        EXPECT_GE(writer, 0);
        if (writer >= 0) {
          fcntl(writer, F_SETFL, 0);
          EXPECT_EQ(write(writer, graph.data(), 1 << 16), 1 << 16);
        }
      } else {
        // the graph loads in a moment, and the search outlasts any wait
        EXPECT_TRUE(wait_until([&] { return temp_of(dir_, "out.txt", size); }));
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      kill(child.pid, sig);
      kill(child.pid, SIGCONT);
      const Run_output r = finish(child);
      if (writer >= 0) close(writer);
      unlink(fifo.c_str());
      EXPECT_EQ(r.status, 128 + sig) << r.err;
      EXPECT_EQ(entries(dir_), std::set<std::string>{"out.txt"});
      const bool graceful = c.program == kExact && c.stage == Stage::searching && sig != SIGHUP;
      if (graceful) {
        // the search stopped, and its result was written in full
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(std::regex_match(read_file(out), std::regex("best [0-9]+, upper bound [0-9]+\n[0-9 ]+\n")))
            << read_file(out);
      } else {
        EXPECT_EQ(read_file(out), old_text);
      }
    }
  }
}

// A signal ignored from the start (nohup) stays ignored: the run goes on
// and completes.
TEST_F(Signals, IgnoredSignalStaysIgnored) {
  const std::string graph = "p edge 3 3\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 3\ne 1 3\n";
  const std::string fifo = input("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Start s;
  s.args = {kConvert, "--format", "dimacs", fifo, dir_ + "/out.txt"};
  s.ignored = {SIGHUP};
  const Child child = start(s);
  const int writer = open_fifo_writer(fifo);
  ASSERT_GE(writer, 0);
  fcntl(writer, F_SETFL, 0);
  EXPECT_EQ(write(writer, graph.data(), 20), 20);
  kill(child.pid, SIGHUP);
  EXPECT_EQ(write(writer, graph.data() + 20, graph.size() - 20), ssize_t(graph.size() - 20));
  close(writer);
  const Run_output r = finish(child);
  unlink(fifo.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir_ + "/out.txt").rfind("p edge 3 3\n"), 0u);
  EXPECT_EQ(entries(dir_), std::set<std::string>{"out.txt"});
}

// mwc's copy of a graph on standard input goes on every signal, while the
// graph comes in and during the search; a first SIGINT or SIGTERM in the
// search stops it and the run finishes.
TEST_F(Signals, MwcCopyOfStandardInput) {
  const std::string graph = read_file(data_path("facebook.txt"));
  for (Stage stage : {Stage::reading, Stage::searching}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(stage_name(stage)) + ", signal " + std::to_string(sig));
      int in[2];
      make_pipe(in);
      Start s;
      s.args = {kMwc, "-", "1", "1000", "1", "64"};
      s.in = in[0];
      s.env = {"TMPDIR=" + dir_};
      const Child child = start(s);
      close(in[0]);
      fcntl(in[1], F_SETFL, 0);
      if (stage == Stage::reading) {
        EXPECT_EQ(write(in[1], graph.data(), graph.size() / 2), ssize_t(graph.size() / 2));
        EXPECT_TRUE(wait_until([&] { return !entries(dir_).empty(); }));
      } else {
        EXPECT_EQ(write(in[1], graph.data(), graph.size()), ssize_t(graph.size()));
        close(in[1]);
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      kill(child.pid, sig);
      const Run_output r = finish(child);
      if (stage == Stage::reading) close(in[1]);
      EXPECT_EQ(r.status, 128 + sig) << r.err;
      EXPECT_TRUE(entries(dir_).empty());
      if (stage == Stage::searching && sig != SIGHUP) {
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("\nverifying...\nsolution verified.\nthe best found clique has weight "),
                  std::string::npos)
            << r.out;
      } else {
        EXPECT_EQ(r.out, "1 ");
      }
    }
  }
}

// mwc-check copies a piped graph as mwc does; a signal while it comes in
// removes the copy.
TEST_F(Signals, CheckCopyOfStandardInput) {
  const std::string graph = read_file(data_path("facebook.txt"));
  const std::string solution = temp_file("the best found clique has weight 1\n1 \n");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int in[2];
    make_pipe(in);
    Start s;
    s.args = {kCheck, "-", solution};
    s.in = in[0];
    s.env = {"TMPDIR=" + dir_};
    const Child child = start(s);
    close(in[0]);
    fcntl(in[1], F_SETFL, 0);
    EXPECT_EQ(write(in[1], graph.data(), graph.size() / 2), ssize_t(graph.size() / 2));
    EXPECT_TRUE(wait_until([&] { return !entries(dir_).empty(); }));
    kill(child.pid, sig);
    const Run_output r = finish(child);
    close(in[1]);
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_TRUE(entries(dir_).empty());
  }
  unlink(solution.c_str());
}

// A copy that cannot be made: the graph cannot be read, as a file that
// cannot be opened.
TEST_F(Signals, MwcWithoutRoomForTheCopy) {
  Start s;
  s.args = {kMwc, "-", "5", "1", "1", "64"};
  s.env = {"TMPDIR=" + dir_ + "/missing"};
  const Run_output r = finish(start(s));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "5 in_file error\n");
  EXPECT_EQ(r.err.rfind("mwc: cannot make a temporary copy of - in " + dir_ + "/missing: ", 0), 0u) << r.err;
}

// Standard output a pipe whose reader has gone, SIGPIPE at its default:
// "write error: Broken pipe", status 1, and mwc's copy of standard input
// removed (its reader goes after the seed, while the graph loads).
TEST_F(Signals, BrokenPipeIsAWriteError) {
  const std::string triangle = "p edge 3 3\nv 1 1\nv 2 2\nv 3 3\ne 1 2\ne 2 3\ne 1 3\n";
  const std::string small = temp_file(triangle);
  const Run_output solved = run_program(kMwc, {small, "1", "1", "1", "64"});
  ASSERT_EQ(solved.status, 0) << solved.err;
  const std::string solution = temp_file(solved.out);
  const std::vector<std::vector<std::string>> runs = {
      {kExact, small},
      {kConvert, "--format", "dimacs", small},
      {kReduce, small, "0"},
      {kGen, "uniform", "10", "20"},
      {kCheck, small, solution},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    int out[2];
    make_pipe(out);
    close(out[0]);
    Start s;
    s.args = args;
    s.out = out[1];
    const Child child = start(s);
    close(out[1]);
    const Run_output r = finish(child);
    const std::string name = args[0].substr(args[0].rfind('/') + 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), name + ": write error: " + std::strerror(EPIPE) + "\n") << r.err;
  }
  {
    int in[2], out[2];
    make_pipe(in);
    make_pipe(out);
    Start s;
    s.args = {kMwc, "-", "1", "1", "1", "64"};
    s.in = in[0];
    s.out = out[1];
    s.env = {"TMPDIR=" + dir_};
    const Child child = start(s);
    close(in[0]);
    close(out[1]);
    char seed[2];
    EXPECT_EQ(read(out[0], seed, 2), 2);
    close(out[0]);
    const std::string graph = read_file(data_path("facebook.txt"));
    EXPECT_EQ(write(in[1], graph.data(), graph.size()), ssize_t(graph.size()));
    close(in[1]);
    const Run_output r = finish(child);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("mwc: write error: ") + std::strerror(EPIPE) + "\n");
    EXPECT_TRUE(entries(dir_).empty());
  }
  unlink(small.c_str());
  unlink(solution.c_str());
}

// A file size limit (ulimit -f), SIGXFSZ at its default: the output's
// write fails with one line, status 1, nothing left and OUT as it was. The
// limit leaves room for the message, which goes to a file too.
TEST_F(Signals, FileSizeLimitIsAWriteError) {
  const std::string out = dir_ + "/out.txt";
  const std::vector<std::vector<std::string>> runs = {
      {kConvert, "--format", "dimacs", input("big.txt"), out},
      {kReduce, input("big.txt"), "0", out},
      {kGen, "uniform", "200000", "3000000", "-o", out},
      {kExact, input("hard.txt"), "--time", "0.2", "--json", "--output", out},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    write_text(out, "old\n");
    Start s;
    s.args = args;
    s.file_size_limit = 200;
    const Run_output r = finish(start(s));
    EXPECT_EQ(r.status, 1);
    const std::string name = args[0].substr(args[0].rfind('/') + 1);
    EXPECT_EQ(last_line(r.err).rfind(name + ": cannot write " + out, 0), 0u) << r.err;
    EXPECT_EQ(entries(dir_), std::set<std::string>{"out.txt"});
    EXPECT_EQ(read_file(out), "old\n");
  }
}

}  // namespace
