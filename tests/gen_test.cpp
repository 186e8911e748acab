// Tests of the mwc-gen graph generator, run as a separate program.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifdef MWC_GEN_BINARY_FILE
#include <zlib.h>
#endif

#include "io/numbers.h"
#include "power_ranks.hpp"
#include "scatter.hpp"
#include "tests/test_util.h"

namespace {

// Runs the generator as a child process and judges it by exit status, standard error and the bytes
// it writes. In most tests a command line goes through run_gen, and parse_graph (text) or
// read_binary (binary file) checks the format strictly while filling a Gen_graph, whose vertices,
// weights and edges are then compared with the expected ones. Two tests skip the process and drive
// the sampling classes Power_ranks and Scatter directly. The binary checks are compiled only when
// MWC_GEN_BINARY_FILE is defined. Output files go to a temporary folder that belongs to one test.
const std::string kGen = MWC_GEN_BINARY;

// Splits a command line at blanks; '...' quotes a word (and '' is an empty
// one), as the shell would for these simple cases.
std::vector<std::string> split_args(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // in_word is kept apart from the text of the word because a word can be empty: "-o ''" must
    // give the two words "-o" and "", and the second would be lost if only non-empty words were
    // stored.
    bool in_word = false, quoted = false;
    for (const char c : line) {
        if (c == '\'') {
            // The quote only switches the state and is not copied, so it may also stand inside a
            // word: a'b c'd gives the one word "ab cd".
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            // A blank ends a word only if one was begun, so several blanks in a row add no empty
            // words, and an empty line gives no arguments at all.
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    // The last word has no blank after it and is stored here.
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

// Counts newlines, not pieces of text: a message without its final newline counts as 0 lines, so a
// test that expects 1 also expects the newline.
int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The common form of both file formats. Edge ends are numbered from 1 while the weights start at
// index 0. parse_graph keeps the edges in file order and read_binary gives them sorted, so a
// streamed text graph has to go through sorted_edges before the two are compared.
struct Gen_graph {
    std::uint64_t n = 0;
    std::vector<std::uint64_t> weight;                     // weight[i - 1] of vertex i
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;  // as written
};

// A number as mwc-gen writes it: digits, no leading zero.
bool parse_number(const std::string& s, std::uint64_t* v) {
    // The length test lets the single digit "0" through, while "007" is refused.
    if (s.size() > 1 && s[0] == '0') return false;
    return parse_uint64(s, *v) == Uint_parse::ok;
}

// Splits "t a b" into its three fields, all separated by single spaces.
bool split3(const std::string& line, std::string* t, std::uint64_t* a, std::uint64_t* b) {
    const std::size_t s1 = line.find(' ');
    // With no first blank, s2 takes over npos, so the one test below covers a line with one field
    // as well as a line with two.
    const std::size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) return false;
    *t = line.substr(0, s1);
    // The last field runs to the end of the line, so whatever follows the second number becomes
    // part of the text that parse_number gets and is not silently dropped. On failure some of the
    // outputs may already be set.
    return parse_number(line.substr(s1 + 1, s2 - s1 - 1), a) && parse_number(line.substr(s2 + 1), b);
}

// Reads the exact output format: "p edge N M", N vertex lines for 1..N in
// order, M edge lines "e U V" with 1 <= U < V <= N, strictly ascending in
// (U, V) (so no loops and no repeats), every line ending in '\n'. A
// streamed graph's edges (`streamed`) may come in any order and repeat.
::testing::AssertionResult parse_graph(const std::string& text, Gen_graph* g, bool streamed = false) {
    // Checked on the whole text first, because getline returns an unfinished last line just like a
    // finished one and the loops below could not tell them apart.
    if (text.empty() || text.back() != '\n') return ::testing::AssertionFailure() << "no final newline";
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::uint64_t n = 0, m = 0;
    if (line.compare(0, 7, "p edge ") != 0) return ::testing::AssertionFailure() << "bad header: " << line;
    std::string tag;
    // The header has four words and split3 takes three, so the leading "p " is cut off: "p edge
    // 200 1000" is read as the tag "edge" with 200 and 1000.
    if (!split3(line.substr(2), &tag, &n, &m) || tag != "edge")
        return ::testing::AssertionFailure() << "bad header: " << line;
    g->n = n;
    g->weight.clear();
    g->edges.clear();
    for (std::uint64_t i = 1; i <= n; ++i) {
        std::uint64_t id = 0, w = 0;
        // Comparing the id with i asks for each vertex exactly once and in ascending order. It
        // also catches a file that ends early or has an edge line among the vertices.
        if (!std::getline(in, line) || !split3(line, &tag, &id, &w) || tag != "v" || id != i)
            return ::testing::AssertionFailure() << "expected the line of vertex " << i << ", got: " << line;
        g->weight.push_back(w);
    }
    // Reads to the end of the text and not just M lines, so that both missing and surplus edge
    // lines show up in the count check after the loop.
    while (std::getline(in, line)) {
        std::uint64_t u = 0, v = 0;
        if (!split3(line, &tag, &u, &v) || tag != "e")
            return ::testing::AssertionFailure() << "bad edge line: " << line;
        // U < V rules out loops as well as edges written the other way round.
        if (!(1 <= u && u < v && v <= n)) return ::testing::AssertionFailure() << "edge out of order/range: " << line;
        // Pairs compare by U first and then by V, and >= refuses equal pairs too: after (1,3),
        // both (1,2) and a second (1,3) fail, while (2,3) passes.
        if (!streamed && !g->edges.empty() && g->edges.back() >= std::make_pair(u, v))
            return ::testing::AssertionFailure() << "edges not strictly ascending at: " << line;
        g->edges.emplace_back(u, v);
    }
    if (g->edges.size() != m)
        return ::testing::AssertionFailure() << "header says " << m << " edges, file has " << g->edges.size();
    return ::testing::AssertionSuccess();
}

// Has n + 1 entries so that the index is the vertex id; slot 0 stays 0. A repeated edge counts
// once for each copy, so the degrees add up to twice the number of edges.
std::vector<std::uint64_t> degrees(const Gen_graph& g) {
    std::vector<std::uint64_t> d(g.n + 1, 0);
    for (const auto& e : g.edges) {
        ++d[e.first];
        ++d[e.second];
    }
    return d;
}

// The first three quadrant shares of the rmat model. The fourth is what is left to 1, here 0.05,
// which makes the degrees very uneven.
const char* const kRmat = "0.57 0.19 0.19";

TEST(GenOutput, EveryModelWritesAWellFormedGraph) {
    struct Case {
        std::string args;
        std::uint64_t n, m;
        bool unit;
        bool note;  // a note about clamping M is expected on stderr
    };
    // The expected M is the smaller of the request and the number of pairs: 30 vertices have 30 x
    // 29 / 2 = 435 pairs, so asking for 5000 gives 435 and a note. rmat takes the exponent of N,
    // so 9 means 2^9 = 512 vertices and 0 means one vertex, which has no pairs.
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
        // parse_graph refuses repeats here, so the edge count checked below is a count of distinct
        // edges.
        ASSERT_TRUE(parse_graph(r.out, &g));
        EXPECT_EQ(g.n, c.n);
        EXPECT_EQ(g.edges.size(), c.m);
        // The default weights cycle with the id: vertex 1 weighs 2, vertex 199 weighs 200, and
        // vertex 200 starts again at 1.
        for (std::uint64_t i = 1; i <= g.n; ++i)
            ASSERT_EQ(g.weight[i - 1], c.unit ? 1 : i % 200 + 1) << "vertex " << i;
        // Compares in both directions: a clamped M must be reported, and a request that was met
        // must not cause a note.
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
        // The lower bound keeps a generator that gives up almost at once from passing: of the
        // 19900 pairs of 200 vertices, more than 1990 must have been found.
        EXPECT_GT(g.edges.size(), pairs / 10);
        EXPECT_LT(g.edges.size(), pairs);
        // The user must learn that the graph has fewer edges than were asked for, although the
        // exit status is 0.
        EXPECT_NE(r.err.find("distinct edges of the"), std::string::npos) << r.err;
    }
}

TEST(GenOutput, DegreesFollowTheModel) {
    struct Case {
        std::string args;
        double min_ratio, max_ratio;  // bounds on max degree / average degree
    };
    // With 2000 vertices and 10000 edges the average degree is 10, so the uniform row allows a top
    // degree of at most 30 and the power-law row asks for at least 100. A top degree is never
    // below the average, so 1.0 is no real lower bound, just as 1e9 is no real upper one.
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
        // Each edge adds to the degree of both its ends, hence the factor 2. The edge count is the
        // one found in the file, not the one asked for.
        const double avg = 2.0 * static_cast<double>(g.edges.size()) / static_cast<double>(g.n);
        const double top = static_cast<double>(*std::max_element(d.begin(), d.end()));
        EXPECT_GE(top / avg, c.min_ratio);
        EXPECT_LE(top / avg, c.max_ratio);
        // Heavy vertices are spread over the ids, not packed at the front.
        const auto hub = std::max_element(d.begin(), d.end()) - d.begin();
        // degrees() leaves slot 0 for no vertex, so the position of the maximum is the vertex id
        // itself.
        EXPECT_GT(hub, 2) << "the hub is vertex " << hub;
    }
}

TEST(GenDeterminism, EqualSeedsGiveEqualBytesOtherSeedsOtherGraphs) {
    // "uniform 40 700" asks for 700 of only 780 pairs, so the dense case is covered beside the
    // sparse ones.
    const std::vector<std::string> models = {"uniform 3000 20000", "uniform 40 700", "powerlaw 3000 20000 2.3",
                                             std::string("rmat 12 20000 ") + kRmat};
    const std::string dir = temp_dir();
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        // --plant is part of the command so that the choice of the clique's members also has to
        // repeat with the seed.
        const Run_output a = run_gen(model + " --seed 42 --plant 9");
        const Run_output b = run_gen("--plant=9 --seed=42 " + model);  // options may come first
        const Run_output other = run_gen(model + " --seed 43 --plant 9");
        ASSERT_EQ(a.status, 0) << a.err;
        // The texts are compared inside EXPECT_TRUE, so a failure does not print two whole graphs.
        EXPECT_TRUE(a.out == b.out);
        EXPECT_FALSE(a.out == other.out);
        // The path is in quotes so that split_args keeps it as one word even if the folder name
        // has a blank in it.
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
        {"uniform 12 20 --seed 7 --stream", "uniform_12_20_seed7_stream.txt"},
        {"powerlaw 30 60 2.5 --seed 3 --stream", "powerlaw_30_60_seed3_stream.txt"},
        {"rmat 5 40 0.57 0.19 0.19 --seed 11 --plant 6 --weights unit --stream", "rmat_5_40_seed11_plant6_stream.txt"},
#ifdef MWC_GEN_BINARY_FILE
        // the binary file, by name: of a graph held in memory, and streamed
        {"powerlaw 30 45 2.5 --seed 3", "powerlaw_30_45_seed3.mwcb"},
        {"rmat 5 40 0.57 0.19 0.19 --seed 11 --plant 6 --weights unit --stream", "rmat_5_40_seed11_plant6_stream.mwcb"},
#endif
    };
    const std::string dir = temp_dir();
    for (const auto& [args, file] : cases) {
        SCOPED_TRACE(args);
        // The length test comes first because size() - 5 would wrap around for a name shorter than
        // five characters.
        const bool binary = file.size() > 5 && file.compare(file.size() - 5, 5, ".mwcb") == 0;
        const std::string written = dir + "/" + file;
        // Text is taken from standard output. A binary file needs a name, and since the fixture's
        // own name is used, its ending .mwcb is what selects the format.
        const Run_output r = run_gen(args + (binary ? " -o " + written : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string expected = read_file(data_path("gen/" + file));
        // Without this stop, an empty expected text would be compared and the failure would look
        // like a change in the generator.
        ASSERT_FALSE(expected.empty()) << "missing fixture " << file;
        EXPECT_TRUE((binary ? read_file(written) : r.out) == expected);
    }
    remove_tree(dir);
}

TEST(GenPlant, PlantedCliqueIsInTheGraphAndTheRestIsKept) {
    struct Case {
        std::string base;
        std::uint64_t k;
    };
    // The sizes reach both ends of the range: 0 and 1 add no pair at all, and 100 of 100 vertices
    // must give all 4950 pairs.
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

        // The clique file holds the size and the total weight, followed by the members' ids.
        std::istringstream in(read_file(clique_file));
        std::uint64_t k = 0, total = 0;
        ASSERT_TRUE(in >> k >> total);
        ASSERT_EQ(k, c.k);
        std::vector<std::uint64_t> members(k);
        std::uint64_t sum = 0;
        for (auto& v : members) {
            ASSERT_TRUE(in >> v);
            ASSERT_TRUE(v >= 1 && v <= g.n);
            // Sums the weights given in the graph file, so the total in the clique file is checked
            // against the other output of the same run.
            sum += g.weight[v - 1];
        }
        std::string extra;
        // Reading one more word has to fail, otherwise the file lists more members than it
        // declares.
        EXPECT_FALSE(in >> extra) << "trailing data in the clique file";
        EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
        // Looking at neighbors is enough to find a repeat because the list was just checked to be
        // sorted.
        EXPECT_TRUE(std::adjacent_find(members.begin(), members.end()) == members.end()) << "repeated vertex";
        EXPECT_EQ(total, sum);

        // The graph is the unplanted one plus the clique's pairs.
        const Run_output plain = run_gen(c.base + " --seed 9");
        Gen_graph base;
        ASSERT_TRUE(parse_graph(plain.out, &base));
        // Builds the union by hand. The members ascend, so each pair made from them already has U
        // < V, and a clique pair that was also drawn as an ordinary edge is merged by the unique
        // step below.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = base.edges;
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) expected.emplace_back(members[i], members[j]);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // A plain comparison is enough: parse_graph accepted only strictly ascending edges, and
        // the expected list is sorted and free of repeats.
        EXPECT_TRUE(g.edges == expected);
    }
    remove_tree(dir);
}

TEST(GenErrors, BadCommandLinesExitWithStatus2AndOneLine) {
    // Covers missing and surplus arguments, numbers with a sign, fraction, exponent or trailing
    // letter, and values out of range. Some are wrong only in combination: 0.6 + 0.3 + 0.2 is more
    // than 1, a clique of 11 does not fit in 10 vertices, and --clique-out needs --plant.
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
        // Nothing may reach standard output, where a program reading the graph through a pipe
        // would take it for data.
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        // The message starts with the program's name, nine characters with the colon and the
        // blank.
        EXPECT_EQ(r.err.compare(0, 9, "mwc-gen: "), 0) << r.err;
    }
}

TEST(GenErrors, HelpGoesToStandardOutput) {
    // Help that was asked for is a result and not an error: it goes to standard output with status
    // 0 and leaves standard error empty.
    const Run_output r = run_gen("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: mwc-gen MODEL"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

TEST(GenErrors, UnwritableOutputExitsWithStatus1AndOneLine) {
    struct Case {
        std::string args, stdout_path;
    };
    // In the first row the graph itself cannot be written. In the second only the clique file
    // cannot, and that alone must make the run fail.
    std::vector<Case> cases = {
        {"uniform 10 20 -o /nonexistent-mwc-dir/g.txt", ""},
        {"uniform 10 20 --plant 3 --clique-out /nonexistent-mwc-dir/c.txt", ""},
    };
    struct stat st;
    // /dev/full is a device on which each write fails for lack of space. Not every system has it,
    // so these cases are added only where it exists as a character device.
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        cases.push_back({"uniform 10 20 -o /dev/full", ""});
        cases.push_back({"uniform 10 20", "/dev/full"});
        cases.push_back({"uniform 100000 400000", "/dev/full"});  // more than one buffer
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("mwc-gen " + c.args + (c.stdout_path.empty() ? "" : " >" + c.stdout_path));
        const Run_output r = run_gen(c.args, c.stdout_path);
        // Status 1 stands for a failed output, as opposed to 2 for a bad command line.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
    }
}

TEST(GenErrors, TwoOutputsNamingOneFileAreRefused) {
    const std::string dir = temp_dir();
    // graph exists before the runs and must keep its content. fresh must not exist after any
    // refused run, which shows that the refusal comes before a file is created.
    const std::string graph = dir + "/g.txt", fresh = dir + "/new.txt";
    ASSERT_EQ(run_gen("uniform 10 5 -o " + graph).status, 0);
    const std::string before = read_file(graph);
    // A symbolic link and a hard link give the same file two more names, so comparing the paths as
    // text would not reveal that both outputs are one file.
    ASSERT_EQ(symlink(graph.c_str(), (dir + "/link.txt").c_str()), 0);
    ASSERT_EQ(link(graph.c_str(), (dir + "/hard.txt").c_str()), 0);
    struct Case {
        // The second row reaches the new file through the parent folder and back: with the folder
        // /tmp/x the path is /tmp/x/../x/new.txt. As the file does not exist yet, it cannot be
        // recognized by looking at the file itself.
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
        // The command line is well-formed and the outputs are what clash, so the status is 1 and
        // not 2.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("refusing to write both"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(read_file(graph) == before);
        struct stat st;
        // stat has to fail, meaning that there is no such file.
        EXPECT_NE(stat(fresh.c_str(), &st), 0) << "a file was written";
    }
    // two files in one folder are two outputs
    EXPECT_EQ(run_gen("uniform 20 30 --plant 4 -o " + fresh + " --clique-out " + dir + "/c.txt").status, 0);
    remove_tree(dir);
}

// ---- streamed graphs and the binary graph file ----

using Edge_multiset = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // 1-based, U < V, sorted

// Works on a copy, so g keeps the order in which its edges were written. Repeats stay in, so two
// results are equal only if each edge occurs equally often in both.
Edge_multiset sorted_edges(const Gen_graph& g) {
    Edge_multiset e = g.edges;
    std::sort(e.begin(), e.end());
    return e;
}

#ifdef MWC_GEN_BINARY_FILE
// Reads a little-endian number, starting with its highest byte: the bytes 01 02 give 2 x 256 + 1 =
// 513. The cast is needed where char is signed, because a byte from 0x80 up would otherwise set
// all the higher bits. The caller must make sure that the bytes lie inside b.
std::uint64_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Checks the whole layout of a binary graph file (sizes, header fields,
// offsets, entries, symmetry with multiplicity, sorted lists and the flag
// that says so, checksum) and reads its graph into g (edges U < V sorted,
// each as often as it is repeated).
::testing::AssertionResult read_binary(const std::string& b, Gen_graph* g, std::uint64_t* flags) {
    auto fail = [] { return ::testing::AssertionFailure(); };
    // Has to come first, since the header fields below are read at fixed places within these 64
    // bytes.
    if (b.size() < 64) return fail() << "shorter than the header: " << b.size();
    if (b.compare(0, 8, std::string("\x89MWCG\r\n\x1a", 8)) != 0) return fail() << "bad magic";
    if (le(b, 8, 4) != 1 || le(b, 12, 4) != 64) return fail() << "bad version or header size";
    const std::uint64_t n = le(b, 16, 8), m = le(b, 24, 8);
    *flags = le(b, 40, 8);
    // The count of declared edges must equal the count of stored ones: the generator writes no
    // loops, so there are none to leave out.
    if (le(b, 32, 8) != m) return fail() << "declared edge count " << le(b, 32, 8) << ", m " << m;
    if (*flags > 1) return fail() << "unknown flags " << *flags;
    if (le(b, 52, 8) != 0 || le(b, 60, 4) != 0) return fail() << "loops or reserved field not zero";
    // After the header come n + 1 offsets of 8 bytes, then 2m entries of 4 bytes, then n weights
    // of 8 bytes. For n = 3 and m = 2 the lists start at 64 + 32 = 96, the weights at 96 + 16 =
    // 112, and the file has 136 bytes.
    const std::uint64_t lists_at = 64 + 8 * (n + 1), pad = (2 * m) % 2 == 1 ? 4 : 0;
    const std::uint64_t weights_at = lists_at + 8 * m + pad;
    if (b.size() != weights_at + 8 * n) return fail() << "size " << b.size() << ", expected " << weights_at + 8 * n;
    // The checksum covers what follows the header. It is itself stored in the header at byte 48,
    // so it does not take part in its own sum.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.data()) + 64,
                            static_cast<uInt>(b.size() - 64));
    if (crc != le(b, 48, 4)) return fail() << "checksum";
    if (pad && le(b, lists_at + 8 * m, 4) != 0) return fail() << "padding not zero";
    std::vector<std::uint64_t> off(n + 1);
    for (std::uint64_t i = 0; i <= n; ++i) off[i] = le(b, 64 + 8 * i, 8);
    // The list of v runs from off[v] up to but not including off[v + 1]. The last offset is 2m
    // because each edge stands in the lists of both its ends.
    if (off[0] != 0 || off[n] != 2 * m) return fail() << "offsets do not run from 0 to 2m";
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> count;  // (owner, neighbor) -> copies
    bool sorted = true, repeats = false;
    for (std::uint64_t v = 0; v < n; ++v) {
        if (off[v] > off[v + 1]) return fail() << "offsets decrease at " << v;
        for (std::uint64_t i = off[v]; i < off[v + 1]; ++i) {
            const std::uint64_t u = le(b, lists_at + 4 * i, 4);
            // Entries count vertices from 0, so n itself is already out of range, and an entry
            // equal to its owner would be a loop.
            if (u >= n || u == v) return fail() << "entry " << u << " in the list of " << v;
            // The first entry of a list has nothing before it to compare with; the entry stored
            // just ahead of it belongs to another vertex.
            if (i > off[v]) {
                const std::uint64_t before = le(b, lists_at + 4 * (i - 1), 4);
                sorted = sorted && before <= u;
                // Comparing neighbors finds every repeat only in a sorted list. That is enough,
                // because the flag is expected to be 0 for an unsorted list whatever repeats says.
                repeats = repeats || before == u;
            }
            ++count[{v, u}];
        }
    }
    // The flag promises lists that are sorted and also free of repeats: 1 2 3 asks for 1, while 1
    // 2 2 is sorted and still asks for 0. A graph without edges asks for 1.
    if ((*flags & 1) != (sorted && !repeats ? 1u : 0u))
        return fail() << "flag bit 0 is " << (*flags & 1) << " for sorted " << sorted << ", repeats " << repeats;
    // A flag of 0 would be an honest description of unsorted lists, but the generator is held to
    // sorted ones in either case.
    if (!sorted) return fail() << "a list is not sorted";
    g->n = n;
    g->edges.clear();
    // Each edge has to appear equally often from both sides and is taken over only from its
    // smaller end, c times, with 1 added to both ids. If 4 stands twice in the list of 2, and 2
    // twice in that of 4, the result is (3,5) twice. The map runs in ascending order, so the edges
    // come out sorted.
    for (const auto& [e, c] : count) {
        const auto other = count.find({e.second, e.first});
        if (other == count.end() || other->second != c) return fail() << "not symmetric at " << e.first << "-" << e.second;
        if (e.first < e.second) g->edges.insert(g->edges.end(), c, {e.first + 1, e.second + 1});
    }
    g->weight.clear();
    for (std::uint64_t v = 0; v < n; ++v) g->weight.push_back(le(b, weights_at + 8 * v, 8));
    return ::testing::AssertionSuccess();
}
#endif

// The order matters: the next test picks these models by index to pair them with their expected
// sizes, so a new one belongs at the end.
const std::vector<std::string> kStreamModels = {
    "uniform 300 2000",
    "uniform 5 40",  // far more edges than pairs: repeats
    "powerlaw 1000 150000 2.3 --plant 12",  // more than one chunk of edges
    "powerlaw 400 3000 1.5",                 // a hub with most of the entries
    std::string("rmat 10 5000 ") + kRmat + " --weights unit",
    "rmat 6 2000 0.25 0.25 0.25",
};

TEST(GenStream, EveryModelWritesExactlyMEdgesAsTextAndBinary) {
    struct Case {
        std::string args;
        std::uint64_t n, m;
    };
    // Streaming does not merge repeats, so M is met exactly and the clique's pairs come on top of
    // it: 12 members have 12 x 11 / 2 = 66 pairs, which gives 150066 edges. With a single vertex
    // there is no pair to draw and the count is 0.
    std::vector<Case> cases = {
        {kStreamModels[0], 300, 2000},          {kStreamModels[1], 5, 40},
        {kStreamModels[2], 1000, 150000 + 66},  {kStreamModels[3], 400, 3000},
        {kStreamModels[4], 1024, 5000},         {kStreamModels[5], 64, 2000},
        {"uniform 1 10", 1, 0},  // no pair at all
        {"rmat 0 10 0.5 0.2 0.2", 1, 0},
        {"uniform 10 0 --plant 10", 10, 45},  // the clique alone
    };
    const std::string dir = temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string clique_file = dir + "/clique.txt";
        // --clique-out may be given only along with --plant, so it is added just for these cases.
        const bool planted = c.args.find("--plant") != std::string::npos;
        const std::string args = c.args + " --stream --seed 4" + (planted ? " --clique-out " + clique_file : "");
        const Run_output r = run_gen(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(r.out, &g, true));
        EXPECT_EQ(g.n, c.n);
        EXPECT_EQ(g.edges.size(), c.m);
        // Searching for "unit" does not match the model name "uniform", which has an f in that
        // place.
        const bool unit = c.args.find("unit") != std::string::npos;
        for (std::uint64_t i = 1; i <= g.n; ++i) ASSERT_EQ(g.weight[i - 1], unit ? 1 : i % 200 + 1) << "vertex " << i;
        if (planted) {
            // every pair of the planted clique is an edge
            std::istringstream in(read_file(clique_file));
            std::uint64_t k = 0, total = 0;
            ASSERT_TRUE(in >> k >> total);
            std::vector<std::uint64_t> members(k);
            for (auto& v : members) ASSERT_TRUE(in >> v);
            // binary_search needs sorted edges, and a streamed graph has them in the order drawn.
            const Edge_multiset e = sorted_edges(g);
            for (std::size_t i = 0; i < members.size(); ++i)
                for (std::size_t j = i + 1; j < members.size(); ++j)
                    EXPECT_TRUE(std::binary_search(e.begin(), e.end(), std::make_pair(members[i], members[j])));
        }
#ifdef MWC_GEN_BINARY_FILE
        const std::string bin = dir + "/g.mwcb";  // the name chooses the binary file
        // A second run with the same seed writes the binary file, so this also shows that the
        // choice of format has no effect on which edges are drawn.
        const Run_output rb = run_gen(c.args + " --stream --seed 4 -o " + bin);
        ASSERT_EQ(rb.status, 0) << rb.err;
        Gen_graph gb;
        std::uint64_t flags = 0;
        ASSERT_TRUE(read_binary(read_file(bin), &gb, &flags));
        EXPECT_EQ(gb.n, g.n);
        // The text is sorted first and the binary edges already are. Repeats must agree in number
        // too, not just the set of edges.
        EXPECT_TRUE(gb.edges == sorted_edges(g)) << "the binary file holds another graph than the text";
        EXPECT_TRUE(gb.weight == g.weight);
#endif
    }
    remove_tree(dir);
}

TEST(GenStream, OutputDependsOnlyOnTheSeedNotOnThreadsOrMemory) {
    const std::string dir = temp_dir();
    for (const std::string& model : kStreamModels) {
        SCOPED_TRACE(model);
        const std::string base = model + " --stream --seed 8";
        // The run with one thread is the reference for the other thread counts, and the byte
        // comparison includes the order of the edges.
        const Run_output one = run_gen(base + " --threads 1");
        ASSERT_EQ(one.status, 0) << one.err;
        for (const char* threads : {"2", "7"}) {
            const Run_output r = run_gen(base + " --threads " + threads);
            EXPECT_TRUE(r.out == one.out) << "text differs with --threads " << threads;
        }
        // Guards against a seed that is ignored, which would let the comparisons above pass.
        EXPECT_FALSE(run_gen(model + " --stream --seed 9").out == one.out);
#ifdef MWC_GEN_BINARY_FILE
        // memory for the degrees (4 bytes a vertex) and a buffer for a
        // fortieth or a fifth of the entries forces many ranges, and lists
        // longer than the buffer
        Gen_graph g;
        ASSERT_TRUE(parse_graph(one.out, &g, true));
        const std::string ref = dir + "/ref.bin";
        // The name ends in .bin, so the format has to be asked for with --to binary.
        ASSERT_EQ(run_gen(base + " --to binary --threads 1 -o " + ref).status, 0);
        const std::string expected = read_file(ref);
        // Each edge, repeats included, takes one entry in the lists of both its ends.
        const std::uint64_t entries = 2 * g.edges.size();
        for (const std::uint64_t buffer : {std::max<std::uint64_t>(256, entries / 40), std::max<std::uint64_t>(256, entries / 5)}) {
            for (const char* threads : {"1", "5"}) {
                // The limit is in bytes, 4 for each vertex and 4 for each entry of the buffer. For
                // "uniform 300 2000" there are 4000 entries, so the buffers are 256 (a fortieth
                // would be just 100) and 800 entries, and the limits 2224 and 4400 bytes.
                const std::string memory = std::to_string(4 * g.n + 4 * buffer);
                SCOPED_TRACE("--memory " + memory + " --threads " + threads);
                const std::string out = dir + "/g.bin";
                const Run_output r = run_gen(base + " --to binary --memory " + memory + " --threads " + threads + " -o " + out);
                ASSERT_EQ(r.status, 0) << r.err;
                // A smaller buffer or more threads may change how the lists are put together, but
                // not one byte of the file.
                EXPECT_TRUE(read_file(out) == expected);
            }
        }
#endif
    }
    remove_tree(dir);
}

#ifdef MWC_GEN_BINARY_FILE
TEST(GenStream, GraphHeldInMemoryGivesSortedRepeatFreeBinaryLists) {
    const std::string dir = temp_dir();
    for (const std::string& model : {std::string("uniform 200 1500 --plant 9"), std::string("powerlaw 500 2000 2.3"),
                                     std::string("rmat 9 3000 ") + kRmat, std::string("uniform 30 435")}) {
        SCOPED_TRACE(model);
        // Neither run names a seed, so the comparison of the two graphs relies on the default seed
        // being the same each time.
        const Run_output text = run_gen(model);
        Gen_graph g, gb;
        ASSERT_TRUE(parse_graph(text.out, &g));
        const std::string bin = dir + "/g.out";
        ASSERT_EQ(run_gen(model + " --to binary --threads 3 -o " + bin).status, 0);
        std::uint64_t flags = 0;
        ASSERT_TRUE(read_binary(read_file(bin), &gb, &flags));
        // Without --stream repeated edges are removed before writing, so the flag for sorted and
        // repeat-free lists must be set.
        EXPECT_EQ(flags, 1u);
        // Both sides are in ascending order already, so nothing has to be sorted before comparing.
        EXPECT_TRUE(gb.edges == g.edges);
        EXPECT_TRUE(gb.weight == g.weight);
    }
    // --to text wins over the name
    const Run_output r = run_gen("uniform 10 5 --to text -o " + dir + "/t.mwcb");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/t.mwcb").compare(0, 7, "p edge "), 0);
    remove_tree(dir);
}
#endif

#if defined(MWC_GEN_BINARY_FILE) && defined(MWC_CONVERT_BINARY)
// The project's own reader takes the binary files: a graph held in memory
// gives the very file mwc-convert makes of its text, and a streamed one
// reads back as the graph of its text.
TEST(GenStream, BinaryFilesAreWhatTheConverterReadsAndWrites) {
    const std::string dir = temp_dir();
    const std::string text = dir + "/g.txt", bin = dir + "/g.mwcb", converted = dir + "/c.mwcb", back = dir + "/back.txt";
    // Only graphs held in memory are compared byte for byte. The streamed ones further down are
    // compared as graphs.
    for (const std::string& model : {std::string("powerlaw 500 2000 2.3 --plant 7"), std::string("uniform 30 435"),
                                     std::string("rmat 9 3000 ") + kRmat + " --weights unit"}) {
        SCOPED_TRACE(model);
        ASSERT_EQ(run_gen(model + " -o " + text).status, 0);
        ASSERT_EQ(run_gen(model + " -o " + bin).status, 0);
        const Run_output c = run_program(MWC_CONVERT_BINARY, {text, converted});
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_TRUE(read_file(bin) == read_file(converted));
    }
    for (const std::string& model : kStreamModels) {
        SCOPED_TRACE(model);
        ASSERT_EQ(run_gen(model + " --stream -o " + text).status, 0);
        // The small memory limit applies to the binary run only. The text run has none, and both
        // must still describe the same graph.
        ASSERT_EQ(run_gen(model + " --stream --memory 64K -o " + bin).status, 0);
        const Run_output c = run_program(MWC_CONVERT_BINARY, {bin, back});
        ASSERT_EQ(c.status, 0) << c.err;
        Gen_graph g;
        ASSERT_TRUE(parse_graph(read_file(text), &g, true));
        // the converter writes each edge as its store lists it, either way round
        std::istringstream in(read_file(back));
        Edge_multiset edges;
        std::vector<std::uint64_t> weight;
        std::string line, tag;
        std::uint64_t a = 0, b = 0;
        while (std::getline(in, line)) {
            // The second word of the header is "edge" and not a number, so split3 fails on it.
            // Other unreadable lines are skipped as well, but the edges or weights missing because
            // of that would show in the comparisons below.
            if (!split3(line, &tag, &a, &b)) continue;  // the "p edge N M" line
            if (tag == "v") weight.push_back(b);
            // Puts the smaller end first, the form in which parse_graph delivers the edges of the
            // original text.
            if (tag == "e") edges.emplace_back(std::min(a, b), std::max(a, b));
        }
        std::sort(edges.begin(), edges.end());
        EXPECT_TRUE(edges == sorted_edges(g));
        // The weights were collected in line order without looking at the ids, so equality relies
        // on the converter writing the vertices in ascending order.
        EXPECT_TRUE(weight == g.weight);
    }
    remove_tree(dir);
}
#endif

TEST(GenStream, DegreesFollowTheModel) {
    struct Case {
        std::string args;
        double min_ratio, max_ratio;  // bounds on max degree / average degree
    };
    // The same limits as for graphs held in memory, although repeated edges now count toward the
    // degrees. The additional row with exponent 8 must stay within 4 times the average, which
    // shows that the exponent really has an effect.
    const std::vector<Case> cases = {
        {"uniform 2000 10000", 1.0, 3.0},
        {"rmat 11 10000 0.25 0.25 0.25", 1.0, 3.0},
        {"powerlaw 2000 10000 2.3", 10.0, 1e9},
        {"powerlaw 2000 10000 8", 1.0, 4.0},  // a steep exponent: nearly even
        {std::string("rmat 11 10000 ") + kRmat, 10.0, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run_output r = run_gen(c.args + " --stream");
        ASSERT_EQ(r.status, 0) << r.err;
        Gen_graph g;
        // Needs the streamed form of the check, since the edges arrive in the order drawn and may
        // repeat.
        ASSERT_TRUE(parse_graph(r.out, &g, true));
        const std::vector<std::uint64_t> d = degrees(g);
        const double avg = 2.0 * static_cast<double>(g.edges.size()) / static_cast<double>(g.n);
        const double top = static_cast<double>(*std::max_element(d.begin(), d.end()));
        EXPECT_GE(top / avg, c.min_ratio);
        EXPECT_LE(top / avg, c.max_ratio);
        const auto hub = std::max_element(d.begin(), d.end()) - d.begin();
        EXPECT_GT(hub, 2) << "the hub is vertex " << hub;
    }
}

// The power-law model's ranks against their exact shares (chi-square, fixed
// seed, a bound far above the 99.9 % point).
TEST(GenStream, PowerRanksDrawEachRankWithItsShare) {
    // Rank k is expected with a share proportional to k^-q. The value 1.0 is a case of its own,
    // because there the integral of x^-q is a logarithm and no longer a power, and the values
    // around it cover both sides.
    for (const double q : {0.3, 0.77, 1.0, 2.0, 6.0}) {
        for (const std::uint64_t n : {1, 2, 9, 60}) {
            SCOPED_TRACE("q " + std::to_string(q) + ", n " + std::to_string(n));
            const mwcgen::Power_ranks ranks(n, q);
            // The fixed seed makes the draws, and with them the verdict, the same in each run.
            mwcgen::Rng rng(11);
            std::vector<double> seen(n, 0.0);
            const int draws = 400000;
            for (int i = 0; i < draws; ++i) {
                const std::uint32_t k = ranks.draw(rng);
                // draw counts ranks from 0, and the check has to stop the test here because k is
                // used as an index right after it.
                ASSERT_LT(k, n);
                seen[k] += 1;
            }
            double z = 0.0;
            // The sum of all k^-q turns the powers into shares. For n = 2 and q = 1 it is 1.5, so
            // of the 400000 draws about 266667 are expected for the first rank and 133333 for the
            // second.
            for (std::uint64_t k = 1; k <= n; ++k) z += std::pow(static_cast<double>(k), -q);
            double chi = 0.0;
            for (std::uint64_t k = 1; k <= n; ++k) {
                const double e = draws * std::pow(static_cast<double>(k), -q) / z;
                // Adds the squared distance from the expected count, measured against that count,
                // so rare and frequent ranks weigh alike.
                chi += (seen[k - 1] - e) * (seen[k - 1] - e) / e;
            }
            // The bound grows with the number of ranks: 23 for one rank and 200 for sixty.
            EXPECT_LT(chi, 3.0 * static_cast<double>(n) + 20.0);
            EXPECT_GE(1.0 / z, 0.0);
            // The first rank has k^-q = 1, so its exact share is 1 / z, and top_share_bound may
            // not lie below it. The tiny factor leaves room for rounding.
            EXPECT_LE(1.0 / z, ranks.top_share_bound() * (1 + 1e-9));
        }
    }
}

TEST(GenStream, ScatterIsABijection) {
    // The sizes include the single value, a power of two (64) and one just above a power of two
    // (4097 = 2^12 + 1).
    for (const std::uint64_t n : {1, 2, 3, 5, 64, 1000, 4097}) {
        SCOPED_TRACE(n);
        mwcgen::Rng rng(n);
        const mwcgen::Scatter scatter(n, rng);
        std::vector<char> hit(n, 0);
        std::uint64_t moved = 0;
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t y = scatter(x);
            ASSERT_LT(y, n);
            // No image occurs twice and each is below n, so n inputs must reach all n values. That
            // makes the map a bijection without a second pass over hit.
            EXPECT_FALSE(hit[y]) << y << " is the image of two values";
            hit[y] = 1;
            moved += y != x;
        }
        // For few values a random order may well leave most of them in place, and for n = 1 it has
        // to. From 64 up more than half must move, so the identity would not pass.
        if (n >= 64) {
            EXPECT_GT(moved, n / 2);
        }
    }
}

TEST(GenStream, BadCommandLinesExitWithStatus2AndOneLine) {
    // The memory row can be worked out: 100000 vertices need 4 bytes each for their degrees,
    // 400000 bytes in all, and 100K is far less. The edge limit is tested one above 2^48 =
    // 281474976710656.
    const std::vector<std::string> cases = {
        "uniform 10 20 --to binary",  // to standard output
        "uniform 10 20 -o - --to binary",
        "uniform 10 20 -o g.mwcb --to pdf",
        "uniform 10 20 --stream --in-memory",
        "uniform 10 20 --stream=1",
        "uniform 10 20 --threads 0",
        "uniform 10 20 --threads many",
        "uniform 10 20 --memory 12X",
        "uniform 10 20 --memory -1",
        "uniform 10 20 --memory 99999999999G",
        "uniform 100000 20 --memory 100K -o g.mwcb",  // less than the degrees need
        "uniform 10 281474976710657 --stream",       // more than 2^48 edges
        "rmat 10 100 1 0 0 --stream",                // every draw a loop
        "powerlaw 10 100 1.01 --stream",             // nearly every draw a loop
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE("mwc-gen " + args);
        const Run_output r = run_gen(args);
        EXPECT_EQ(r.status, 2);
        // Holds for the binary requests to standard output as well: they are refused before a
        // single byte is written there.
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.compare(0, 9, "mwc-gen: "), 0) << r.err;
    }
}

TEST(GenStream, FailedWritesLeaveTheTargetAsItWas) {
    const std::string dir = temp_dir();
    const std::string target = dir + "/g.out";
    // The target has known content before the runs, so a failed run that emptied, replaced or
    // partly overwrote it would be noticed.
    write_text(target, "old\n");
    struct Case {
        std::string args, stdout_path;
        long size_limit;
    };
    // The limits lie well below the full sizes, so the writes break off midway. 200000 text lines
    // of at least 6 bytes are over a million bytes against 100000, and the binary graph with 100
    // vertices and 300 edges would take 64 + 808 + 2400 + 800 = 4072 bytes against 1000. Rows that
    // fail for another reason pass -1.
    std::vector<Case> cases = {
        {"powerlaw 1000 200000 2.3 --stream -o " + target, "", 100000},
        {"powerlaw 1000 200000 2.3 --stream --to binary -o " + target, "", 100000},
        {"uniform 100 300 --to binary -o " + target, "", 1000},  // held in memory
        {"uniform 10 20 --stream -o /nonexistent-mwc-dir/g.txt", "", -1},
        {"uniform 10 20 --stream --to binary -o /nonexistent-mwc-dir/g.mwcb", "", -1},
    };
    struct stat st;
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        cases.push_back({"powerlaw 1000 200000 2.3 --stream", "/dev/full", -1});
        cases.push_back({"powerlaw 1000 200000 2.3 --stream -o /dev/full", "", -1});
        cases.push_back({"powerlaw 1000 200000 2.3 --stream --to binary -o /dev/full", "", -1});
        // above the edge count that streams by itself: stops at the first write
        cases.push_back({"uniform 100000 268435457 -o /dev/full", "", -1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("mwc-gen " + c.args + (c.stdout_path.empty() ? "" : " >" + c.stdout_path));
        Run_options o;
        o.stdout_path = c.stdout_path;
        o.file_size_limit = c.size_limit;
        const Run_output r = run_program(kGen, split_args(c.args), o);
        EXPECT_EQ(r.status, 1);
        // 268435457 is 2^28 + 1. A graph that large is streamed without being asked to, and the
        // generator says so, which makes two lines with the error message.
        const bool auto_note = c.args.find("268435457") != std::string::npos;
        EXPECT_EQ(count_lines(r.err), auto_note ? 2 : 1) << r.err;
        if (auto_note) {
            EXPECT_NE(r.err.find("streamed"), std::string::npos) << r.err;
        }
        // Checked after every case, also those that write somewhere else, because they all share
        // the one folder.
        EXPECT_EQ(read_file(target), "old\n");
        // The folder may hold the target and nothing more, so output written under another name
        // first has to be removed when the run fails.
        EXPECT_EQ(entries(dir), std::set<std::string>{"g.out"}) << "a temporary was left";
    }
    remove_tree(dir);
}

}  // namespace
