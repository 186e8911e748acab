// Construction workspace and clique construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "construct/construct.h"
#include "construct/rng.h"
#include "construct/settings.h"
#include "construct/workspace.h"
#include "graph/graph.h"
#include "tests/test_util.h"

namespace {

// A graph with its workspace and generator, as a run has them.
struct Trial {
  Graph graph;
  Construction_workspace workspace;
  // The seed is fixed, so two trials on the same text and settings start from the same draws; the
  // tests that compare runs depend on it.
  Rng rng{1};
  Weight best = 0;

  // The graph is loaded before init() is handed it together with the settings. Settings other than
  // the two sample bounds keep their defaults.
  Trial(const std::string& text, int64_t min_samples, int64_t max_samples) {
    load_text(text, graph);
    Construction_settings settings;
    settings.min_samples = min_samples;
    settings.max_samples = max_samples;
    init(workspace, graph, settings);
  }
  // The :: is needed because this member hides the function of the same name. Clearing
  // is_new_graph afterwards means only the first call sees the flag as init() left it.
  int construct() {
    const int result = ::construct(graph, workspace, rng, best);
    workspace.is_new_graph = false;
    return result;
  }
  // Scans the list of a alone, so it takes up to degree(a) steps and does not look for the reverse
  // entry.
  bool joined(Vertex a, Vertex b) const {
    for (uint32_t k = 0; k < graph.degree(a); ++k)
      if (graph.list(a)[k] == b) return true;
    return false;
  }
};

// All 3000 constructions share one workspace, so marks left behind by one would carry over into
// the next.
TEST(Construct, BuildsCliquesAndRestoresTheWorkspace) {
  Trial t(read_file(data_path("bio-yeast.txt")), 1, 64);
  for (int i = 0; i < 3000; ++i) {
    const int result = t.construct();
    const std::vector<Vertex>& s = t.workspace.solution;
    Weight sum = 0;
    for (size_t a = 0; a < s.size(); ++a) {
      sum += t.graph.vertex_weight[s[a]];
      for (size_t b = 0; b < a; ++b) ASSERT_TRUE(t.joined(s[a], s[b]));
    }
    ASSERT_EQ(sum, t.workspace.solution_weight);
    // An abandoned construction still leaves a clique behind. Its weight is compared with the old
    // best, before the line below can raise it.
    if (result == -1) {
      ASSERT_LE(sum, t.best);
    }
    if (t.workspace.solution_weight > t.best) t.best = t.workspace.solution_weight;
  }
  for (Vertex v = 0; v <= t.graph.n; ++v) {
    ASSERT_EQ(t.workspace.is_in_candidates[v], 0);
    ASSERT_EQ(t.workspace.is_neighbor_of_added[v], 0);
    ASSERT_EQ(t.workspace.cand_neighbor_weight[v], 0);
  }
  // Empty or tiny cliques would pass every check above; this floor demands that a heavy one was
  // built.
  EXPECT_GT(t.best, 500);
}

TEST(Construct, CachedAndRecomputedWeightsGiveTheSameCliques) {
  const std::string text = read_file(data_path("golden/g2.txt"));
  std::vector<std::vector<Vertex>> cliques[2];
  for (int fresh = 0; fresh < 2; ++fresh) {
    Trial t(text, 1, 8);
    for (int i = 0; i < 500; ++i) {
      // Marking every entry as not cached before each call keeps weights from earlier calls from
      // being reused. Seed, settings and bound are the same in both runs, so the cache is the only
      // difference.
      if (fresh)
        std::fill(t.workspace.cached_length.begin(), t.workspace.cached_length.end(),
                  Construction_workspace::kNotCached);
      t.construct();
      cliques[fresh].push_back(t.workspace.solution);
    }
  }
  EXPECT_EQ(cliques[0], cliques[1]);
}

TEST(Construct, IsolatedStartVertexMakesTwoDrawsOnly) {
  Trial t("p edge 1 0\nv 1 5\n", 1, 8);
  EXPECT_EQ(t.construct(), 0);
  EXPECT_EQ(t.workspace.solution, (std::vector<Vertex>{1}));
  EXPECT_EQ(t.workspace.solution_weight, 5);
  // The number of draws is checked through the generator's position: after two draws in
  // construct(), this must be the third number of seed 1.
  const int32_t next = t.rng.next();
  Rng fresh(1);
  fresh.next();
  fresh.next();
  EXPECT_EQ(fresh.next(), next);
}

// Both vertices together weigh 5 + 5 = 10, which only equals best, so the construction stops with
// the start vertex alone, at weight 5.
TEST(Construct, BoundCheckAbandonsAtEquality) {
  Trial t("p edge 2 1\nv 1 5\nv 2 5\ne 1 2\n", 1, 8);
  t.best = 10;
  EXPECT_EQ(t.construct(), -1);
  EXPECT_EQ(t.workspace.solution.size(), 1u);
  EXPECT_EQ(t.workspace.solution_weight, 5);
  EXPECT_EQ(t.workspace.is_in_candidates[1] + t.workspace.is_in_candidates[2], 0);
  EXPECT_EQ(t.workspace.cand_neighbor_weight[1] + t.workspace.cand_neighbor_weight[2], 0);
}

// The first pass uses min itself and each later one doubles it, going back to min once the double
// exceeds max. With 3 and 10 that gives 3, 6, then 12 > 10, so 3 again; with 1 and 8, the 8 itself
// is still used.
TEST(Construct, SampleCountDoublesPerPassAndWraps) {
  struct Case {
    int64_t min, max;
    // At the limits of int64_t, doubling 2^62 does not fit and counts as past max, so min returns.
    // Downwards, -2^62 doubles to INT64_MIN exactly and then stays there.
    std::vector<int64_t> passes;
  } cases[] = {
      {1, 8, {1, 2, 4, 8, 1, 2}},
      {3, 10, {3, 6, 3, 6}},
      {16, 8, {16, 16, 16}},
      {0, 4, {0, 0, 0}},
      {-3, 4, {-3, -6, -12}},
      {INT64_C(1) << 62, INT64_MAX, {INT64_C(1) << 62, INT64_C(1) << 62}},
      {INT64_MIN / 2, 0, {INT64_MIN / 2, INT64_MIN, INT64_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    Trial t("p edge 1 0\nv 1 5\n", c.min, c.max);  // a pool of one: every call is a new pass
    for (int64_t expected : c.passes) {
      t.construct();
      EXPECT_EQ(t.workspace.samples, expected);
    }
  }
}

// The weight 0 equals best here, yet the result is 0 and not the -1 of an abandoned construction.
TEST(Construct, EmptyGraphGivesEmptyClique) {
  Trial t("p edge 0 0\n", 1, 8);
  EXPECT_EQ(t.construct(), 0);
  EXPECT_TRUE(t.workspace.solution.empty());
  EXPECT_EQ(t.workspace.solution_weight, 0);
}

// The generator is the C library's, draw for draw, also across reseeding.
TEST(Rng, DrawsAsTheCLibraryDoes) {
  const uint32_t seeds[] = {1, 0, 2, 7, 42, 12345, 2147483647u, 2147483648u, 4294967295u, 3000000000u};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    Rng rng(seed);
    // In glibc rand() and random() share one state, so srandom() also seeds the std::rand()
    // compared below.
    srandom(seed);
    const int draws = 10000000;
    int mismatches = 0;
    // Mismatches are counted and asserted once per seed, which avoids ten million separate
    // assertions.
    for (int i = 0; i < draws; ++i) mismatches += rng.next() != std::rand();
    ASSERT_EQ(mismatches, 0);
  }
  // reseeding every millionth try, as the search does: seed, seed + 1, ...
  Rng rng(1);
  srandom(1);
  // The twelve rounds reseed with -5 up to 6, passing through 0; the casts turn -5 into
  // 4294967291.
  int32_t seed = -5;
  int mismatches = 0;
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 1000000; ++i) mismatches += rng.next() != std::rand();
    rng.seed_with(uint32_t(seed));
    srandom(unsigned(seed));
    ++seed;
  }
  EXPECT_EQ(mismatches, 0);
  for (int s = 0; s < 2000; ++s) {
    // The unsigned product wraps modulo 2^32, which scatters the seeds over the whole range: s = 2
    // gives 1013904226.
    rng.seed_with(uint32_t(s) * 2654435761u);
    srandom(uint32_t(s) * 2654435761u);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(rng.next(), std::rand()) << s;
  }
}

// Every construction setting reads back its own text and both ends of its
// range; a value past either end, a wrong kind or an unknown name is
// refused and leaves the settings as they were.
TEST(Construct, SettingsByName) {
  const Construction_settings defaults;
  for (const Construction_setting& row : kConstruction_settings) {
    SCOPED_TRACE(row.name);
    Construction_settings s;
    EXPECT_EQ(set_construction_setting(s, row.name, construction_setting_text(defaults, row)), "");
    EXPECT_EQ(construction_setting_text(s, row), construction_setting_text(defaults, row));
    // The row's field is a variant, so the lambda is compiled once for each alternative, and T is
    // the type of the setting that its member pointer selects.
    std::visit(
        [&](const auto& f) {
          using T = std::remove_reference_t<decltype(s.*f.member)>;
          std::vector<std::string> ends, past;
          if constexpr (std::is_same_v<T, double>) {
            // std::to_string writes six decimals, so a bound that needs more would not read back
            // equal below.
            ends = {std::to_string(f.lowest), std::to_string(f.highest)};
            // The "-1" assumes that the range of a floating-point setting starts above -1.
            past = {"-1", std::to_string(f.highest * 2 + 1), "nan", "inf", "1e999", "0x10", "1.5x"};
          } else {
            ends = {std::to_string(f.lowest), std::to_string(f.highest)};
            // Widening to int64_t lets a 32-bit bound step past its end, as 2147483647 to
            // 2147483648. At the 64-bit limits the step itself would overflow, so the text is
            // written out.
            past = {int64_t(f.lowest) == INT64_MIN ? "-9223372036854775809" : std::to_string(int64_t(f.lowest) - 1),
                    int64_t(f.highest) == INT64_MAX ? "9223372036854775808" : std::to_string(int64_t(f.highest) + 1),
                    "1.5", "+1", "1e3", "99999999999999999999999"};
          }
          for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(set_construction_setting(s, row.name, ends[i]), "") << ends[i];
            EXPECT_EQ(s.*f.member, i == 0 ? f.lowest : f.highest);
          }
          past.push_back("");
          past.push_back("x");
          for (const std::string& bad : past) {
            // By now s holds the highest value, and each refused text is tried on a fresh copy of
            // it.
            Construction_settings t = s;
            const std::string error = set_construction_setting(t, row.name, bad);
            // rfind() from position 0 can match only at the start. The prefix stops at "is not a"
            // so that it also fits "is not an integer".
            EXPECT_EQ(error.rfind("setting " + std::string(row.name) + " \"" + bad + "\" is not a", 0), 0u)
                << bad << ": " << error;
            EXPECT_EQ(t.*f.member, s.*f.member) << bad;
          }
        },
        row.field);
  }
  Construction_settings s;
  EXPECT_EQ(set_construction_setting(s, "samples", "1"), "unknown setting \"samples\"");
  EXPECT_EQ(set_construction_setting(s, "min_samples", "-1"), "");
  EXPECT_EQ(s.min_samples, -1);
  EXPECT_EQ(set_construction_setting(s, "row_min_density", "0.25"), "");
  EXPECT_EQ(s.row_min_density, 0.25);
  EXPECT_EQ(set_construction_setting(s, "score_divisor", "0"),
            "setting score_divisor \"0\" is not an integer from 1 to 2147483647");
  // the help shows the values it is given, after the prefix
  Construction_settings shown;
  shown.hub_row_min_degree = 7;
  const std::string help = construction_settings_help(shown, "p.");
  // Position 0 requires min_samples to be the first row of the table; later rows are searched with
  // the newline before them.
  EXPECT_EQ(help.find("  p.min_samples=0 "), 0u);
  EXPECT_NE(help.find("\n  p.hub_row_min_degree=7 "), std::string::npos);
  // Trailing zeros must be absent: std::to_string would give 0.031250.
  EXPECT_NE(help.find("\n  p.row_min_density=0.03125 "), std::string::npos);
  EXPECT_EQ(size_t(std::count(help.begin(), help.end(), '\n')), std::size(kConstruction_settings));
}

}  // namespace
