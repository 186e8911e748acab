// Tests of the mwc-gen graph generator, run as a separate program.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/numbers.h"
#include "tests/test_util.h"

namespace {

const std::string kGen = MWC_GEN_BINARY;

// Splits a command line at blanks; '...' quotes a word (and '' is an empty
// one), as the shell would for these simple cases.
std::vector<std::string> split_args(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// Runs mwc-gen with the given arguments, its standard output going to
// stdout_path if one is given (then `out` is empty).
Run_output run_gen(const std::string& args, const std::string& stdout_path = "") {
    Run_options o;
    o.stdout_path = stdout_path;
    return run_program(kGen, split_args(args), o);
}

int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct Gen_graph {
    std::uint64_t n = 0;
    std::vector<std::uint64_t> weight;                     // weight[i - 1] of vertex i
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;  // as written
};

// A number as mwc-gen writes it: digits, no leading zero.
bool parse_number(const std::string& s, std::uint64_t* v) {
    if (s.size() > 1 && s[0] == '0') return false;
    return parse_uint64(s, *v) == Uint_parse::ok;
}

// Splits "t a b" into its three fields, all separated by single spaces.
bool split3(const std::string& line, std::string* t, std::uint64_t* a, std::uint64_t* b) {
    const std::size_t s1 = line.find(' ');
    const std::size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) return false;
    *t = line.substr(0, s1);
    return parse_number(line.substr(s1 + 1, s2 - s1 - 1), a) && parse_number(line.substr(s2 + 1), b);
}

// Reads the exact output format: "p edge N M", N vertex lines for 1..N in
// order, M edge lines "e U V" with 1 <= U < V <= N, strictly ascending in
// (U, V) (so no loops and no repeats), every line ending in '\n'.
::testing::AssertionResult parse_graph(const std::string& text, Gen_graph* g) {
    if (text.empty() || text.back() != '\n') return ::testing::AssertionFailure() << "no final newline";
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::uint64_t n = 0, m = 0;
    if (line.compare(0, 7, "p edge ") != 0) return ::testing::AssertionFailure() << "bad header: " << line;
    std::string tag;
    if (!split3(line.substr(2), &tag, &n, &m) || tag != "edge")
        return ::testing::AssertionFailure() << "bad header: " << line;
    g->n = n;
    g->weight.clear();
    g->edges.clear();
    for (std::uint64_t i = 1; i <= n; ++i) {
        std::uint64_t id = 0, w = 0;
        if (!std::getline(in, line) || !split3(line, &tag, &id, &w) || tag != "v" || id != i)
            return ::testing::AssertionFailure() << "expected the line of vertex " << i << ", got: " << line;
        g->weight.push_back(w);
    }
    while (std::getline(in, line)) {
        std::uint64_t u = 0, v = 0;
        if (!split3(line, &tag, &u, &v) || tag != "e")
            return ::testing::AssertionFailure() << "bad edge line: " << line;
        if (!(1 <= u && u < v && v <= n)) return ::testing::AssertionFailure() << "edge out of order/range: " << line;
        if (!g->edges.empty() && g->edges.back() >= std::make_pair(u, v))
            return ::testing::AssertionFailure() << "edges not strictly ascending at: " << line;
        g->edges.emplace_back(u, v);
    }
    if (g->edges.size() != m)
        return ::testing::AssertionFailure() << "header says " << m << " edges, file has " << g->edges.size();
    return ::testing::AssertionSuccess();
}

std::vector<std::uint64_t> degrees(const Gen_graph& g) {
    std::vector<std::uint64_t> d(g.n + 1, 0);
    for (const auto& e : g.edges) {
        ++d[e.first];
        ++d[e.second];
    }
    return d;
}

const char* const kRmat = "0.57 0.19 0.19";

TEST(GenOutput, EveryModelWritesAWellFormedGraph) {
    struct Case {
        std::string args;
        std::uint64_t n, m;
        bool unit;
        bool note;  // a note about clamping M is expected on stderr
    };
    const std::vector<Case> cases = {
        {"uniform 200 1000", 200, 1000, false, false},
        {"uniform 30 400", 30, 400, false, false},  // dense: most pairs are edges
        {"uniform 30 435", 30, 435, false, false},  // complete graph
        {"uniform 30 5000", 30, 435, false, true},  // more than all pairs: clamped
        {"uniform 1 10", 1, 0, false, true},
        {"uniform 450 0 --weights unit", 450, 0, true, false},
        {"powerlaw 500 2000 2.3", 500, 2000, false, false},
        {"powerlaw 300 1000 3.5 --weights=unit", 300, 1000, true, false},
        {std::string("rmat 9 2000 ") + kRmat, 512, 2000, false, false},
        {"rmat 10 3000 0.25 0.25 0.25", 1024, 3000, false, false},
        {"rmat 0 5 0.5 0.2 0.2", 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run_output r = run_gen(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(r.out, &g));
        EXPECT_EQ(g.n, c.n);
        EXPECT_EQ(g.edges.size(), c.m);
        for (std::uint64_t i = 1; i <= g.n; ++i)
            ASSERT_EQ(g.weight[i - 1], c.unit ? 1 : i % 200 + 1) << "vertex " << i;
        EXPECT_EQ(r.err.find("note") != std::string::npos, c.note) << r.err;
    }
}

TEST(GenOutput, ModelThatRunsOutOfNewEdgesStopsShortAndSaysSo) {
    // Asking these models for every pair: their draws hardly ever reach the
    // pairs of two light vertices, so they stop short, yet well-formed.
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"powerlaw 200 19900 2.1", 19900},
        {"powerlaw 200 19900 1.5", 19900},
        {std::string("rmat 8 32640 ") + kRmat, 32640},
    };
    for (const auto& [args, pairs] : cases) {
        SCOPED_TRACE(args);
        const Run_output r = run_gen(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(r.out, &g));
        EXPECT_GT(g.edges.size(), pairs / 10);
        EXPECT_LT(g.edges.size(), pairs);
        EXPECT_NE(r.err.find("distinct edges of the"), std::string::npos) << r.err;
    }
}

TEST(GenOutput, DegreesFollowTheModel) {
    struct Case {
        std::string args;
        double min_ratio, max_ratio;  // bounds on max degree / average degree
    };
    const std::vector<Case> cases = {
        {"uniform 2000 10000", 1.0, 3.0},
        {"rmat 11 10000 0.25 0.25 0.25", 1.0, 3.0},  // equal quadrants: uniform too
        {"powerlaw 2000 10000 2.3", 10.0, 1e9},
        {std::string("rmat 11 10000 ") + kRmat, 10.0, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run_output r = run_gen(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(r.out, &g));
        const std::vector<std::uint64_t> d = degrees(g);
        const double avg = 2.0 * static_cast<double>(g.edges.size()) / static_cast<double>(g.n);
        const double top = static_cast<double>(*std::max_element(d.begin(), d.end()));
        EXPECT_GE(top / avg, c.min_ratio);
        EXPECT_LE(top / avg, c.max_ratio);
        // Heavy vertices are spread over the ids, not packed at the front.
        const auto hub = std::max_element(d.begin(), d.end()) - d.begin();
        EXPECT_GT(hub, 2) << "the hub is vertex " << hub;
    }
}

TEST(GenDeterminism, EqualSeedsGiveEqualBytesOtherSeedsOtherGraphs) {
    const std::vector<std::string> models = {"uniform 3000 20000", "uniform 40 700", "powerlaw 3000 20000 2.3",
                                             std::string("rmat 12 20000 ") + kRmat};
    const std::string dir = temp_dir();
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const Run_output a = run_gen(model + " --seed 42 --plant 9");
        const Run_output b = run_gen("--plant=9 --seed=42 " + model);  // options may come first
        const Run_output other = run_gen(model + " --seed 43 --plant 9");
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_TRUE(a.out == b.out);
        EXPECT_FALSE(a.out == other.out);
        const Run_output to_file = run_gen(model + " --seed 42 --plant 9 -o '" + dir + "/g.txt'");
        ASSERT_EQ(to_file.status, 0) << to_file.err;
        EXPECT_TRUE(to_file.out.empty());
        EXPECT_TRUE(read_file(dir + "/g.txt") == a.out);
    }
    remove_tree(dir);
}

// The stored outputs pin the generator down bit for bit, so that a graph
// named by its command line is the same graph on every machine and build.
TEST(GenDeterminism, MatchesStoredOutputs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"uniform 12 20 --seed 7", "uniform_12_20_seed7.txt"},
        {"uniform 9 30 --seed 5", "uniform_9_30_seed5.txt"},
        {"powerlaw 30 45 2.5 --seed 3", "powerlaw_30_45_seed3.txt"},
        {"rmat 5 40 0.57 0.19 0.19 --seed 11 --plant 6 --weights unit", "rmat_5_40_seed11_plant6.txt"},
    };
    for (const auto& [args, file] : cases) {
        SCOPED_TRACE(args);
        const Run_output r = run_gen(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string expected = read_file(data_path("gen/" + file));
        ASSERT_FALSE(expected.empty()) << "missing fixture " << file;
        EXPECT_EQ(r.out, expected);
    }
}

TEST(GenPlant, PlantedCliqueIsInTheGraphAndTheRestIsKept) {
    struct Case {
        std::string base;
        std::uint64_t k;
    };
    const std::vector<Case> cases = {
        {"uniform 300 600", 12},
        {std::string("rmat 8 500 ") + kRmat, 20},
        {"powerlaw 100 300 2.5", 100},  // every vertex: the complete graph
        {"uniform 100 300", 70},        // more than half of the vertices
        {"uniform 10 5", 1},
        {"uniform 10 5", 0},
    };
    const std::string dir = temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " --plant " + std::to_string(c.k));
        const std::string clique_file = dir + "/clique.txt";
        const Run_output r = run_gen(c.base + " --seed 9 --plant " + std::to_string(c.k) + " --clique-out '" + clique_file + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(r.out, &g));

        std::istringstream in(read_file(clique_file));
        std::uint64_t k = 0, total = 0;
        ASSERT_TRUE(in >> k >> total);
        ASSERT_EQ(k, c.k);
        std::vector<std::uint64_t> members(k);
        std::uint64_t sum = 0;
        for (auto& v : members) {
            ASSERT_TRUE(in >> v);
            ASSERT_TRUE(v >= 1 && v <= g.n);
            sum += g.weight[v - 1];
        }
        std::string extra;
        EXPECT_FALSE(in >> extra) << "trailing data in the clique file";
        EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
        EXPECT_TRUE(std::adjacent_find(members.begin(), members.end()) == members.end()) << "repeated vertex";
        EXPECT_EQ(total, sum);

        // The graph is the unplanted one plus the clique's pairs.
        const Run_output plain = run_gen(c.base + " --seed 9");
        Gen_graph base;
        ASSERT_TRUE(parse_graph(plain.out, &base));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = base.edges;
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) expected.emplace_back(members[i], members[j]);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_TRUE(g.edges == expected);
    }
    remove_tree(dir);
}

TEST(GenErrors, BadCommandLinesExitWithStatus2AndOneLine) {
    const std::vector<std::string> cases = {
        "",
        "triangle 5 5",
        "uniform 10",
        "uniform 10 20 30",
        "uniform -5 10",
        "uniform 10 -1",
        "uniform 0 0",
        "uniform 2147483647 1",  // the solver reads at most 2147483646 vertices
        "uniform 2147483648 1",
        "uniform 99999999999999999999999 1",
        "uniform 1e3 10",
        "uniform 10 2.5",
        "uniform 10x 10",
        "uniform 10 20 --plant 11",
        "uniform 10 20 --plant -1",
        "uniform 10 20 --clique-out c.txt",
        "uniform 10 20 --seed",
        "uniform 10 20 --seed -3",
        "uniform 10 20 --weights random",
        "uniform 10 20 --frobnicate",
        "uniform 10 20 -o ''",
        "powerlaw 10 20",
        "powerlaw 10 20 1",
        "powerlaw 10 20 0.5",
        "powerlaw 10 20 nan",
        "powerlaw 10 20 inf",
        "powerlaw 10 20 2.x",
        "rmat 31 10 0.57 0.19 0.19",
        "rmat 10 10 0.6 0.3 0.2",
        "rmat 10 10 -0.1 0.3 0.3",
        "rmat 10 10 0.5 0.2",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE("mwc-gen " + args);
        const Run_output r = run_gen(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.compare(0, 9, "mwc-gen: "), 0) << r.err;
    }
}

TEST(GenErrors, HelpGoesToStandardOutput) {
    const Run_output r = run_gen("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: mwc-gen MODEL"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

TEST(GenErrors, UnwritableOutputExitsWithStatus1AndOneLine) {
    struct Case {
        std::string args, stdout_path;
    };
    std::vector<Case> cases = {
        {"uniform 10 20 -o /nonexistent-mwc-dir/g.txt", ""},
        {"uniform 10 20 --plant 3 --clique-out /nonexistent-mwc-dir/c.txt", ""},
    };
    struct stat st;
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        cases.push_back({"uniform 10 20 -o /dev/full", ""});
        cases.push_back({"uniform 10 20", "/dev/full"});
        cases.push_back({"uniform 100000 400000", "/dev/full"});  // more than one buffer
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("mwc-gen " + c.args + (c.stdout_path.empty() ? "" : " >" + c.stdout_path));
        const Run_output r = run_gen(c.args, c.stdout_path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
    }
}

TEST(GenErrors, TwoOutputsNamingOneFileAreRefused) {
    const std::string dir = temp_dir();
    const std::string graph = dir + "/g.txt", fresh = dir + "/new.txt";
    ASSERT_EQ(run_gen("uniform 10 5 -o " + graph).status, 0);
    const std::string before = read_file(graph);
    ASSERT_EQ(symlink(graph.c_str(), (dir + "/link.txt").c_str()), 0);
    ASSERT_EQ(link(graph.c_str(), (dir + "/hard.txt").c_str()), 0);
    struct Case {
        std::string outputs, stdout_path;
    } cases[] = {
        {"-o " + fresh + " --clique-out " + fresh, ""},  // a file not created yet
        {"-o " + fresh + " --clique-out " + dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/new.txt", ""},
        {"-o " + graph + " --clique-out " + graph, ""},
        {"-o " + dir + "/link.txt --clique-out " + graph, ""},
        {"-o " + graph + " --clique-out " + dir + "/hard.txt", ""},
        {"--clique-out " + graph, graph},  // the graph to standard output, redirected to that file
        {"-o - --clique-out -", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        const Run_output r = run_gen("uniform 20 30 --plant 4 " + c.outputs, c.stdout_path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("refusing to write both"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(read_file(graph) == before);
        struct stat st;
        EXPECT_NE(stat(fresh.c_str(), &st), 0) << "a file was written";
    }
    // two files in one folder are two outputs
    EXPECT_EQ(run_gen("uniform 20 30 --plant 4 -o " + fresh + " --clique-out " + dir + "/c.txt").status, 0);
    remove_tree(dir);
}

}  // namespace
