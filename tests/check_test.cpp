// mwc-check: the accepted solution forms, and the program end to end.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/test_util.h"
#include "tools/check/solution.h"

namespace {

// Covers the forms that carry a weight, checking what parse_solution extracts but not which form
// it recognised. The weight is either on the solver's "the best found clique has weight W" line,
// with anything before it skipped, or alone on the first non-blank line. In "\n  \n12\n3\n1\n\n2"
// the 12 is therefore the weight, and 3, 1 and 2 are the vertices even though a blank line splits
// them.
TEST(ParseSolution, AcceptedForms) {
  struct Case {
    const char* what;
    std::string text;
    int64_t weight;
    // Expected in the order the text gives them, since the vectors are compared element by
    // element: "3 1 2" must come out as {3, 1, 2}, unsorted. Numbers outside a graph's range, such
    // as -1, are kept too, because parsing has no graph to check them against.
    std::vector<int64_t> vertices;
  } cases[] = {
      {"whole solver output",
       "1 116 * 1 h 2 1\nverifying...\nsolution verified.\nthe best found clique has weight 116\n19 44 50 \n", 116,
       {19, 44, 50}},
      {"weight line first, CR LF line ends", "the best found clique has weight 7\r\n3 4\r\n\r\n", 7, {3, 4}},
      {"empty clique line", "the best found clique has weight 0\n\n", 0, {}},
      {"no vertex line after the weight line", "the best found clique has weight 0", 0, {}},
      {"a failed solver check before the weight line is skipped",
       "verifying...\nwrong weight!\nthe best found clique has weight 5\n2\n", 5, {2}},
      {"plain", "12\n3 1 2\n", 12, {3, 1, 2}},
      {"plain, one vertex per line, blank lines first", "\n  \n12\n3\n1\n\n2", 12, {3, 1, 2}},
      {"plain, weight only", "0\n", 0, {}},
      {"plain, numbers as the solver reads them", "+5\n-1 007\n", 5, {-1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a field the parser leaves unset cannot pass on the value of the case
    // before.
    Claimed_clique claim;
    std::string error;
    // Fatal on failure, as the fields of a claim that did not parse mean nothing; the cases after
    // it in the table are then not run.
    ASSERT_TRUE(parse_solution(c.text, "sol", claim, error)) << error;
    EXPECT_EQ(claim.weight, c.weight);
    EXPECT_EQ(claim.vertices, c.vertices);
    // Every row here states a weight, so the flag needs no column. A stated weight of 0 still
    // counts as one, as the empty clique rows show.
    EXPECT_TRUE(claim.has_weight);
  }
}

// The other programs' outputs and plain lists, each told by its content.
TEST(ParseSolution, FormsByContent) {
  using F = Solution_form;
  // Adds the recognised form and whether a weight was claimed. For plain numbers the first
  // non-blank line decides: "12\n3 1 2" has one number there, so 12 is a weight, while "3 1\n2\n"
  // has two there, so all are vertices, including the 2 alone on its line.
  struct Case {
    const char* what;
    std::string text;
    F form;
    // False for the plain lists. This is what separates "no weight claimed" from a claimed weight
    // of 0, since the weight field is 0 in both.
    bool has_weight;
    int64_t weight;
    std::vector<int64_t> vertices;
  } cases[] = {
      {"mwc", "1 5 * 1 h 2 1\nverifying...\nsolution verified.\nthe best found clique has weight 5\n2 3\n", F::mwc,
       true, 5, {2, 3}},
      {"mwc-exact, proven", "optimum 629\n32 380 439\n", F::exact_text, true, 629, {32, 380, 439}},
      {"mwc-exact, stopped", "best 12, upper bound 40\n3 1\n", F::exact_text, true, 12, {3, 1}},
      {"mwc-exact, empty clique", "optimum 0\n\n", F::exact_text, true, 0, {}},
      {"mwc-exact, CR LF and blank lines around", "\r\noptimum 7\r\n3 4\r\n\r\n", F::exact_text, true, 7, {3, 4}},
      {"mwc-exact --json",
       "{\"weight\":629,\"clique\":[32,380,439],\"proven\":true,\"upper_bound\":629,\"seconds\":0.003733,"
       "\"threads\":15}\n",
       F::exact_json, true, 629, {32, 380, 439}},
      {"JSON, members in any order, spaced, nested values skipped",
       " {\n \"note\": \"a } \\\" [\",\n \"x\": [[1, {\"a\": []}], 2],\n \"clique\" : [ 9 , 8 ],\n"
       " \"weight\" : 17, \"n\": null }\n",
       F::exact_json, true, 17, {9, 8}},
      {"JSON, empty clique", "{\"clique\":[],\"weight\":0}", F::exact_json, true, 0, {}},
      {"list on one line", "3 1 2\n", F::list, false, 0, {3, 1, 2}},
      {"list over several lines", "\n3 1\n2\n\n 4 \t5\n", F::list, false, 0, {3, 1, 2, 4, 5}},
      {"weight first", "12\n3 1 2\n", F::weight_first, true, 12, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Claimed_clique claim;
    std::string error;
    ASSERT_TRUE(parse_solution(c.text, "sol", claim, error)) << error;
    // Checked apart from the values, because two forms can yield the same weight and vertices from
    // different text.
    EXPECT_EQ(claim.form, c.form);
    EXPECT_EQ(claim.has_weight, c.has_weight);
    // Compared for lists as well, so a claim without a weight must hold 0 here rather than be left
    // uninitialised.
    EXPECT_EQ(claim.weight, c.weight);
    EXPECT_EQ(claim.vertices, c.vertices);
  }
}

// The message for a first line that fits none of the forms. It starts with the five characters
// "sol:1", so a case whose offending line is the second one takes substr(5) and puts "sol:2" in
// front. A change to that prefix must keep its length or adjust the substr.
const std::string kFormsError = "sol:1: expected mwc's output (a line \"the best found clique has weight W\"), mwc-exact's (\"optimum W\" or \"best W, upper bound U\", or its --json object), the weight on a line of its own and then the vertices, or a list of vertex numbers";

// Each rejected text must give exactly one message, made of the name passed in, a line number
// counted from 1 with blank lines included, and the reason. Integers must fit int64_t:
// 9223372036854775808 is one more than the largest, so as a first line it is not taken for a
// weight and the general message results.
TEST(ParseSolution, Errors) {
  struct Case {
    // The error is the whole message, not a fragment, so any rewording in the parser has to be
    // repeated here.
    std::string text, error;
  } cases[] = {
      {"", "sol:1: empty solution: no weight and no vertices"},
      {"\n \n", "sol:1: empty solution: no weight and no vertices"},
      {"1 116 * 1 h 2 1\n", kFormsError},
      {"\nweight 5\n1 2\n", "sol:2" + kFormsError.substr(5)},
      {"9223372036854775808\n1\n", kFormsError},
      {"1 x\n", kFormsError},
      {"optimum\n1 2\n", "sol:1: expected mwc-exact's first line \"optimum W\" or \"best W, upper bound U\""},
      {"best 5 upper bound 7\n1\n", "sol:1: expected mwc-exact's first line \"optimum W\" or \"best W, upper bound U\""},
      {"optimum 5\n1 2\n3\n", "sol:3: unexpected text after the vertex line"},
      {"1 2\n3 x\n", "sol:2: vertex number \"x\" is not a number"},
      {"{\"weight\":5}", "sol:1: the JSON object has no \"clique\" member"},
      {"{\"clique\":[1]}\n", "sol:1: the JSON object has no \"weight\" member"},
      {"{\"weight\":5.5,\"clique\":[1]}", "sol:1: \"weight\" is \"5.5\", not an integer"},
      {"{\"weight\":5,\n\"clique\":[1,\"2\"]}", "sol:2: vertex number \"\" is not a number"},
      {"{\"weight\":5,\"clique\":[1 2]}", "sol:1: expected ',' or ']' in \"clique\""},
      {"{\"weight\":5,\"weight\":6,\"clique\":[]}", "sol:1: \"weight\" given twice"},
      {"{\"weight\":5,\"clique\":[]}\n{}", "sol:2: unexpected text after the JSON object"},
      {"{\"weight\":5,\"clique\":[]", "sol:1: expected ',' or '}'"},
      {"{\"x\":[[[", "sol:1: the JSON object is not closed"},
      {"{\"x\":\"abc", "sol:1: a string is not closed"},
      {"{weight:5}", "sol:1: expected a member name in double quotes"},
      {"x\nthe best found clique has weight\n1\n",
       "sol:2: expected \"the best found clique has weight W\" with W a number"},
      {"the best found clique has weight 5 6\n1\n",
       "sol:1: expected \"the best found clique has weight W\" with W a number"},
      {"the best found clique has weight 5\n1 a 3\n", "sol:2: vertex number \"a\" is not a number"},
      {"the best found clique has weight 5\n1 2\n\nthe best found clique has weight 5\n1 2\n",
       "sol:4: unexpected text after the vertex line"},
      {"5\n1\n2 99999999999999999999\n", "sol:3: vertex number \"99999999999999999999\" is not a number"},
      {"5\n1,2\n", "sol:2: vertex number \"1,2\" is not a number"},
      // control bytes are escaped, a long token cut, so the message stays one line
      {"5\n1 2\x01\x7f\n", "sol:2: vertex number \"2\\x01\\x7f\" is not a number"},
      {"5\n" + std::string(50, '9') + "\n", "sol:2: vertex number \"" + std::string(40, '9') + "...\" is not a number"},
  };
  for (const Case& c : cases) {
    // The input itself labels the case, as this table has no description column.
    SCOPED_TRACE(c.text);
    Claimed_clique claim;
    std::string error;
    EXPECT_FALSE(parse_solution(c.text, "sol", claim, error));
    // Equality also pins the line number. For "1 2\n3 x\n" the bad token is on the second line of
    // a list, hence "sol:2".
    EXPECT_EQ(error, c.error);
  }
}

// Standard output of a successful check. Its first line is printed before the verdict, so wrong
// answers show "verifying...\n" alone, and inputs that cannot be read show nothing.
const std::string kPassed = "verifying...\nsolution verified.\n";
// Follows the specific complaint on standard error in each usage error below, the cases with exit
// status 2.
const std::string kUsage =
    "usage: mwc-check GRAPH SOLUTION [--kernel KERNEL] [--format F]   (SOLUTION - reads standard input)\n";

// Runs the real program once per row and compares exit status and both streams in full. The
// statuses are 0 for a verified clique, 3 for a wrong answer, 1 for a graph or solution that
// cannot be read or parsed, and 2 for wrong arguments.
TEST(CheckProgram, Table) {
  // The rows rely on this graph having vertices 1..5, with 1 to 4 forming a clique of weight 10
  // and 3 and 5 not adjacent. Editing the data file changes the expected verdicts and weights.
  const std::string k4 = data_path("check/k4.txt");
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "-" reads `in`
    std::string in;
    int status;
    // The wrong answer's details are expected on err, while out keeps just the progress line.
    // Spellings such as "vertcies" are part of the compared text.
    std::string out, err;
  } cases[] = {
      {"plain form passes", {k4, "-"}, "10\n4 3 2 1\n", 0, kPassed, ""},
      {"solver output passes",
       {k4, "-"},
       "1 10 * 1 x 3 2\nverifying...\nsolution verified.\nthe best found clique has weight 10\n1 2 3 4 \n", 0,
       kPassed, ""},
      {"a smaller clique passes", {k4, "-"}, "8\n5 2 1\n", 0, kPassed, ""},
      {"not a clique", {k4, "-"}, "12\n3 4 5\n", 3, "verifying...\n",
       "wrong answer: violate clique property\nvertcies 3 and 5 are not adjacent.\n"},
      {"wrong weight", {k4, "-"}, "11\n1 2 3 4\n", 3, "verifying...\n",
       "wrong answer: weight.\nverified weight of best solution is 10\nbut claimed weight of best solution is 11\n"},
      {"vertex not in the graph", {k4, "-"}, "6\n1 6\n", 3, "verifying...\n",
       "wrong answer: vertex 6 is not a vertex of the graph (1..5)\n"},
      {"no verdict on a graph that cannot be read to its end", {data_path("check/cut_edge.txt"), "-"}, "3\n1 2\n", 1,
       "", "mwc-check: " + data_path("check/cut_edge.txt") + ":6: edge line cut short by the end of the file\n"},
      {"malformed solution", {k4, "-"}, "10\n1 2 x\n", 1, "",
       "mwc-check: (standard input):2: vertex number \"x\" is not a number\n"},
      {"empty solution", {k4, "-"}, "", 1, "", "mwc-check: (standard input):1: empty solution: no weight and no vertices\n"},
      {"solution file missing", {k4, "/nonexistent/solution"}, "", 1, "",
       "mwc-check: cannot read solution file /nonexistent/solution: No such file or directory\n"},
      {"graph file missing", {"/nonexistent/graph.txt", "-"}, "1\n1\n", 1, "",
       "mwc-check: cannot open graph file /nonexistent/graph.txt: No such file or directory\n"},
      {"bad graph file", {data_path("check/bad_vertex.txt"), "-"}, "1\n1\n", 1, "",
       "mwc-check: " + data_path("check/bad_vertex.txt") + ":3: vertex number 3 outside 1..2\n"},
      {"no arguments", {}, "", 2, "", "mwc-check: expected 2 arguments, got 0\n" + kUsage},
      {"one argument", {k4}, "", 2, "", "mwc-check: expected 2 arguments, got 1\n" + kUsage},
      {"three arguments", {k4, "-", "-"}, "", 2, "", "mwc-check: expected 2 arguments, got 3\n" + kUsage},
      {"graph and solution both from standard input", {"-", "-"}, "10\n1 2 3 4\n", 2, "",
       "mwc-check: only one of GRAPH, SOLUTION and KERNEL can be standard input (-)\n" + kUsage},
      {"graph from standard input", {"-", temp_file("10\n1 2 3 4\n")}, read_file(k4), 0, kPassed, ""},
      {"a list claims no weight", {k4, "-"}, "4 3 2 1\n", 0, kPassed + "clique weight 10 (no weight was claimed)\n", ""},
      {"a list that is no clique", {k4, "-"}, "3 4 5\n", 3, "verifying...\n",
       "wrong answer: violate clique property\nvertcies 3 and 5 are not adjacent.\n"},
      {"mwc-exact's output", {k4, "-"}, "optimum 10\n1 2 3 4\n", 0, kPassed, ""},
      {"mwc-exact's JSON, wrong weight", {k4, "-"}, "{\"weight\":9,\"clique\":[1,2,3,4],\"proven\":true}\n", 3,
       "verifying...\n",
       "wrong answer: weight.\nverified weight of best solution is 10\nbut claimed weight of best solution is 9\n"},
      // a list one vertex a line reads as a weight and its vertices: the note says so
      {"weight first, one number a line", {k4, "-"}, "1\n2\n3\n", 3, "verifying...\n",
       "wrong answer: weight.\nverified weight of best solution is 5\nbut claimed weight of best solution is 1\n"
       "mwc-check: note: (standard input) was read as the weight 1 on its first line, then the vertices (a list "
       "of vertices alone goes on one line)\n"},
      {"--format solver", {"--format", "solver", k4, "-"}, "10\n4 3 2 1\n", 0, kPassed, ""},
      {"-- ends the options", {"--", k4, "--kernel"}, "", 1, "", "mwc-check: cannot read solution file --kernel: No such file or directory\n"},
      {"unknown option", {k4, "-", "--kernal", "x"}, "", 2, "", "mwc-check: unknown option \"--kernal\"\n" + kUsage},
      {"unknown format", {k4, "-", "--format=csv"}, "", 2, "",
       "mwc-check: --format \"csv\" is not one of edgelist, mtx, metis, dimacs, solver, binary\n" + kUsage},
      {"option without its value", {k4, "-", "--kernel"}, "", 2, "", "mwc-check: --kernel needs a value\n" + kUsage},
      {"kernel and solution both from standard input", {k4, "-", "--kernel", "-"}, "", 2, "",
       "mwc-check: only one of GRAPH, SOLUTION and KERNEL can be standard input (-)\n" + kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The input is handed over in every row, also where no argument is "-"; such rows leave it
    // empty.
    const Run_output r = run_program(MWC_CHECK_BINARY, c.args, c.in);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Reads the solution by path instead of from standard input, with the vertices out of order to
// show that order does not matter.
TEST(CheckProgram, SolutionFromAFile) {
  const std::string sol = temp_file("the best found clique has weight 10\n4 1 3 2\n");
  const Run_output r = run_program(MWC_CHECK_BINARY, {data_path("check/k4.txt"), sol});
  // Safe at this point because run_program has already returned the exit status, so the checker is
  // done with the file.
  unlink(sol.c_str());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kPassed);
}

// The solver's whole output is accepted as it stands; a changed weight or
// vertex is caught.
TEST(CheckProgram, SolverOutput) {
  const std::string g = data_path("bio-yeast.txt");
  const Run_output run = run_program(MWC_BINARY, {g, "1", "10", "1", "64"});
  // The rest of the test edits this output, so a failed solver run has to end it here.
  ASSERT_EQ(run.status, 0);
  // The position serves twice: it proves the expected weight was found, and it marks where the
  // weight line is altered below. The newline in the search text keeps a longer number beginning
  // with 629 from matching.
  const size_t at = run.out.find("the best found clique has weight 629\n");
  ASSERT_NE(at, std::string::npos) << run.out;

  // Progress lines and the solver's own verification text are passed along unedited, so the parser
  // has to find the weight line among them.
  EXPECT_EQ(run_program(MWC_CHECK_BINARY, {g, "-"}, run.out).status, 0);

  std::string heavier = run.out;
  // Replaces the line up to but not including its newline, so the vertex line stays separate and
  // the weight is the sole difference.
  heavier.replace(at, std::string("the best found clique has weight 629").size(),
                  "the best found clique has weight 630");
  const Run_output r1 = run_program(MWC_CHECK_BINARY, {g, "-"}, heavier);
  EXPECT_EQ(r1.status, 3);
  EXPECT_EQ(r1.err,
            "wrong answer: weight.\nverified weight of best solution is 629\nbut claimed weight of best solution is 630\n");

  // drop the last vertex of the clique: still a clique, lighter than claimed
  std::string fewer = run.out;
  // The output ends in a space and a newline, so size - 3 is the last digit of the last vertex,
  // and the search backwards stops at the space before it. For "19 44 50 \n", of size 10, it
  // starts at 7 and finds 5.
  const size_t last = fewer.rfind(' ', fewer.size() - 3);
  // Removes the vertex and its trailing space but keeps the newline. In the same example erase(6,
  // 3) takes out "50 " and leaves "19 44 \n".
  fewer.erase(last + 1, fewer.size() - 2 - last);
  const Run_output r2 = run_program(MWC_CHECK_BINARY, {g, "-"}, fewer);
  EXPECT_EQ(r2.status, 3) << fewer;
  // Matches just the start of the message, since the verified weight depends on which vertex the
  // solver printed last.
  EXPECT_NE(r2.err.find("wrong answer: weight."), std::string::npos);
}

}  // namespace
