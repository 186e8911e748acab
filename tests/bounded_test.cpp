// The exact run in bounded memory (mwc-exact --memory, stream/): the same
// output as the whole file loaded, on every mwc-gen model, in text, gzip
// and the binary graph file, with limits small enough that the kernel is
// found in many passes; the kernel of the passes against the in-memory
// peel; damaged binary files, bad text files and an interrupt mid-pass.
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>

#include "exact/bounded.h"
#include "exact/from_store.h"
#include "exact/greedy_start.h"
#include "graph/reader.h"
#include "stream/passes.h"
#include "tests/test_util.h"

namespace {

const char* const kExact = MWC_EXACT_BINARY;
const char* const kGen = MWC_GEN_BINARY;

void put64(std::string& s, size_t at, uint64_t x) {
  for (int i = 0; i < 8; ++i) s[at + size_t(i)] = char(x >> (8 * i));
}
void put32(std::string& s, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(x >> (8 * i));
}

// The checksum of everything after the header, into the header.
void seal(std::string& b) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.data() + 64), uInt(b.size() - 64));
  put32(b, 48, uint32_t(crc));
}

// The binary graph file of a loaded graph: its lists in store order.
std::string binary_of(const Graph& g, uint64_t loops = 0) {
  uint64_t entries = 0;
  for (Vertex v = 1; v <= g.n; ++v) entries += g.adj_len[v];
  const uint64_t padding = (8 - (4 * entries) % 8) % 8;
  std::string b(64 + 8 * (g.n + 1) + 4 * entries + padding + 8 * uint64_t(g.n), '\0');
  const unsigned char magic[8] = {0x89, 'M', 'W', 'C', 'G', 0x0D, 0x0A, 0x1A};
  std::memcpy(&b[0], magic, 8);
  put32(b, 8, 1);
  put32(b, 12, 64);
  put64(b, 16, g.n);
  put64(b, 24, entries / 2);
  put64(b, 52, loops);
  size_t at = 64, list = 64 + 8 * (size_t(g.n) + 1);
  uint64_t offset = 0;
  for (Vertex v = 1; v <= g.n; ++v) {
    put64(b, at, offset);
    at += 8;
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) put32(b, list + 4 * size_t(offset + k), g.list(v)[k] - 1);
    offset += g.adj_len[v];
  }
  put64(b, at, offset);
  const size_t weights = list + 4 * size_t(entries) + size_t(padding);
  for (Vertex v = 1; v <= g.n; ++v) put64(b, weights + 8 * size_t(v - 1), uint64_t(g.vertex_weight[v]));
  seal(b);
  return b;
}

Graph load(const std::string& path) {
  Graph g;
  const Load_report r = load_graph(path, g);
  EXPECT_EQ(r.status, Load_status::ok) << r.error;
  return g;
}

// The JSON without its times: the run's seconds and those of each improvement.
std::string without_seconds(const std::string& json) {
  return std::regex_replace(std::regex_replace(json, std::regex("\"seconds\":[0-9.]+,"), ""), std::regex("\\[[0-9]+\\.[0-9]+,"), "[t,");
}

// Inputs made once by mwc-gen: each model, small enough for many runs.
class Bounded : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(temp_dir());
    const std::vector<std::vector<std::string>> models = {
        {"uniform", "3000", "30000"},
        {"powerlaw", "20000", "120000", "2.1"},
        {"rmat", "14", "200000", "0.57", "0.19", "0.19"},
        {"uniform", "300", "20000", "--plant", "12"},
    };
    for (size_t i = 0; i < models.size(); ++i) {
      std::vector<std::string> args = models[i];
      const std::string text = *dir_ + "/g" + std::to_string(i) + ".txt";
      args.insert(args.end(), {"--seed", std::to_string(7 + i), "-o", text});
      const Run_output r = run_program(kGen, args);
      ASSERT_EQ(r.status, 0) << r.err;
      names_->push_back(models[i][0] + " " + models[i][1]);
      texts_->push_back(text);
    }
    // repeated edges, loops, comments, a line the pieces do not read (two
    // groups on it): the heaviest clique {2, 3, 4} of weight 21
    const std::string odd = *dir_ + "/odd.txt";
    write_text(odd, "c a comment\np edge 6 9\nv 1 1\nv 2 6\nv 3 7\nv 4 8\nv 5 2\nv 6 9\n"
                    "e 2 3\ne 3 2\ne 3 4\ne 4 4\ne 2 4 e 1 2\ne 5 6\ne 5 6\ne 1 6\n");
    names_->push_back("repeats and loops");
    texts_->push_back(odd);
  }
  static void TearDownTestSuite() {
    remove_tree(*dir_);
    delete dir_;
  }
  static std::string* dir_;
  static std::vector<std::string>* texts_;
  static std::vector<std::string>* names_;
};
std::string* Bounded::dir_ = nullptr;
std::vector<std::string>* Bounded::texts_ = new std::vector<std::string>();
std::vector<std::string>* Bounded::names_ = new std::vector<std::string>();

// Bytes just above the vertices' state: the edges fit only once few are left.
std::string tight_limit(const std::string& text) {
  return std::to_string(stream::state_bytes(load(text).n) + 4096);
}

TEST_F(Bounded, SameOutputAsTheWholeFileInEveryForm) {
  for (size_t i = 0; i < texts_->size(); ++i) {
    const std::string& text = (*texts_)[i];
    SCOPED_TRACE((*names_)[i]);
    const Run_output whole = run_program(kExact, {text, "--threads", "1", "--json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string gz = text + ".gz";
    ASSERT_EQ(std::system(("gzip -c " + text + " > " + gz).c_str()), 0);
    const std::string bin = text + ".bin";
    write_text(bin, binary_of(load(text)));
    for (const std::string& input : {text, gz, bin})
      for (const std::string& limit : {tight_limit(text), std::string("64M")}) {
        SCOPED_TRACE(input + " --memory " + limit);
        const Run_output r = run_program(kExact, {input, "--threads", "1", "--json", "--memory", limit});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(without_seconds(r.out), without_seconds(whole.out));
      }
    // on all threads the same optimum, proven
    const Run_output first = run_program(kExact, {text, "--threads", "1"});
    const Run_output many = run_program(kExact, {bin, "--threads", "4", "--memory", tight_limit(text)});
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out.substr(0, many.out.find('\n')), first.out.substr(0, first.out.find('\n')));
  }
}

// The kernel the passes leave is the in-memory peel's, against the same
// first clique, however small the memory given.
TEST_F(Bounded, PassesLeaveTheInMemoryKernel) {
  for (size_t i = 0; i < texts_->size(); ++i) {
    SCOPED_TRACE((*names_)[i]);
    const Graph g = load((*texts_)[i]);
    std::vector<Vertex> clique;
    const Weight W = exact::greedy_start(g, 16, clique);
    const exact::Peel peel = exact::peel_store(g, W);
    uint64_t entries = 0;
    for (Vertex v = 1; v <= g.n; ++v) entries += g.adj_len[v];
    // room for the vertices' state and: a few edges; the file's edges at
    // 6 bytes an entry (kept from the first pass on, the peel then in
    // memory); everything
    for (uint64_t limit : {stream::state_bytes(g.n) + 4096, stream::state_bytes(g.n) + 6 * entries, uint64_t(1) << 30}) {
      stream::Pass_options o;
      o.threads = 3;
      o.memory_limit = limit;
      const stream::Kernel_edges k = stream::find_kernel((*texts_)[i], o);
      ASSERT_TRUE(k.ok) << k.error;
      EXPECT_EQ(k.first_weight, W);
      EXPECT_EQ(k.first_clique, clique);
      std::vector<Vertex> kept;
      for (Vertex v = 1; v <= g.n; ++v)
        if (peel.kept[v]) kept.push_back(v);
      EXPECT_EQ(k.kept, kept);
      EXPECT_EQ(k.ends.size(), peel.entries);
      // a kernel whose edges and search graph do not fit is loaded with a warning
      EXPECT_EQ(k.warning.find("loaded anyway") != std::string::npos,
                stream::state_bytes(g.n) + 8 * k.ends.size() > limit);
      // the small limit peels the generated graphs over the file, pass after pass
      if (limit < stream::state_bytes(g.n) + 8192 && i + 1 < texts_->size()) {
        EXPECT_GT(k.passes, 4u);
      }
    }
  }
}

// A first clique searched among the hubs after the walks (on large files;
// here on all), then the kernel held as the search's graph or, when small,
// the heuristic phase on it: the same optimum as in memory, with the
// search over none, a few or all of the vertices, on one thread and on
// several, and a clique of the file.
TEST_F(Bounded, FirstCliqueAmongTheHubs) {
  // 16 stars of 100 light leaves, whose centers the walks start from,
  // and a heavy clique of 5, each with 20 leaves, that no walk reaches:
  // the search among the 40 hubs finds it
  const Vertex n = 16 * 101 + 5 * 21;
  std::vector<Weight> weight(size_t(n) + 1, 1);
  std::string edges;
  uint64_t m = 0;
  auto edge = [&](Vertex u, Vertex v) {
    edges += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
    ++m;
  };
  Vertex next = 1;
  for (int s = 0; s < 16; ++s) {
    const Vertex centre = next++;
    weight[centre] = 10;
    for (int l = 0; l < 100; ++l) edge(centre, next++);
  }
  std::vector<Vertex> heavy;
  for (int c = 0; c < 5; ++c) {
    heavy.push_back(next++);
    weight[heavy.back()] = 50;
    for (int l = 0; l < 20; ++l) edge(heavy.back(), next++);
  }
  for (size_t a = 0; a < heavy.size(); ++a)
    for (size_t b = a + 1; b < heavy.size(); ++b) edge(heavy[a], heavy[b]);
  std::string stars = "p edge " + std::to_string(n) + " " + std::to_string(m) + "\n";
  for (Vertex v = 1; v <= n; ++v) stars += "v " + std::to_string(v) + " " + std::to_string(weight[v]) + "\n";
  stars += edges;
  std::vector<std::string> files = *texts_, names = *names_;
  files.push_back(*dir_ + "/stars.txt");
  names.push_back("stars and a clique beside them");
  write_text(files.back(), stars);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(names[i]);
    exact::Pipeline_options whole;
    whole.threads = 1;
    const exact::Pipeline_result expected = exact::solve_graph(load(files[i]), whole);
    ASSERT_TRUE(expected.ok && expected.proven);
    const bool stars_graph = i + 1 == files.size();
    if (stars_graph) {
      ASSERT_EQ(expected.weight, 250);
    }
    for (uint32_t hubs : {0u, 2u, 40u, 100000u})
      for (int threads : {1, 3})
        for (uint64_t heuristic_entries : {uint64_t(0), uint64_t(1) << 23}) {
        SCOPED_TRACE(std::to_string(hubs) + " hubs, " + std::to_string(threads) + " threads, kernel " +
                     (heuristic_entries ? "to the heuristic phase" : "to the search"));
        exact::Bounded_options o;
        o.pipeline.threads = threads;
        o.pipeline.heuristic_max_entries = heuristic_entries;
        o.pipeline.settings.dense_start_vertices = hubs;
        o.pipeline.settings.dense_start_edges = 0;
        o.pipeline.settings.dense_start_seconds = 0.5;
        o.memory_limit = stream::state_bytes(load(files[i]).n) + 4096;
        const exact::Bounded_result b = exact::solve_file_bounded(files[i], o);
        ASSERT_TRUE(b.file_error.empty()) << b.file_error;
        const exact::Pipeline_result& r = b.result;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.proven);
        EXPECT_EQ(r.weight, expected.weight);
        if (stars_graph && hubs >= 40) {
          EXPECT_EQ(r.heuristic_weight, 250);
        }
        // the clique is one of the file's
        const Graph g = load(files[i]);
        Weight sum = 0;
        for (size_t a = 0; a < r.clique.size(); ++a) {
          sum += g.vertex_weight[Vertex(r.clique[a])];
          for (size_t b2 = a + 1; b2 < r.clique.size(); ++b2)
            EXPECT_NE(std::find(g.list(Vertex(r.clique[a])), g.list(Vertex(r.clique[a])) + g.adj_len[Vertex(r.clique[a])],
                                Vertex(r.clique[b2])),
                      g.list(Vertex(r.clique[a])) + g.adj_len[Vertex(r.clique[a])]);
        }
        EXPECT_EQ(sum, r.weight);
      }
  }
}

// The check of a clique against the file, text and binary, repeated
// edges counted once.
TEST(BoundedFiles, CliqueCheckedAgainstTheFile) {
  const std::string text = temp_file("p edge 5 6\nv 1 3\nv 2 4\nv 3 5\nv 4 1\nv 5 2\ne 1 2\ne 2 3\ne 1 3\ne 3 4\ne 2 1\ne 4 5\n");
  const std::string bin = temp_file(binary_of(load(text)));
  struct Case {
    std::vector<Vertex> clique;
    Weight weight;
    const char* says;  // "" for a clique
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, 12, ""},
      {{3, 1, 2}, 12, ""},
      {{4}, 1, ""},
      {{4, 5}, 3, ""},
      {{1, 2, 3}, 11, "add up to 12, not 11"},
      {{1, 2, 3, 4}, 13, "not adjacent"},
      {{2, 4}, 5, "not adjacent"},
      {{1, 1}, 6, "named twice"},
      {{6}, 0, "not one of the file's"},
  };
  for (const std::string& path : {text, bin})
    for (const Case& c : cases) {
      SCOPED_TRACE(path + ": " + c.says);
      std::string why;
      EXPECT_EQ(stream::clique_in_file(path, c.clique, c.weight, 2, why), *c.says == '\0');
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

// Each kind of damage is one line naming the file, exit 1, no output.
TEST(BoundedFiles, DamagedBinaryFileIsAnError) {
  const std::string text = temp_file("p edge 4 4\nv 1 3\nv 2 4\nv 3 5\nv 4 1\ne 1 2\ne 2 3\ne 1 3\ne 3 4\n");
  const std::string good = binary_of(load(text));
  // entries start at 64 + 8 * 5 = 104; vertex 0's list is {1, 2}
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"truncated", [](std::string& b) { b.resize(b.size() - 8); }, "bytes, where"},
      {"longer", [](std::string& b) { b += std::string(8, '\0'); }, "bytes, where"},
      {"magic", [](std::string& b) { b[1] = 'X'; }, "not a"},
      {"version", [](std::string& b) { b[8] = 2; }, "version 2"},
      {"checksum", [](std::string& b) { b[b.size() - 8] ^= 1; }, "bad checksum"},
      {"entry beyond n", [](std::string& b) { put32(b, 104, 9); seal(b); }, "not below n"},
      {"loop", [](std::string& b) { put32(b, 104, 0); seal(b); }, "holds itself"},
      {"asymmetric", [](std::string& b) { put32(b, 104, 3); seal(b); }, "not symmetric"},
      {"offsets out of order", [](std::string& b) { put64(b, 72, 7); seal(b); }, "out of order"},
      {"reserved", [](std::string& b) { b[60] = 1; }, "reserved"},
  };
  const std::string dir = temp_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    const std::string path = dir + "/g.bin";
    write_text(path, bytes);
    const Run_output r = run_program(kExact, {path, "--memory", "1M", "--output", dir + "/out.txt"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("mwc-exact: " + path + ":", 0), 0u) << r.err;
    if (std::string(c.name) != "magic") {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(entries(dir), std::set<std::string>({"g.bin"}));
  }
  // the file undamaged: the optimum {1, 2, 3}
  write_text(dir + "/g.bin", good);
  const Run_output r = run_program(kExact, {dir + "/g.bin", "--memory", "1M"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "optimum 12\n1 2 3\n");
  remove_tree(dir);
}

// A text file the passes refuse, they refuse with the message of the
// whole reading (line numbers included), plain or gzip.
TEST(BoundedFiles, BadTextFileGivesTheMessageOfTheWholeReading) {
  const std::vector<std::string> files = {
      "p edge 3 2\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2 x\n",
      "p edge 3 2\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2 4\n",
      "p edge 3 2\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2\n",
      "p edge 3 2\nv 1 1\nv 2 1\nv 3 1\ne 1 2\nv 2 3\n",
      "p edge 3 2\nv 1 1\nv 2 1\n",
      "1 2\n2 3\n",
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(text);
    const std::string path = temp_file(text);
    const Run_output whole = run_program(kExact, {path});
    const Run_output passes = run_program(kExact, {path, "--memory", "1M"});
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(passes.status, 1);
    EXPECT_EQ(passes.err, whole.err);
    ASSERT_EQ(std::system(("gzip -f " + path).c_str()), 0);
    const Run_output gz = run_program(kExact, {path + ".gz", "--memory", "1M"});
    EXPECT_EQ(gz.status, 1);
    EXPECT_NE(gz.err.find(": "), std::string::npos);
  }
  // a file that cannot be opened, as the whole reading says
  const std::string dir = temp_dir();
  for (const std::string& path : {std::string("/nonexistent/g.txt"), dir})
    EXPECT_EQ(run_program(kExact, {path, "--memory", "1M"}).err, run_program(kExact, {path}).err);
  remove_tree(dir);
  // a warning of the whole reading is given too
  const std::string path = temp_file("p edge 3 5\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2 3\n");
  EXPECT_EQ(run_program(kExact, {path, "--memory", "1M"}).err, run_program(kExact, {path}).err);
}

TEST(BoundedFiles, MemoryArgument) {
  const std::string path = temp_file("p edge 2 1\nv 1 1\nv 2 2\ne 1 2\n");
  for (const char* bad : {"0", "12X", "", "-5", "99999999999999999999G"}) {
    const Run_output r = run_program(kExact, {path, "--memory", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--memory"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run_program(kExact, {path, "--memory", "1M", "--format", "edgelist"}).status, 2);
  EXPECT_EQ(run_program(kExact, {"-", "--memory", "1M"}, "p edge 0 0\n").status, 2);
  for (const char* good : {"1G", "200k", "4096"}) {
    const Run_output r = run_program(kExact, {path, "--memory", good});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "optimum 3\n1 2\n");
  }
}

// SIGINT during the passes stops them: the best clique found by then (none
// in the first passes, over a gzip file read serially) and a bound, exit
// 128 + SIGINT.
TEST(BoundedFiles, InterruptMidPass) {
  const std::string dir = temp_dir();
  const std::string graph = dir + "/g.txt";
  ASSERT_EQ(run_program(kGen, {"uniform", "200000", "3000000", "-o", graph}).status, 0);
  ASSERT_EQ(std::system(("gzip " + graph).c_str()), 0);
  Run_options o;
  o.signals = {{SIGINT, 0.3}};
  const Run_output r = run_program(kExact, {graph + ".gz", "--threads", "1", "--memory", "6M"}, o);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("best 0, upper bound ([0-9]+)\n\n"))) << r.out;
  // the weights' total (1000 times 1 + ... + 200) before the degrees are
  // known, the largest w(v) + nw(v) after: at least a vertex's weight
  EXPECT_GE(std::stoll(m[1]), 200);
  EXPECT_LE(std::stoll(m[1]), 20100000);
  remove_tree(dir);
}

// A file larger than the memory the process may take (here its data limit,
// set as `ulimit -d` would) is read in passes without --memory, with a note
// on standard error and the output of the whole-file run.
TEST(BoundedFiles, AutomaticBelowTheDataLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a data limit";
#endif
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/prlimit";
  const std::string dir = temp_dir();
  const std::string graph = dir + "/g.txt";
  ASSERT_EQ(run_program(kGen, {"powerlaw", "50000", "400000", "2.3", "--seed", "1", "-o", graph}).status, 0);
  const Run_output whole = run_program(kExact, {graph, "--threads", "1"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(whole.err, "");
  // about 6 MB of text, so about 12 MB loaded whole
  const Run_output r = run_program("/usr/bin/prlimit", {"--data=9000000", kExact, graph, "--threads", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("more than the 9000000 available: read in passes within 6750000"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, whole.out);
  remove_tree(dir);
}

}  // namespace
