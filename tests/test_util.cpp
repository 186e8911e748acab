/*
 * Runs programs and in-process calls with their output captured, and builds the files and graphs
 * that the checks feed them. Graph text reaches the loader through temp_file, whose caller unlinks
 * the path. run_program uses such files for the child's input, output and error, and reads the
 * last two back once the child has ended. random_graph gives one graph both as file text and as a
 * matrix, so a solver's answer on the text can be held against brute_force on the matrix.
 */
#include "tests/test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "driver/run.h"
#include "graph/reader.h"

std::string data_path(const std::string& name) { return std::string(MWC_TEST_DATA) + "/" + name; }

// Binary mode keeps compressed data byte for byte. A file that cannot be opened gives an empty
// string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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

std::string temp_file(const std::string& text) {
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char name[] = "/tmp/mwc-test-XXXXXX";
  const int fd = mkstemp(name);
  // ASSERT_ macros return without a value, so a function that returns a string has to use EXPECT_.
  EXPECT_GE(fd, 0);
  size_t done = 0;
  // One write may take only part of the data; the next goes on from the first byte not yet
  // written.
  while (done < text.size()) {
    const ssize_t k = write(fd, text.data() + done, text.size() - done);
    if (k <= 0) break;
    done += size_t(k);
  }
  close(fd);
  return name;
}

Run_output capture_output(const std::function<int()>& body) {
  std::stringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  Run_output r;
  r.status = body();
  // Put back before out and err are destroyed, or the global streams would keep pointers to dead
  // buffers.
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

Run_output run_in_process(const std::vector<std::string>& args, int64_t try_limit, Config base) {
  std::vector<const char*> argv{"mwc"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // The closing null is not counted in argc: 5 arguments make 7 entries and an argc of 6.
  argv.push_back(nullptr);
  base.try_limit = try_limit;
  return capture_output([&] { return run_main(int(argv.size()) - 1, argv.data(), base); });
}

Run_output run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdin_text) {
  Run_options o;
  o.stdin_text = stdin_text;
  return run_program(program, args, o);
}

Run_output run_program(const std::string& program, const std::vector<std::string>& args,
                       const Run_options& o) {
  const std::string in_path = o.stdin_path.empty() ? temp_file(o.stdin_text) : o.stdin_path;
  // With files instead of pipes the child can write any amount while the parent sleeps between
  // steps, and never blocks on a full pipe.
  const std::string out_path = temp_file(""), err_path = temp_file("");
  int broken[2] = {-1, -1};
  if (o.broken_stdout) {
    EXPECT_EQ(pipe(broken), 0);
    close(broken[0]);  // the reader is gone before the program starts
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(err, 2);
    // as from a terminal, whatever the test runner ignores
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
    if (o.close_stdout) {
      close(1);
    } else if (o.broken_stdout) {
      dup2(broken[1], 1);
      // An ignored signal stays ignored across execv, so the program sees its write fail with
      // EPIPE instead of being killed.
      signal(SIGPIPE, SIG_IGN);
    } else {
      const int out = o.stdout_path.empty() ? open(out_path.c_str(), O_WRONLY | O_TRUNC)
                                            : open(o.stdout_path.c_str(), O_WRONLY);
      dup2(out, 1);
    }
    if (o.file_size_limit >= 0) {
      // Likewise, a write past the limit fails with EFBIG instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit l{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &l);
    }
    if (o.address_space_limit >= 0) {
      struct rlimit l{rlim_t(o.address_space_limit), rlim_t(o.address_space_limit)};
      setrlimit(RLIMIT_AS, &l);
    }
    // putenv keeps the pointer itself; the strings in o.env outlive the execv, and only the
    // child's environment changes.
    for (const std::string& e : o.env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the unflushed stdio buffers
    // copied from the test process.
    _exit(127);
  }
  if (o.broken_stdout) close(broken[1]);
  std::vector<std::pair<double, std::function<void()>>> steps;
  for (const auto& [sig, at] : o.signals) steps.push_back({at, [pid, sig = sig] { kill(pid, sig); }});
  steps.insert(steps.end(), o.actions.begin(), o.actions.end());
  // Signals were added first, and a stable sort keeps them ahead of actions with the same time.
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  double slept = 0;
  for (const auto& [at, step] : steps) {
    // Times count from the start, so only the difference is slept: steps at 0.5 and 0.8 sleep 0.5
    // s, then 0.3 s.
    if (at > slept) usleep(useconds_t((at - slept) * 1e6));
    slept = std::max(slept, at);
    step();
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Run_output r;
  r.peak_rss_kb = usage.ru_maxrss;
  // Death by a signal is reported the way shells do: SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  if (o.stdin_path.empty()) unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

std::string temp_dir() {
  char name[] = "/tmp/mwc-test-dir-XXXXXX";
  EXPECT_NE(mkdtemp(name), nullptr);
  return name;
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Finds the spaces around the third field: "a b 12 d" becomes "a b * d". Text with just two spaces
// comes back unchanged.
std::string mask_time(const std::string& out) {
  const size_t first = out.find(' ');
  const size_t second = out.find(' ', first + 1);
  const size_t third = out.find(' ', second + 1);
  if (third == std::string::npos) return out;
  return out.substr(0, second + 1) + "*" + out.substr(third);
}

void load_text(const std::string& text, Graph& g) {
  const std::string path = temp_file(text);
  const Load_report r = load_graph(path, g);
  // Removed before the assertion, which returns from the function when it fails.
  unlink(path.c_str());
  ASSERT_EQ(r.status, Load_status::ok) << r.error;
}

void expect_same_graph(const Graph& a, const Graph& b) {
  ASSERT_EQ(a.n, b.n);
  // Comparing inside EXPECT_TRUE keeps a failure from printing whole arrays.
  EXPECT_TRUE(a.vertex_weight == b.vertex_weight);
  EXPECT_TRUE(a.vertex_neighbor_weight == b.vertex_neighbor_weight);
  EXPECT_TRUE(a.adj_begin == b.adj_begin);
  EXPECT_TRUE(a.adj_len == b.adj_len);
  EXPECT_TRUE(a.adj == b.adj);
  EXPECT_TRUE(a.twin == b.twin);
  EXPECT_TRUE(a.has_repeated == b.has_repeated);
  EXPECT_TRUE(a.remaining_vertex.vertices == b.remaining_vertex.vertices);
}

Random_graph random_graph(const Random_graph_shape& shape, uint64_t seed) {
  const uint32_t n = shape.n;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coin(0, 1);
  Random_graph g;
  g.n = n;
  g.weight.assign(n + 1, 0);
  g.adj.assign(n + 1, std::vector<bool>(n + 1, false));
  std::ostringstream edges;
  size_t m = 0;
  // Adding isolated on the left avoids unsigned wraparound in n - isolated. With n = 5 and
  // isolated = 2, u and v stop at 3, so 4 and 5 get no edges.
  for (uint32_t u = 1; u + shape.isolated <= n; ++u)
    for (uint32_t v = u + 1; v + shape.isolated <= n; ++v) {
      const double p = u == 1 ? shape.hub_density : shape.density;
      if (coin(rng) >= p) continue;
      g.adj[u][v] = g.adj[v][u] = true;
      edges << "e " << u << ' ' << v << '\n';
      ++m;
      if (coin(rng) < shape.repeat) {
        edges << "e " << v << ' ' << u << '\n';
        ++m;
      }
    }
  // Written after the edges because the problem line needs m, which counts lines, repeats
  // included.
  std::ostringstream text;
  text << "p edge " << n << ' ' << m << '\n';
  // Both ends are included: 3 to 7 gives a span of 5, so 3 plus 0..4. max_weight must not be below
  // min_weight.
  const uint64_t span = uint64_t(shape.max_weight - shape.min_weight) + 1;
  for (uint32_t v = 1; v <= n; ++v) {
    g.weight[v] = shape.min_weight + Weight(rng() % span);
    text << "v " << v << ' ' << g.weight[v] << '\n';
  }
  g.text = text.str() + edges.str();
  return g;
}

Weight brute_force(const Random_graph& g) {
  Weight best = 0;
  std::vector<uint32_t> chosen;
  // Extends the chosen clique only with higher-numbered vertices, so each clique is reached once,
  // in ascending order. Every sum is compared on entry, including the empty clique's 0. The work
  // can grow exponentially with n, so graphs must be small.
  std::function<void(uint32_t, Weight)> grow = [&](uint32_t from, Weight sum) {
    best = std::max(best, sum);
    for (uint32_t v = from; v <= g.n; ++v) {
      bool joined = true;
      for (uint32_t u : chosen) joined = joined && g.adj[u][v];
      if (!joined) continue;
      chosen.push_back(v);
      grow(v + 1, sum + g.weight[v]);
      // Undoes the choice, so the next v is tested against the same clique.
      chosen.pop_back();
    }
  };
  grow(1, 0);
  return best;
}
