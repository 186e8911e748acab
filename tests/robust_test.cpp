// Robustness: files at the limits of the format and inputs that once broke a
// program (tests/data/robust/), and a long run on a large generated graph,
// which the sanitizer build runs under AddressSanitizer and UBSan.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <set>
#include <sstream>

#include "driver/run.h"
#include "graph/graph.h"
#include "solver/solver.h"
#include "graph/reader.h"
#include "tests/test_util.h"
#include "verify/verify.h"

namespace {

const std::string kMwc = MWC_BINARY;

std::string robust(const std::string& name) { return data_path("robust/" + name); }

// Every fixture with the end of a whole run on it: status 1 and one error
// line "mwc: FILE:LINE: ..." holding `says`, or status 0, a verified clique
// and `says` in the output.
struct Fixture_case {
  const char* file;
  int status;
  const char* says;
};

const Fixture_case kFixtures[] = {
    // vertex counts: above the limit, wrapping 32 bits, near and past 64 bits
    {"count_above_limit.txt", 1, ":1: vertex count 2147483647 is too large to allocate"},
    {"count_beyond_32_bits.txt", 1, ":1: vertex count 4294967297 is too large to allocate"},
    {"count_int64_max.txt", 1, ":1: vertex count 9223372036854775807 is too large to allocate"},
    {"count_beyond_64_bits.txt", 1, ":1: vertex count \"18446744073709551617\" is not a number"},
    // vertex numbers at the 64-bit limits, and one that wraps to 1 in 32 bits
    {"vertex_int64_max.txt", 1, ":3: vertex number 9223372036854775807 outside 1..2"},
    {"vertex_int64_min.txt", 1, ":3: vertex number -9223372036854775808 outside 1..2"},
    {"vertex_beyond_int64.txt", 1, ":3: vertex number \"9223372036854775808\" is not a number"},
    {"edge_end_wraps_32_bits.txt", 1, ":4: vertex number 4294967297 outside 1..2"},
    {"edge_end_int64_min.txt", 1, ":4: vertex number -9223372036854775808 outside 1..2"},
    // weights and their sums around 2^61 and 2^63
    {"weight_int64_max.txt", 1, ":2: weight 9223372036854775807 is above 2^61"},
    {"weight_beyond_int64.txt", 1, ":2: weight \"9223372036854775808\" is not a number"},
    {"weights_add_up_over_limit.txt", 1, ":4: the vertex weights add up to more than 2^61"},
    {"weights_wrap_int64.txt", 1, ":6: the vertex weights add up to more than 2^61"},
    {"neighbors_over_limit.txt", 1, ":8: a vertex and its neighbors weigh more than 2^61 together"},
    // an edge given m times counts m times in a construction's candidate weights
    {"repeated_edge_over_limit.txt", 1,
     ":12: edge 1 2 given 5 times: 5 x the weight of the other neighbors of 2 is above 2^61"},
    {"repeated_edge_at_limit.txt", 0, "the best found clique has weight 1152921504606846976\n1 2 3 \n"},
    {"weight_at_limit.txt", 0, "the best found clique has weight 2305843009213693952\n1 \n"},
    // a short file claiming 20 million vertices: refused without allocating for them
    {"count_short_file.txt", 1, ":3: the file ends after 1 of 20000000 vertex lines"},
    {"weight_sums_at_limit.txt", 0, "the best found clique has weight 1152921504606846976\n1 2 \n"},
    {"triangle_and_pendant.txt", 0, "the best found clique has weight 60\n1 2 3 \n"},
};

TEST(RobustFiles, EachEndsWithItsOutcome) {
  for (const Fixture_case& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const std::string path = robust(c.file);
    const Run_output r = run_program(kMwc, {path, "1", "10", "1", "64"});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 1) {
      EXPECT_EQ(r.out, "1 \n");
      EXPECT_EQ(r.err.rfind("mwc: " + path + ":", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("\nsolution verified.\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
  }
}

TEST(RobustFiles, EveryFixtureIsInTheTable) {
  std::set<std::string> listed;
  for (const Fixture_case& c : kFixtures) listed.insert(c.file);
  DIR* dir = opendir(data_path("robust").c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name[0] == '.') continue;
    EXPECT_EQ(listed.count(name), 1u) << name << " is not exercised";
  }
  closedir(dir);
}

// The weight array waits for the vertex lines: the count alone, 20 million
// (160 MB of weights), must not make the process that large.
TEST(RobustReader, ShortFileClaimingManyVerticesStaysSmall) {
  EXPECT_LT(run_program(kMwc, {robust("count_short_file.txt"), "1", "10", "1", "64"}).peak_rss_kb, 64 * 1024);
}

// Vertex lines read before the weight array exists and after it must give
// the same weights: a vertex given twice keeps its later weight.
TEST(RobustReader, VertexGivenTwiceKeepsItsLaterWeight) {
  std::string text = "p edge 40 0\nv 2 3\nv 1 5\nv 2 4\n";  // the first lines are kept aside
  for (int v = 3; v <= 38; ++v) text += "v " + std::to_string(v) + " " + std::to_string(v) + "\n";
  text += "v 1 7\n";  // the 40th line; vertices 39 and 40 get none
  Graph graph;
  load_text(text, graph);
  ASSERT_EQ(graph.vertex_weight.size(), 41u);
  EXPECT_EQ(graph.vertex_weight[1], 7);
  EXPECT_EQ(graph.vertex_weight[2], 4);
  EXPECT_EQ(graph.vertex_weight[38], 38);
  EXPECT_EQ(graph.vertex_weight[39], 0);
  EXPECT_EQ(graph.vertex_weight[40], 0);
}

// A token longer than the reader's buffer (1 MiB) is cut; its beginning, a
// run of zeros here, used to be read as the number (0 instead of 5).
TEST(RobustReader, NumberLongerThanTheBufferIsNotANumber) {
  const std::string zeros(size_t(1) << 21, '0');
  Graph graph;
  std::string path = temp_file("p edge 1 0\nv 1 " + zeros + "5\n");
  Load_report r = load_graph(path, graph);
  unlink(path.c_str());
  EXPECT_EQ(r.status, Load_status::bad_file);
  EXPECT_NE(r.error.find(":2: weight \"" + zeros.substr(0, 40) + "...\" is not a number"), std::string::npos)
      << r.error.substr(0, 200);

  graph = Graph();
  path = temp_file("p edge 3 2\nv 1 1\nv 2 1\nv 3 1\ne 1 2\ne 2 " + zeros + "3\n");
  r = load_graph(path, graph);
  unlink(path.c_str());
  ASSERT_EQ(r.status, Load_status::ok) << r.error.substr(0, 200);
  EXPECT_NE(r.warning.find(":6: edge line cannot be read"), std::string::npos) << r.warning;
  EXPECT_EQ(graph.adj.size(), 2u);
}

// A number argument that is not one is named on one line, whatever it holds.
TEST(RobustCommandLine, BadNumberIsShownOnOneLine) {
  const std::string g = robust("triangle_and_pendant.txt");
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{g, "x\n2", "10", "1", "64"}, "mwc: SEED \"x\\n2\" is not a 32-bit integer"},
      {{g, "1", "\t\r\x01\x7f", "1", "64"}, "mwc: TIME_LIMIT \"\\t\\r\\x01\\x7f\" is not a 32-bit integer"},
      {{g, "1", "10", std::string(100, 'x'), "64"},
       "mwc: MIN_SAMPLES \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a 64-bit integer"},
      {{g, "1", "10", "1", "\xc3\xa9\n"}, "mwc: MAX_SAMPLES \"\xc3\xa9\\n\" is not a 64-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Run_output r = run_program(kMwc, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.line) + "\nusage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES\n");
  }
}

// A folder opens like a file, but reads as empty: it was reported as a file
// without a problem line.
TEST(RobustFiles, FolderCannotBeOpened) {
  const Run_output r = run_program(kMwc, {data_path("robust"), "4", "10", "1", "64"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "4 in_file error\n");
  EXPECT_EQ(r.err, "mwc: cannot open " + data_path("robust") + ": Is a directory\n");
}

// Claims the verifier must refuse before it reads an edge: vertex numbers
// outside 1..N. Vertex 0 weighs 0 and has no edges, so {0} with weight 0
// used to pass as a clique.
TEST(RobustVerifier, RefusesVerticesOutsideTheFile) {
  const std::vector<std::vector<int64_t>> claims = {{0}, {1, 0}, {-1}, {5}, {INT64_MIN}, {3, INT64_MAX}};
  for (const std::vector<int64_t>& claim : claims) {
    SCOPED_TRACE(::testing::PrintToString(claim));
    const Verdict v = verify_simple(robust("triangle_and_pendant.txt"), claim, claim.size() == 1 ? 0 : 30);
    EXPECT_EQ(v.kind, Verdict::cannot_check);
    EXPECT_NE(v.reason.find("is not in the file"), std::string::npos) << v.reason;
  }
}

#ifdef MWC_GEN_BINARY
// A run on a graph of more than 100000 vertices, long enough for several
// reduction passes of both kinds: the full pass while more than
// size_threshold vertices remain, the queue-driven pass below. The run is
// taken one try at a time, so that the size before every pass is seen, then
// repeated as one whole run, which must come to the same result.
TEST(RobustRun, LargeGraphRunsBothKindsOfReduction) {
  const std::string path = temp_file("");
  const Run_output gen =
      run_program(MWC_GEN_BINARY, {"powerlaw", "200000", "1000000", "2.3", "--seed", "5", "-o", path});
  ASSERT_EQ(gen.status, 0) << gen.err;

  // the same settings as the program's run below
  Config config;
  config.seed = 1;
  config.time_limit = 1000000;
  config.construction.min_samples = 1;
  config.construction.max_samples = 64;
  Solver solver(config);
  ASSERT_EQ(load_graph(path, solver.graph).status, Load_status::ok);
  ASSERT_GT(solver.graph.n, 200000u - 1);
  const uint64_t threshold = uint64_t(config.full_pass_threshold);
  solver.begin();
  int full = 0, queue = 0;
  int64_t tries = 0;
  char stopped = 0;
  while ((full < 2 || queue < 2) && tries < 5000 && stopped == 0) {
    const size_t before = solver.graph.remaining_vertex.size();
    const int64_t passes = solver.search.reduction_passes;
    stopped = solver.step();
    ++tries;
    if (solver.search.reduction_passes > passes) ++(before > threshold ? full : queue);
  }
  const std::vector<std::string> args{path, "1", "1000000", "1", "64"};
  const Weight weight = solver.best_solution_weight;
  const int64_t passes = solver.search.reduction_passes;
  EXPECT_GE(full, 2);
  EXPECT_GE(queue, 2);

  const Run_output whole = run_in_process(args, tries);
  unlink(path.c_str());
  EXPECT_EQ(whole.status, 0);
  EXPECT_NE(whole.out.find("\nsolution verified.\n"), std::string::npos) << whole.out;
  // run report: SEED WEIGHT TIME TRY MARK TRIES PASSES
  std::istringstream report(whole.out);
  std::string seed, time, try_found, mark, tries_field;
  Weight reported = -1;
  int64_t reported_passes = -1;
  report >> seed >> reported >> time >> try_found >> mark >> tries_field >> reported_passes;
  EXPECT_EQ(reported, weight);
  EXPECT_EQ(reported_passes, passes);
  EXPECT_EQ(reported_passes, full + queue);
}
#endif

}  // namespace
