// The programs under an address space limit (RLIMIT_AS, set in the child):
// at every limit from too little to plenty, each run either gives the
// result of a run without a limit or exits 1 with the program's message
// for running out of memory. Never a crash, an abort, a claim it cannot
// back, or a file left behind.
//
// AddressSanitizer reserves terabytes of shadow memory at start, so a
// sanitizer build cannot run under such limits at all: the table is
// skipped there.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define MWC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MWC_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

const std::string kMwc = MWC_BINARY, kExact = MWC_EXACT_BINARY, kReduce = MWC_REDUCE_BINARY,
                  kCheck = MWC_CHECK_BINARY, kGen = MWC_GEN_BINARY;

[[maybe_unused]] std::string last_line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

[[maybe_unused]] std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// The smallest limit, in steps of 256 KiB, under which the program starts
// at all (its --help): the limits of the table count from there, so that
// they mean the same on any machine's libraries.
[[maybe_unused]] long start_need(const std::string& program) {
  static std::map<std::string, long> known;
  if (known.count(program)) return known[program];
  for (long limit = 1l << 20;; limit += 1l << 18) {
    Run_options o;
    o.address_space_limit = limit;
    if (run_program(program, {"--help"}, o).status == 0 || limit >= (1l << 30)) return known[program] = limit;
  }
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  ASSERT_EQ(std::fclose(f), 0);
}

struct Graph_files {
  std::string dir, large, large_solution;
};

// A uniform graph with a planted clique, 19 MB of text: large enough for
// the reader's parallel parse, and mwc proves its optimum at once.
[[maybe_unused]] Graph_files generate_large() {
  Graph_files g;
  g.dir = temp_dir();
  g.large = g.dir + "/planted.txt";
  g.large_solution = g.dir + "/planted.sol";
  const std::string planted = g.dir + "/planted.clique";
  const Run_output r = run_program(kGen, {"uniform", "150000", "1200000", "--plant", "40", "-o", g.large,
                                          "--clique-out", planted});
  EXPECT_EQ(r.status, 0) << r.err;
  // "K WEIGHT" and the vertices: the weight alone on the first line for mwc-check
  const std::string clique = read_file(planted);
  write_file(g.large_solution, clique.substr(clique.find(' ') + 1));
  return g;
}

struct Case {
  const char* what;
  std::string program;
  std::vector<std::string> args;  // "OUT": a file in a folder of its own
  bool first_line_only;           // several threads: the clique may differ, not the weight
  long max_extra_mb;              // the largest limit above the start's need
};

TEST(MemoryLimits, EveryRunGivesTheResultOrSaysMemoryRanOut) {
#ifdef MWC_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address space limit";
#else
  const Graph_files g = generate_large();
  const std::string yeast = data_path("bio-yeast.txt"), facebook = data_path("facebook.txt"),
                    brock = data_path("exact/brock200_4.txt");
  const std::string yeast_solution = temp_file("629\n32 380 439 539 674 959\n");
  const Case cases[] = {
      {"mwc, small", kMwc, {yeast, "1", "5", "1", "64"}, false, 64},
      {"mwc, parallel load", kMwc, {g.large, "1", "5", "1", "64"}, false, 1024},
      {"mwc-exact, one thread", kExact, {facebook, "--threads", "1"}, false, 128},
      {"mwc-exact, dense", kExact, {brock, "--threads", "1"}, false, 128},
      {"mwc-exact, more threads than can be made", kExact, {facebook, "--threads", "200"}, true, 2048},
      {"mwc-exact, parallel load", kExact, {g.large, "--threads", "1"}, false, 1024},
      {"mwc-exact, parallel load, threads", kExact, {g.large, "--threads", "64"}, true, 2048},
      {"mwc-reduce", kReduce, {facebook, "100", "OUT"}, false, 128},
      {"mwc-reduce, parallel load", kReduce, {g.large, "3000", "OUT"}, false, 1024},
      {"mwc-check", kCheck, {yeast, yeast_solution}, false, 64},
      {"mwc-check, parallel load", kCheck, {g.large, g.large_solution}, false, 1024},
  };
  const double steps_mb[] = {0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768,
                             1024, 1536, 2048};
  const std::string out_dir = temp_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    std::string out_path;
    for (std::string& a : args)
      if (a == "OUT") a = out_path = out_dir + "/kernel.txt";
    const std::string name = c.program.substr(c.program.rfind('/') + 1);
    const std::string graph = args[0];
    const std::vector<std::string> messages = {name + ": " + graph + ": out of memory while loading the graph",
                                               name + ": out of memory",
                                               name + ": out of memory while checking the clique"};
    auto result_of = [&](const Run_output& r) {
      std::string out = c.first_line_only ? r.out.substr(0, r.out.find('\n')) : mask_time(r.out);
      if (!out_path.empty()) out += read_file(out_path);
      return out;
    };
    const Run_output plain = run_program(c.program, args, Run_options());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string expected = result_of(plain);
    if (!out_path.empty()) unlink(out_path.c_str());
    const long need = start_need(c.program);
    int ran_out = 0, finished = 0;
    for (double mb : steps_mb) {
      if (mb > double(c.max_extra_mb)) break;
      for (int run = 0; run < 2; ++run) {
        Run_options o;
        o.address_space_limit = need + long(mb * double(1 << 20));
        const Run_output r = run_program(c.program, args, o);
        SCOPED_TRACE("limit " + std::to_string(o.address_space_limit >> 10) + " KiB, run " + std::to_string(run));
        if (r.status == 0) {
          ++finished;
          EXPECT_EQ(result_of(r), expected);
        } else {
          ++ran_out;
          EXPECT_EQ(r.status, 1) << r.err;
          EXPECT_NE(std::find(messages.begin(), messages.end(), last_line(r.err)), messages.end()) << r.err;
          EXPECT_EQ(r.out.find("verified"), std::string::npos) << r.out;
          EXPECT_EQ(r.out.find("optimum"), std::string::npos) << r.out;
          // nothing written, and nothing of the output's temporary file left
          EXPECT_TRUE(entries(out_dir).empty()) << entries(out_dir)[0];
        }
        if (!out_path.empty()) unlink(out_path.c_str());
      }
    }
    // the table steps from too little to enough
    EXPECT_GT(ran_out, 0);
    EXPECT_GT(finished, 0);
  }
  remove_tree(out_dir);
  remove_tree(g.dir);
  unlink(yeast_solution.c_str());
#endif
}

}  // namespace
