// What a user meets first: --help, warnings on arguments that are taken as
// they stand, graph files in gzip (read as the text they hold) and files of
// other formats (refused with the format they seem to be in and the command
// that reads them).
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/test_util.h"

namespace {

const std::string kMwc = MWC_BINARY;
const std::string kExact = MWC_EXACT_BINARY;
const std::string kReduce = MWC_REDUCE_BINARY;
const std::string kCheck = MWC_CHECK_BINARY;

// The lines of standard error a refused file gives: the reader's error,
// then the hint, if any.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(text.substr(from, nl - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

TEST(Help, SaysWhatTheArgumentsMean) {
  struct Case {
    const std::string& binary;
    const char* usage;              // the first line
    std::vector<const char*> says;  // among the lines after it
  } cases[] = {
      {kMwc, "usage: mwc GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES",
       {"  mwc GRAPH_FILE 1 10 1 64\n", "\n  GRAPH_FILE ", "\n  SEED ", "\n  TIME_LIMIT ", "\n  MIN_SAMPLES ",
        "\n  MAX_SAMPLES ", "gzip", "mwc-convert"}},
      {kCheck, "usage: mwc-check GRAPH SOLUTION [--kernel KERNEL] [--format F]   (SOLUTION - reads standard input)",
       {"\n  GRAPH ", "\n  SOLUTION ", "mwc-exact's", "\n  --kernel KERNEL ", "\n  --format F "}},
      {kReduce, "usage: mwc-reduce GRAPH BOUND [OUT]   (BOUND: weight of a known clique, 0 or more)",
       {"\n  GRAPH ", "\n  BOUND ", "\n  OUT ", "c v NEW INPUT"}},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(c.binary + " " + flag);
      const Run_output r = run_program(c.binary, {flag});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.usage);
      for (const char* text : c.says) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
      EXPECT_EQ(r.out.back(), '\n');
    }
  }
}

// Arguments are read as C's scanf reads them (and as before); what a user
// may not expect is said on standard error, a line each, and the run is
// the one the same numbers written plainly give.
TEST(Arguments, TakenAsTheyStandWithAWarning) {
  const std::string g = data_path("bio-yeast.txt");
  struct Case {
    std::vector<std::string> args;   // after the graph
    std::vector<std::string> plain;  // the same run written plainly; empty: none
    std::vector<std::string> warnings;
  } cases[] = {
      {{"7", "1.5", "1", "64"}, {"7", "1", "1", "64"},
       {"TIME_LIMIT \"1.5\" is read as 1 (whole seconds): the text after the number is ignored"}},
      {{" 7x", "10", "+1", "64abc"}, {"7", "10", "1", "64"},
       {"SEED \" 7x\" is read as 7: the text after the number is ignored",
        "MAX_SAMPLES \"64abc\" is read as 64: the text after the number is ignored"}},
      {{"7", "10", "1", "64", "extra"}, {"7", "10", "1", "64"}, {"1 argument after MAX_SAMPLES ignored: \"extra\""}},
      {{"7", "10", "1", "64", "a", "b", "c", "d"}, {"7", "10", "1", "64"},
       {"4 arguments after MAX_SAMPLES ignored: \"a\" \"b\" \"c\" ..."}},
      {{"7", "10", "64", "1"}, {}, {"MIN_SAMPLES 64 is above MAX_SAMPLES 1: the sample count stays at 64"}},
      {{"7", "10", "5", "5"}, {}, {}},
      // a leading blank and a sign are part of the number
      {{" 7", "10", "+1", "64"}, {"7", "10", "1", "64"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {g};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3] + " " + args[4]);
    const Run_output r = run_program(kMwc, args);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> want;
    for (const std::string& w : c.warnings) want.push_back("mwc: warning: " + w);
    EXPECT_EQ(lines(r.err), want);
    EXPECT_NE(r.out.find("solution verified.\n"), std::string::npos) << r.out;
    if (!c.plain.empty()) {
      std::vector<std::string> plain = {g};
      plain.insert(plain.end(), c.plain.begin(), c.plain.end());
      const Run_output p = run_program(kMwc, plain);
      EXPECT_EQ(p.err, "");
      EXPECT_EQ(mask_time(r.out), mask_time(p.out));
    }
  }
}

TEST(ForeignFiles, EachProgramNamesTheFormatAndTheCommand) {
  // METIS by its content alone: every line holds two numbers, as in an edge
  // list, but the file lists each of the header's 3 edges at both ends.
  const std::string metis_by_count = temp_file("% METIS\n4 3\n2 4\n1 4\n1 2\n");
  const std::string no_p = ": no problem line (\"p edge N M\") in the file";
  struct Case {
    std::string path;
    const char* format;  // --format; nullptr: no hint
    const char* title;
    std::string error;   // the reader's error, after "PATH:"
  } cases[] = {
      {data_path("convert/general.mtx"), "mtx", "a Matrix Market file", "10" + no_p},
      {data_path("convert/lower.mtx"), "mtx", "a Matrix Market file", "10" + no_p},
      {data_path("gzip/general.mtx.gz"), "mtx", "a Matrix Market file", "10" + no_p},
      {data_path("convert/C125.9.clq"), "dimacs", "a DIMACS file", "2: found \"n\" where vertex line 1 of 125 should be"},
      {data_path("convert/weighted.dimacs"), "dimacs", "a DIMACS file", "3: found \"n\" where vertex line 1 of 5 should be"},
      {data_path("convert/plain.clq"), "dimacs", "a DIMACS file", "3: found \"e\" where vertex line 1 of 5 should be"},
      {data_path("convert/plain.clq.gz"), "dimacs", "a DIMACS file", "3: found \"e\" where vertex line 1 of 5 should be"},
      {data_path("convert/plain.graph"), "metis", "a METIS file", "8" + no_p},
      {data_path("convert/weighted.graph"), "metis", "a METIS file", "6" + no_p},
      {metis_by_count, "metis", "a METIS file", "6" + no_p},
      {data_path("convert/ca-GrQc.txt"), "edgelist", "an edge list", "28983" + no_p},
      {data_path("convert/messy.txt"), "edgelist", "an edge list", "13" + no_p},
      {data_path("convert/zero_late.txt"), "edgelist", "an edge list", "5" + no_p},
      // the solver's own format gone wrong, and files of no format: the error alone
      {temp_file("p edge 3 1\nv 1 1\ne 1 2\n"), nullptr, "", "3: found \"e\" where vertex line 2 of 3 should be"},
      {temp_file("p edge 2 1\nv 1 1\nv 2 x\n"), nullptr, "", "3: weight \"x\" is not a number"},
      {temp_file("P edge 2 1\nv 1 1\nv 2 1\ne 1 2\n"), nullptr, "", "5" + no_p},
      {temp_file("just some words\nand more of them\n"), nullptr, "", "3" + no_p},
      {temp_file(""), nullptr, "", "1" + no_p},
  };
  struct Program {
    const std::string& binary;
    const char* name;
    std::vector<std::string> after;  // arguments after the graph
    bool format_option;
  } programs[] = {
      {kMwc, "mwc", {"1", "1", "1", "64"}, false},
      {kExact, "mwc-exact", {}, true},
      {kReduce, "mwc-reduce", {"0"}, false},
  };
  for (const Case& c : cases) {
    for (const Program& p : programs) {
      SCOPED_TRACE(std::string(p.name) + " " + c.path);
      std::vector<std::string> args = {c.path};
      args.insert(args.end(), p.after.begin(), p.after.end());
      const Run_output r = run_program(p.binary, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, p.binary == kMwc ? "1 \n" : "");
      std::vector<std::string> want = {std::string(p.name) + ": " + c.path + ":" + c.error};
      if (c.format && p.format_option)
        want.push_back(std::string(p.name) + ": " + c.path + " looks like " + c.title + ": read it with \"" + p.name +
                       " --format " + c.format + " " + c.path + "\"");
      else if (c.format)
        want.push_back(std::string(p.name) + ": " + c.path + " looks like " + c.title + ", which " + p.name +
                       " does not read: convert it with \"mwc-convert --format " + c.format + " " + c.path +
                       " OUT\", then give it OUT");
      EXPECT_EQ(lines(r.err), want);
    }
  }
  // what the hint says works: mwc-exact reads the file with that --format
  const Run_output r = run_program(kExact, {"--format", "mtx", data_path("gzip/general.mtx.gz")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("optimum ", 0), 0u) << r.out;
}

TEST(Gzip, OutputEqualsThatOfItsContent) {
  const std::string plain = data_path("bio-yeast.txt");
  const std::string gz = data_path("gzip/bio-yeast.txt.gz");
  // two gzip members, cut in the middle of a line, read as one text
  const std::string members = data_path("gzip/two-members.gz");
  const std::string gz_bytes = read_file(gz);
  const std::vector<std::string> mwc_args = {"7", "10", "1", "64"};
  struct Program {
    const std::string& binary;
    std::vector<std::string> before, after;  // arguments around the graph
    bool mask;                               // the run report's time differs
  } programs[] = {
      {kMwc, {}, mwc_args, true},
      {kExact, {"--threads", "1"}, {}, false},
      {kReduce, {}, {"600"}, false},
  };
  for (const Program& p : programs) {
    auto run = [&](const std::string& graph, const std::string& stdin_text = "") {
      std::vector<std::string> args = p.before;
      args.push_back(graph);
      args.insert(args.end(), p.after.begin(), p.after.end());
      Run_output r = run_program(p.binary, args, stdin_text);
      if (p.mask) r.out = mask_time(r.out);
      return r;
    };
    SCOPED_TRACE(p.binary);
    const Run_output want = run(plain);
    ASSERT_EQ(want.status, 0) << want.err;
    for (const std::string& graph : {gz, members}) {
      const Run_output r = run(graph);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want.out);
      EXPECT_EQ(r.err, want.err);
    }
    if (p.binary == kMwc) {  // from a pipe, whose copy for the check holds the text
      const Run_output r = run("-", gz_bytes);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want.out);
    }
  }
  // mwc's output checked against the compressed graph
  const std::string solution = temp_file(run_program(kMwc, {gz, "7", "10", "1", "64"}).out);
  const Run_output checked = run_program(kCheck, {gz, solution});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "verifying...\nsolution verified.\n");
  unlink(solution.c_str());
}

TEST(Gzip, BadDataIsAnErrorNeverAShorterGraph) {
  const std::string bytes = read_file(data_path("gzip/bio-yeast.txt.gz"));
  // the first block of deflate data (after the 10-byte header) marked with
  // the block type that does not exist
  std::string bad_block = bytes;
  bad_block[10] = char(bad_block[10] | 0x06);
  struct Case {
    std::string what, data, error;
  } cases[] = {
      {"cut in the middle", bytes.substr(0, bytes.size() / 2), "gzip data cut short (the file ends inside the stream)"},
      {"cut in the trailer", bytes.substr(0, bytes.size() - 3), "gzip data cut short (the file ends inside the stream)"},
      {"the magic bytes alone", "\x1f\x8b", "gzip data cut short (the file ends inside the stream)"},
      {"a bad block", bad_block, "corrupt gzip data: invalid block type"},
      {"text after the data", bytes + "p edge 1 0\n", "bytes after the end of the gzip data that are not gzip data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_file(c.data);
    Run_output r = run_program(kMwc, {path, "1", "1", "1", "64"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 \n");
    EXPECT_EQ(r.err, "mwc: " + path + ": " + c.error + "\n");
    r = run_program(kExact, {path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mwc-exact: " + path + ": " + c.error + "\n");
    r = run_program(kMwc, {"-", "1", "1", "1", "64"}, c.data);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mwc: -: " + c.error + "\n");
    unlink(path.c_str());
  }
}

}  // namespace
