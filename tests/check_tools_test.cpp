// mwc-check with the other programs: their outputs checked as they stand, a
// kernel's clique mapped back to the graph it came from, graphs in other
// formats, and graphs that can be read only once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/test_util.h"

namespace {

const std::string kPassed = "verifying...\nsolution verified.\n";

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

Run_output check(const std::vector<std::string>& args, const std::string& in = "") {
  return run_program(MWC_CHECK_BINARY, args, in);
}

// Writes text into the file (a FIFO: blocks until the program opens it).
void write_to(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (size_t done = 0; done < text.size();) {
    const ssize_t k = write(fd, text.data() + done, text.size() - done);
    if (k <= 0) break;
    done += size_t(k);
  }
  close(fd);
}

// A pipe whose reading end the program inherits (as /dev/fd/N) and whose
// writing end it does not, so that it sees the end of the text.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    EXPECT_EQ(fcntl(fds[0], F_SETFD, 0), 0);
  }
  ~Pipe() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  std::string path() const { return "/dev/fd/" + std::to_string(fds[0]); }
  void write_all(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t k = write(fds[1], text.data() + done, text.size() - done);
      if (k <= 0) break;
      done += size_t(k);
    }
    close(fds[1]);
    fds[1] = -1;
  }
};

// A graph that can be read once only: standard input from a pipe, a FIFO
// named as GRAPH, a pipe as a process substitution gives it (/dev/fd/N),
// and a kernel through a pipe. Before the copy these hung (a FIFO opened
// twice) or gave a wrong verdict (the second reading found nothing).
TEST(CheckNonSeekable, GraphReadOnce) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
  const std::string graph = read_file(data_path("bio-yeast.txt"));
  const std::string right = temp_file("the best found clique has weight 629\n32 380 439 539 674 959\n");
  const std::string heavier = temp_file("optimum 630\n32 380 439 539 674 959\n");
  const std::string no_clique = temp_file("32 380 439 539 674 958\n");
  const std::string heavier_err =
      "wrong answer: weight.\nverified weight of best solution is 629\nbut claimed weight of best solution is 630\n";
  const std::string no_clique_err = "wrong answer: violate clique property\nvertcies 32 and 958 are not adjacent.\n";
  struct Solution {
    std::string path;
    int status;
    std::string out, err;
  } solutions[] = {
      {right, 0, kPassed, ""},
      {heavier, 3, "verifying...\n", heavier_err},
      {no_clique, 3, "verifying...\n", no_clique_err},
  };
  for (const std::string kind : {"standard input", "FIFO", "/dev/fd"}) {
    for (const Solution& s : solutions) {
      SCOPED_TRACE(kind + ", " + s.path);
      const std::string dir = temp_dir();
      const std::string fifo = dir + "/graph";
      Pipe pipe;
      Run_options o;
      o.env = {"TMPDIR=" + dir};
      std::vector<std::string> args{pipe.path(), s.path};
      o.actions.push_back({0, [&] { pipe.write_all(graph); }});
      if (kind == "standard input") {
        o.stdin_path = pipe.path();
        args[0] = "-";
      } else if (kind == "FIFO") {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        args[0] = fifo;
        o.actions = {{0, [&] { write_to(fifo, graph); }}};
      }
      const Run_output r = run_program(MWC_CHECK_BINARY, args, o);
      EXPECT_EQ(r.status, s.status);
      EXPECT_EQ(r.out, s.out);
      EXPECT_EQ(r.err, s.err);
      // the copy went with the run
      unlink(fifo.c_str());
      EXPECT_EQ(rmdir(dir.c_str()), 0) << "a file was left in " << dir;
    }
  }
  for (const std::string& p : {right, heavier, no_clique}) unlink(p.c_str());

  // a kernel through a pipe, its clique checked against the original
  const std::string dir = temp_dir();
  const std::string kernel = dir + "/kernel.txt";
  ASSERT_EQ(run_program(MWC_REDUCE_BINARY, {data_path("bio-yeast.txt"), "500", kernel}).status, 0);
  const std::pair<const char*, int> kernel_solutions[] = {{"optimum 629\n6 10 13 14 16 19\n", 0},
                                                          {"optimum 629\n6 10 13 14 16 18\n", 3}};
  for (const auto& [solution, status] : kernel_solutions) {
    SCOPED_TRACE(solution);
    Pipe pipe;
    Run_options o;
    o.stdin_text = solution;
    o.actions.push_back({0, [&] { pipe.write_all(read_file(kernel)); }});
    const Run_output r =
        run_program(MWC_CHECK_BINARY, {data_path("bio-yeast.txt"), "-", "--kernel", pipe.path()}, o);
    EXPECT_EQ(r.status, status) << r.err;
  }
  remove_tree(dir);
}

// A signal while a piped graph loads ends the run and removes the copy.
TEST(CheckNonSeekable, SignalRemovesTheCopy) {
  signal(SIGPIPE, SIG_IGN);
  const std::string graph = read_file(data_path("bio-yeast.txt"));
  const std::string dir = temp_dir();
  const std::string solution = temp_file("optimum 629\n32 380 439 539 674 959\n");
  Pipe pipe;
  Run_options o;
  o.env = {"TMPDIR=" + dir};
  o.actions.push_back({0, [&] {
                         ASSERT_EQ(write(pipe.fds[1], graph.data(), graph.size() / 2), ssize_t(graph.size() / 2));
                       }});
  o.signals = {{SIGINT, 0.5}};
  o.actions.push_back({0.6, [&] { pipe.write_all(""); }});
  const Run_output r = run_program(MWC_CHECK_BINARY, {pipe.path(), solution}, o);
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(rmdir(dir.c_str()), 0) << "the copy was left in " << dir;
  unlink(solution.c_str());
}

// mwc, mwc-exact (text, JSON, --output) and a plain list on one graph: each
// passes as it stands, and each with a wrong weight or a wrong vertex fails.
TEST(CheckTools, ReadsEveryProgramsOutput) {
  const std::string g = data_path("bio-yeast.txt");
  const Run_output mwc = run_program(MWC_BINARY, {g, "1", "2", "1", "64"});
  const Run_output text = run_program(MWC_EXACT_BINARY, {g, "--threads", "2"});
  const Run_output json = run_program(MWC_EXACT_BINARY, {g, "--threads", "2", "--json"});
  const std::string dir = temp_dir();
  const std::string file = dir + "/exact.out";
  const Run_output to_file = run_program(MWC_EXACT_BINARY, {g, "--threads", "2", "--output", file});
  for (const Run_output* r : {&mwc, &text, &json, &to_file}) ASSERT_EQ(r->status, 0) << r->err;
  ASSERT_EQ(text.out, "optimum 629\n32 380 439 539 674 959\n");

  struct Case {
    const char* what;
    std::string solution;
    int status;
    std::string out;
  } cases[] = {
      {"mwc", mwc.out, 0, kPassed},
      {"mwc-exact", text.out, 0, kPassed},
      {"mwc-exact --json", json.out, 0, kPassed},
      {"mwc-exact --output", read_file(file), 0, kPassed},
      {"a list", "959 674 539 439 380 32\n", 0, kPassed + "clique weight 629 (no weight was claimed)\n"},
      {"mwc-exact, heavier", "optimum 630\n32 380 439 539 674 959\n", 3, "verifying...\n"},
      {"mwc-exact --json, heavier",
       json.out.substr(0, json.out.find(',')) == "{\"weight\":629"
           ? "{\"weight\":630" + json.out.substr(json.out.find(','))
           : "",
       3, "verifying...\n"},
      {"a list, one vertex changed", "959 674 539 439 380 31\n", 3, "verifying...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run_output r = check({g, "-"}, c.solution);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  remove_tree(dir);
}

// mwc-reduce, a solver on the kernel, mwc-check on the original graph:
// the clique's kernel numbers are mapped through the kernel's "c v" lines.
TEST(CheckTools, KernelCliqueCheckedOnTheOriginal) {
  const std::string g = data_path("bio-yeast.txt");
  const std::string dir = temp_dir();
  const std::string kernel = dir + "/kernel.txt";
  ASSERT_EQ(run_program(MWC_REDUCE_BINARY, {g, "500", kernel}).status, 0);
  const Run_output exact = run_program(MWC_EXACT_BINARY, {kernel, "--threads", "2"});
  const Run_output mwc = run_program(MWC_BINARY, {kernel, "1", "2", "1", "64"});
  ASSERT_EQ(exact.status, 0);
  ASSERT_EQ(mwc.status, 0);
  ASSERT_EQ(exact.out.substr(0, 12), "optimum 629\n");

  for (const Run_output* r : {&exact, &mwc}) {
    const Run_output on_original = check({g, "-", "--kernel", kernel}, r->out);
    EXPECT_EQ(on_original.status, 0) << on_original.err;
    EXPECT_EQ(on_original.out, kPassed);
    EXPECT_EQ(check({kernel, "-"}, r->out).status, 0);
    // the kernel's numbers are not the original's
    EXPECT_EQ(check({g, "-"}, r->out).status, 3);
  }
  // a heavier claim fails on the original's weights
  std::string heavier = exact.out;
  heavier.replace(0, 11, "optimum 630");
  const Run_output r = check({g, "-", "--kernel=" + kernel}, heavier);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "wrong answer: weight.\nverified weight of best solution is 629\nbut claimed weight of best solution is 630\n");
  remove_tree(dir);
}

// What --kernel refuses: a kernel without its map or with a broken one (an
// error, exit 1), a vertex outside the kernel (a wrong answer, exit 3).
TEST(CheckTools, KernelMapFaults) {
  const std::string g = data_path("check/k4.txt");
  const std::string head = "p edge 2 1\nv 1 1\nv 2 2\ne 1 2\n";
  struct Case {
    const char* what;
    std::string kernel;
    std::string solution;
    int status;
    std::string err;  // after "KERNEL" for status 1
  } cases[] = {
      {"maps to the original's 1 and 2", "c v 1 1\nc v 2 2\n" + head, "3\n1 2\n", 0, ""},
      {"maps to 3 and 5, not joined", "c v 1 3\nc v 2 5\n" + head, "1 2\n", 3,
       "wrong answer: violate clique property\nvertcies 3 and 5 are not adjacent.\n"},
      {"other comments and blank lines around the map", "c kernel\n\nc v 2 4\nc x\nc v 1 3\n" + head, "7\n2 1\n", 0,
       ""},
      {"maps outside the original", "c v 1 1\nc v 2 6\n" + head, "1 2\n", 3,
       "wrong answer: vertex 6 is not a vertex of the graph (1..5)\n"},
      {"a vertex outside the kernel", "c v 1 1\nc v 2 2\n" + head, "1 3\n", 3,
       "wrong answer: vertex 3 is not a vertex of the kernel (1..2)\n"},
      {"no map", head, "1\n", 1,
       ": no \"c v NEW INPUT\" lines before the problem line (they are written by mwc-reduce and by mwc-convert "
       "--renumber)\n"},
      {"a vertex the map leaves out", "c v 1 1\n" + head, "1 2\n", 1,
       ": no \"c v 2 INPUT\" line for kernel vertex 2\n"},
      {"a map line without its INPUT", "c v 1 1\nc v 2\n" + head, "1\n", 1,
       ":2: expected \"c v NEW INPUT\" with two vertex numbers\n"},
      {"a map line with more", "c v 1 1 x\n" + head, "1\n", 1, ":1: expected \"c v NEW INPUT\": text after INPUT\n"},
      {"a negative number", "c v 1 -1\n" + head, "1\n", 1, ":1: expected \"c v NEW INPUT\" with two vertex numbers\n"},
      {"a vertex outside the kernel", "c v 3 1\n" + head, "1\n", 1, ":1: kernel vertex 3 is outside 1..2\n"},
      {"a vertex mapped twice", "c v 1 1\nc v 1 2\n" + head, "1\n", 1, ":2: kernel vertex 1 is mapped twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kernel = temp_file(c.kernel);
    const Run_output r = check({g, "-", "--kernel", kernel}, c.solution);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.status == 1 ? "mwc-check: " + kernel + c.err : c.err);
    // a fault of the kernel is found before the check starts
    EXPECT_EQ(r.out, c.status == 0 ? kPassed : c.status == 1 ? "" : "verifying...\n");
    unlink(kernel.c_str());
  }
  const Run_output missing = check({g, "-", "--kernel", "/nonexistent/kernel"}, "1\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "mwc-check: cannot open kernel file /nonexistent/kernel: No such file or directory\n");
}

// A SNAP edge list with sparse ids: mwc-convert says how many vertices its
// kept ids leave isolated and suggests --renumber; the renumbered graph's
// "c v" lines take mwc's and mwc-exact's cliques back to the edge list,
// whose format is told from its content or given with --format.
TEST(CheckTools, RenumberedEdgeListCheckedOnTheOriginal) {
  const std::string list = data_path("convert/ca-GrQc.txt");
  const std::string dir = temp_dir();
  const std::string kept = dir + "/kept.txt", renumbered = dir + "/renumbered.txt";
  const Run_output k = run_program(MWC_CONVERT_BINARY, {list, kept});
  ASSERT_EQ(k.status, 0);
  EXPECT_EQ(k.err,
            "mwc-convert: note: 20955 of the 26196 vertices are isolated: ids that no edge names, since an edge "
            "list's ids are kept as they stand; --renumber numbers the ids densely and writes the map as \"c v NEW "
            "INPUT\" lines (mwc-check --kernel reads them)\n");
  const Run_output rn = run_program(MWC_CONVERT_BINARY, {"--renumber", list, renumbered});
  ASSERT_EQ(rn.status, 0);
  EXPECT_EQ(rn.err, "");

  const Run_output mwc = run_program(MWC_BINARY, {renumbered, "1", "2", "1", "64"});
  const Run_output exact = run_program(MWC_EXACT_BINARY, {renumbered, "--json", "--threads", "2"});
  ASSERT_EQ(mwc.status, 0);
  ASSERT_EQ(exact.status, 0);
  for (const Run_output* r : {&mwc, &exact}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{list, "-", "--kernel", renumbered},
          std::vector<std::string>{"--format", "edgelist", list, "-", "--kernel", renumbered}}) {
      const Run_output c = check(args, r->out);
      EXPECT_EQ(c.status, 0) << c.err;
      EXPECT_EQ(c.out, kPassed);
    }
    EXPECT_EQ(check({renumbered, "-"}, r->out).status, 0);
  }
  // the weights are the renumbered graph's: a claim one heavier fails
  std::string heavier = exact.out;
  const size_t comma = heavier.find(',');
  const long w = std::stol(heavier.substr(10, comma - 10));
  heavier = "{\"weight\":" + std::to_string(w + 1) + heavier.substr(comma);
  const Run_output h = check({list, "-", "--kernel", renumbered}, heavier);
  EXPECT_EQ(h.status, 3);
  EXPECT_NE(h.err.find("but claimed weight of best solution is " + std::to_string(w + 1)), std::string::npos);

  // vertices 1 2 3 of the renumbered graph are the list's 3466, 937 and
  // 5233 (its first ids): the verdict names the list's ids, the first pair
  // in their order that no edge joins
  const Run_output pair = check({list, "-", "--kernel", renumbered}, "1 2 3\n");
  EXPECT_EQ(pair.status, 3);
  EXPECT_EQ(pair.err, "wrong answer: violate clique property\nvertcies 937 and 5233 are not adjacent.\n");
  EXPECT_EQ(check({list, "-", "--kernel", renumbered}, "1 26000\n").err,
            "wrong answer: vertex 26000 is not a vertex of the kernel (1..5242)\n");

  // a kernel of the renumbered graph maps to its numbers, not to the list's
  // ids: refused against the list, checked against the renumbered graph
  const std::string kernel = dir + "/kernel.txt";
  ASSERT_EQ(run_program(MWC_REDUCE_BINARY, {renumbered, "3000", kernel}).status, 0);
  const Run_output on_kernel = run_program(MWC_EXACT_BINARY, {kernel, "--threads", "2"});
  ASSERT_EQ(on_kernel.status, 0);
  const Run_output refused = check({list, "-", "--kernel", kernel}, on_kernel.out);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("mwc-check: " + kernel + " is not " + list + " as mwc-convert --renumber numbers it (",
                              0),
            0u)
      << refused.err;
  const Run_output passed = check({renumbered, "-", "--kernel", kernel}, on_kernel.out);
  EXPECT_EQ(passed.status, 0) << passed.err;
  EXPECT_EQ(passed.out, kPassed);
  // the same renumbering with one id changed is refused too
  std::string changed = read_file(renumbered);
  changed.replace(changed.find("c v 2 937\n"), 10, "c v 2 938\n");
  const std::string other = temp_file(changed);
  const Run_output c = check({list, "-", "--kernel", other}, "1 2\n");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("(its vertex 2 is id 938, the renumbering's is id 937); "), std::string::npos) << c.err;
  unlink(other.c_str());
  remove_tree(dir);
}

// Graphs in the other formats without a kernel: the numbers are those
// mwc-convert and mwc-exact --format give the file.
TEST(CheckTools, OtherFormats) {
  const std::string edges = temp_file("# a triangle 1 2 3 and the edge 3 7\n1 2\n2 3\n3 1\n3 7\n");
  const std::string graph_named_metis = temp_dir() + "/k4.graph";
  ASSERT_EQ(symlink(data_path("check/k4.txt").c_str(), graph_named_metis.c_str()), 0);
  const std::string mtx = temp_file(
      "%%MatrixMarket matrix coordinate pattern symmetric\n4 4 3\n2 1\n3 1\n3 2\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string solution;
    int status;
    std::string err;
  } cases[] = {
      // mod200 weights: vertex v weighs v + 1
      {"edge list told by its content", {edges, "-"}, "9\n1 2 3\n", 0, ""},
      {"edge list, a list", {edges, "-"}, "3 7\n", 0, ""},
      {"edge list, no clique", {edges, "-"}, "1 2 3 7\n", 3,
       "wrong answer: violate clique property\nvertcies 1 and 7 are not adjacent.\n"},
      {"edge list, a vertex listed twice", {edges, "-"}, "3 3\n", 3,
       "wrong answer: violate clique property\nvertcies 3 and 3 are not adjacent.\n"},
      {"edge list, an id that no edge names is a vertex", {edges, "-"}, "5\n4\n", 0, ""},
      {"edge list, beyond the largest id", {edges, "-"}, "9\n1 8\n", 3,
       "wrong answer: vertex 8 is not a vertex of the graph (1..7)\n"},
      {"Matrix Market told by its header", {mtx, "-"}, "optimum 9\n1 2 3\n", 0, ""},
      {"an edge list read as Matrix Market", {"--format", "mtx", edges, "-"}, "9\n1 2 3\n", 1, ""},
      // the name's extension and the content together
      {"DIMACS by its name", {data_path("convert/plain.clq"), "-"}, "5 1 2\n", 3,
       "wrong answer: violate clique property\nvertcies 2 and 5 are not adjacent.\n"},
      {"DIMACS by its name, compressed", {data_path("convert/plain.clq.gz"), "-"}, "5\n1 2\n", 0, ""},
      {"METIS by its name and a first line of numbers", {data_path("convert/plain.graph"), "-"}, "10\n1 2 4\n", 0, ""},
      {"the solver's format named .graph", {graph_named_metis, "-"}, "10\n1 2 3 4\n", 0, ""},
      {"an edge list read in the solver's format", {"--format", "solver", edges, "-"}, "9\n1 2 3\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run_output r = check(c.args, c.solution);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(0, kPassed.size()), kPassed);
    } else if (c.status == 3) {
      EXPECT_EQ(r.err, c.err);
    } else if (c.status == 1) {
      EXPECT_EQ(r.err.rfind("mwc-check: ", 0), 0u) << r.err;
    }
  }
  // mwc-exact --format's clique of the edge list checks against it
  const Run_output exact = run_program(MWC_EXACT_BINARY, {edges, "--format", "edgelist", "--threads", "1"});
  ASSERT_EQ(exact.status, 0);
  EXPECT_EQ(exact.out, "optimum 12\n3 7\n");
  EXPECT_EQ(check({edges, "-"}, exact.out).status, 0);
  unlink(edges.c_str());
  unlink(mtx.c_str());
  remove_tree(folder_of(graph_named_metis));
}

}  // namespace
