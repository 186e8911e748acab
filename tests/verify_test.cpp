// Solution verifier and solution output.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "graph/graph.h"
#include "driver/report.h"
#include "tests/test_util.h"
#include "verify/verify.h"

namespace {

// Runs small graph texts through verify_simple and write_verdict and checks what reaches each
// stream and whether the clique passed. verify_file puts the text in a temporary file, runs both
// calls under capture_output and packs the result into one value, so a test needs just a graph, a
// clique and a claimed weight. The output test needs no graph and captures write_best_clique
// directly.
struct Captured {
  std::string out, err;
  bool passed;
};

// The check as a run writes it: "verifying...", then the verdict lines.
Captured verify_file(const std::string& text, std::vector<int64_t> clique, Weight weight) {
  const std::string path = temp_file(text);
  const Run_output r = capture_output([&] {
    std::cout << "verifying..." << std::endl;
    const Verdict v = verify_simple(path, clique, weight);
    write_verdict(v, path, std::cout, std::cerr);
    return int(v.kind == Verdict::verified);
  });
  // The callback's return value comes back as the status, so 1 means verified and 0 another
  // verdict.
  return {r.out, r.err, r.status == 1};
}

TEST(VerifySimple, Verdicts) {
  // 1-2, 2-3 joined, 1-3 not; vertex 4 given twice
  const std::string file = "c\np edge 4 3\nv 1 1\nv 2 2\nv 3 4\nv 4 8\ne 2 1\ne 2 3\ne 3 4\n";
  // Vertices 1 to 4 weigh 1, 2, 4 and 8, so {1, 3} weighs 5 and the claimed 6 is wrong, while {1,
  // 2, 3} with 7 passes the weight test and fails on a pair.
  struct Case {
    const char* what;
    std::vector<int64_t> clique;
    Weight weight;
    const char* out;
    const char* err;
  } cases[] = {
      {"empty clique", {}, 0, "verifying...\nsolution verified.\n", ""},
      {"one vertex", {3}, 4, "verifying...\nsolution verified.\n", ""},
      {"edge given in the other order", {1, 2}, 3, "verifying...\nsolution verified.\n", ""},
      {"wrong weight, adjacency not looked at", {1, 3}, 6, "verifying...\nwrong weight!\n", ""},
      {"first missing pair in stored order", {1, 2, 3}, 7, "verifying...\n",
       "wrong anser: 1 is not neighbor of 3!\n"},
      {"stored order, not sorted", {3, 2, 1}, 7, "verifying...\n", "wrong anser: 3 is not neighbor of 1!\n"},
      {"a vertex twice counts twice and is no clique", {2, 2}, 4, "verifying...\n",
       "wrong anser: 2 is not neighbor of 2!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Captured r = verify_file(file, c.clique, c.weight);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // The flag is derived from the expected text; "verifying..." does not contain "verified", so
    // it cannot match by accident.
    EXPECT_EQ(r.passed, std::string(c.out).find("verified") != std::string::npos);
  }
}

TEST(VerifySimple, LaterVertexLineWinsAndLoopsJoinNothing) {
  const std::string file = "\n\np edge 2 2\nv 2 5\nv 2 7\ne 2 2\n";
  EXPECT_TRUE(verify_file(file, {2}, 7).passed);
  EXPECT_FALSE(verify_file(file, {2}, 5).passed);
  // 14 is the right sum for vertex 2 taken twice (7 + 7), so this fails on adjacency: the line "e
  // 2 2" must not make 2 its own neighbor.
  EXPECT_FALSE(verify_file(file, {2, 2}, 14).passed);
}

TEST(VerifySimple, CliqueVertexOutsideTheFileFails) {
  const Captured r = verify_file("p edge 2 0\nv 1 1\nv 2 1\n", {3}, 0);
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.err.find("clique vertex 3 is not in the file"), std::string::npos);
}

TEST(Output, SortedVerticesEachFollowedByABlank) {
  struct Case {
    std::vector<int64_t> clique;
    Weight weight;
    const char* text;
  } cases[] = {
      {{}, 0, "the best found clique has weight 0\n\n"},
      {{5}, 3, "the best found clique has weight 3\n5 \n"},
      {{7, 2, 19}, 312, "the best found clique has weight 312\n2 7 19 \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture_output([&] {
                write_best_clique(c.clique, c.weight, std::cout);
                return 0;
              }).out,
              c.text);
  }
}

}  // namespace
