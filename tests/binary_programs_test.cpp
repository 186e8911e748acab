// The binary graph file through the programs: mwc-convert writes it and
// reads it back, and every program gives on it what it gives on the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <cstring>

#include "graph/reader.h"
#include "io/crc32.h"
#include "tests/test_util.h"

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Run lines that carry a time ("... 0.0123 s", "time 0.2"): digits and
// points of a word before " s" or after "time" masked.
std::string mask_seconds(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if ((s[i] >= '0' && s[i] <= '9') || s[i] == '.') {
      size_t j = i;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
      const bool decimal = s.find('.', i) < j;
      out += decimal ? "#" : s.substr(i, j - i);
      i = j;
    } else {
      out += s[i++];
    }
  }
  return out;
}

class Programs : public testing::Test {
 protected:
  void SetUp() override { dir = temp_dir(); }
  void TearDown() override { remove_tree(dir); }
  std::string dir;
};

TEST_F(Programs, ConvertWritesByOptionOrName) {
  const std::string text = data_path("bio-yeast.txt");
  const std::string by_name = dir + "/g.MWCB", by_option = dir + "/g.bin";
  Run_output r = run_program(MWC_CONVERT_BINARY, {text, by_name});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_program(MWC_CONVERT_BINARY, {"--to", "binary", text, by_option});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(by_name), read_file(by_option));
  EXPECT_EQ(read_file(by_name).substr(0, 4), "\x89MWC");
  // to standard output as well; --to text wins over the name
  r = run_program(MWC_CONVERT_BINARY, {"--to=binary", text});
  EXPECT_EQ(r.out, read_file(by_name));
  r = run_program(MWC_CONVERT_BINARY, {"--to", "text", by_name, dir + "/back.mwcb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/back.mwcb").substr(0, 7), "p edge ");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"g.MWCB", "g.bin", "back.mwcb"}));
}

TEST_F(Programs, ConvertRefusals) {
  const std::string bin = dir + "/g.mwcb";
  ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {data_path("golden/g1.txt"), bin}).status, 0);
  const std::string before = read_file(bin);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{bin, bin}, 1, "is the same file as input"},
      {{"--to", "binary", bin, bin}, 1, "is the same file as input"},
      {{"--to", "bin", bin}, 2, "unknown output format \"bin\""},
      {{"--renumber", data_path("golden/g1.txt"), dir + "/r.mwcb"}, 2, "not with a binary output"},
      {{"--format", "mtx", bin, dir + "/x.txt"}, 1, "a binary graph file is converted as it stands"},
      {{"--weights", "unit", bin}, 1, "a binary graph file is converted as it stands"},
  };
  for (const Case& c : cases) {
    const Run_output r = run_program(MWC_CONVERT_BINARY, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file(bin), before);
  EXPECT_EQ(entries(dir), (std::set<std::string>{"g.mwcb"}));
  // a write that fails: the message, no file left
  const Run_output full = run_program(MWC_CONVERT_BINARY, {"--to", "binary", data_path("golden/g1.txt"), "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
}

// Text to binary to text: the text loads to the store of the first, for
// the solver's format (repeated edges and their order kept) and for a
// common format.
TEST_F(Programs, BackToTextLoadsTheSameStore) {
  Random_graph_shape shape;
  shape.n = 40;
  shape.density = 0.3;
  shape.repeat = 0.4;
  shape.max_weight = 50;
  write_text(dir + "/r.txt", random_graph(shape, 7).text);
  write_text(dir + "/e.txt", "# an edge list\n3 1\n1 2\n2 3\n5 4\n");
  for (const std::string name : {"r.txt", "e.txt"}) {
    SCOPED_TRACE(name);
    const std::string src = dir + "/" + name, bin = src + ".mwcb", back = src + ".back";
    ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {src, bin}).status, 0);
    const Run_output r = run_program(MWC_CONVERT_BINARY, {bin, back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Graph a, b, c;
    ASSERT_EQ(load_graph(bin, a).status, Load_status::ok);
    ASSERT_EQ(load_graph(back, b).status, Load_status::ok);
    expect_same_graph(a, b);
    if (name == std::string("r.txt")) {
      ASSERT_EQ(load_graph(src, c).status, Load_status::ok);
      expect_same_graph(a, c);
    }
  }
}

TEST_F(Programs, ListsInNoEdgeOrderConvertWithANote) {
  const std::string triangle = "p edge 3 3\nv 1 1\nv 2 2\nv 3 4\ne 1 2\ne 1 3\ne 2 3\n";
  const std::string bin = dir + "/c.mwcb";
  ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {"--to", "binary", "--format", "solver", "-", bin}, triangle).status, 0);
  // the lists put in cyclic orders, 0: 1 2 / 1: 2 0 / 2: 0 1 (each edge
  // first at one end only), unflagged, the checksum made right again
  std::string bytes = read_file(bin);
  const uint32_t lists[6] = {1, 2, 2, 0, 0, 1};
  std::memcpy(&bytes[64 + 32], lists, sizeof lists);
  std::memset(&bytes[40], 0, 8);
  const uint32_t crc = crc32_update(0, bytes.data() + 64, bytes.size() - 64);
  std::memcpy(&bytes[48], &crc, 4);
  write_text(bin, bytes);
  Run_output r = run_program(MWC_CONVERT_BINARY, {bin, dir + "/c.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no sequence of edge lines gives"), std::string::npos) << r.err;
  Graph a, b;
  ASSERT_EQ(load_graph(dir + "/c.txt", a).status, Load_status::ok);
  ASSERT_EQ(load_graph(bin, b).status, Load_status::ok);
  EXPECT_EQ(a.adj_len, b.adj_len);
  EXPECT_EQ(a.vertex_neighbor_weight, b.vertex_neighbor_weight);
  r = run_program(MWC_BINARY, {bin, "1", "1", "1", "64"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("solution verified"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the best found clique has weight 7"), std::string::npos) << r.out;
}

// On standard input, a pipe or a regular file: the same run as on the file
// (the check reads the copy of a pipe).
TEST_F(Programs, StandardInput) {
  const std::string bin = dir + "/g.mwcb";
  ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {data_path("golden/g10.txt"), bin}).status, 0);
  const Run_output file = run_program(MWC_BINARY, {bin, "2", "1", "1", "8"});
  Run_options piped, redirected;  // both regular files
  piped.stdin_text = read_file(bin);
  redirected.stdin_path = bin;
  for (const Run_options* o : {&piped, &redirected}) {
    const Run_output r = run_program(MWC_BINARY, {"-", "2", "1", "1", "8"}, *o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(mask_time(r.out).substr(0, 20), mask_time(file.out).substr(0, 20));
    EXPECT_NE(r.out.find("solution verified"), std::string::npos) << r.out;
  }
  // through a pipe (the head of the file read by the text reader first)
  const Run_output pipe = run_program("/bin/sh", {"-c", "cat '" + bin + "' | '" + MWC_BINARY + "' - 2 1 1 8"});
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(mask_time(pipe.out), mask_time(file.out));
  piped.stdin_text.resize(100);
  const Run_output cut = run_program(MWC_BINARY, {"-", "2", "1", "1", "8"}, piped);
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("-: binary graph file cut short: 100 bytes"), std::string::npos) << cut.err;

  // mwc-convert tells it on a pipe by its first bytes too, to either output
  ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {bin, dir + "/from_file.txt"}).status, 0);
  const std::string convert = std::string("'") + MWC_CONVERT_BINARY + "'";
  for (const char* out : {"/from_pipe.txt", "/from_pipe.mwcb"}) {
    SCOPED_TRACE(out);
    const Run_output r = run_program("/bin/sh", {"-c", "cat '" + bin + "' | " + convert + " - '" + dir + out + "'"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(dir + out) == read_file(std::string(out).find(".mwcb") != std::string::npos
                                                      ? bin
                                                      : dir + "/from_file.txt"));
  }
  const Run_output short_pipe =
      run_program("/bin/sh", {"-c", "head -c 100 '" + bin + "' | " + convert + " - '" + dir + "/cut.txt'"});
  EXPECT_EQ(short_pipe.status, 1);
  EXPECT_NE(short_pipe.err.find("-: binary graph file cut short: 100 bytes"), std::string::npos)
      << short_pipe.err;
  EXPECT_EQ(short_pipe.err.find('\n'), short_pipe.err.size() - 1);
  EXPECT_NE(access((dir + "/cut.txt").c_str(), F_OK), 0);
}

// Every program on the binary file gives its output on the text.
TEST_F(Programs, EveryProgramGivesTheSameOutput) {
  const std::string text = data_path("facebook.txt"), bin = dir + "/facebook.mwcb";
  ASSERT_EQ(run_program(MWC_CONVERT_BINARY, {text, bin}).status, 0);
  const Run_output run = run_program(MWC_BINARY, {text, "1", "1", "1", "64"});
  write_text(dir + "/sol.txt", run.out);
  struct Case {
    const char* program;
    std::vector<std::string> args;  // GRAPH stands for the file
  } cases[] = {
      {MWC_EXACT_BINARY, {"GRAPH"}},
      {MWC_CHECK_BINARY, {"GRAPH", dir + "/sol.txt"}},
      {MWC_REDUCE_BINARY, {"GRAPH", "7000", "-"}},
      {MWC_LOCAL_BINARY, {"GRAPH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> on_text, on_bin;
    for (const std::string& a : c.args) {
      on_text.push_back(a == "GRAPH" ? text : a);
      on_bin.push_back(a == "GRAPH" ? bin : a);
    }
    const Run_output a = run_program(c.program, on_text), b = run_program(c.program, on_bin);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, a.status) << b.err;
    EXPECT_EQ(mask_seconds(b.out), mask_seconds(replace_all(a.out, text, bin)));
    EXPECT_EQ(mask_seconds(b.err), mask_seconds(replace_all(a.err, text, bin)));
  }
}

}  // namespace
