// The exact search's settings, in one table: each line gives a setting's
// type, name, default and meaning, and the struct, the parser and the help
// text are all derived from it, so a new setting (a new bound's switch, a
// limit) is one line here. Settings never change a proof, only how it is
// found: every combination gives the same optimum.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace exact {

// X(type, name, default, meaning); type is bool, uint32_t or double.
#define MWC_EXACT_SETTINGS(X)                                                                                    \
  X(uint32_t, check_every, 1024, "nodes between two looks at the clock and the stop flag")                      \
  X(uint32_t, share_max_depth, 12, "deepest node, below its subproblem's root, offered to idle threads")        \
  X(bool, node_reductions, true, "at each node, take vertices adjacent to all others, drop dominated ones")    \
  X(double, reduce_min_share, 0.5, "node reductions skipped while they change under this share of the nodes")  \
  X(uint32_t, domination_misses, 3, "domination tried up to this many non-neighbors of the dominating vertex") \
  X(bool, weight_split, true, "bound: branch vertices split their weight over the classes free of them")        \
  X(double, split_min_share, 0.1, "weight splitting skipped while it takes off under this share of its tries")    \
  X(bool, maxsat, true, "bound: MaxSAT-style step, branch vertices absorbed by conflicts with the classes")     \
  X(double, maxsat_min_share, 0.8, "MaxSAT-style step skipped while it absorbs under this share of its tries") \
  X(double, maxsat_min_share_by_degree, 0.7, "the same, in subproblems numbered by degree")                      \
  X(uint32_t, maxsat_failures, 10, "MaxSAT-style step given up after this many vertices in a row not absorbed") \
  X(bool, maxsat_by_neighbors, true, "MaxSAT-style step tries first the vertices with the heaviest neighbors for their weight") \
  X(bool, branch_by_neighbors, true, "branch vertices with the lightest neighbors for their weight branched first") \
  X(double, heaviest_first_density, 0.9, "without that: branch vertices heaviest first in subproblems this dense") \
  X(double, tighten_seconds, 1, "after an early stop, most seconds spent lowering the largest bound left open") \
  X(double, tighten_share, 0.05, "after an early stop, most share of the search's time spent lowering it")      \
  X(uint32_t, node_limit, 0, "stop once about this many nodes are searched (read with the clock); 0: no limit")  \
  X(bool, degeneracy_order, true, "subproblems numbered in a weighted degeneracy order; heaviest first if off") \
  X(bool, by_degree_order, true, "subproblems whose weights fall as degrees rise numbered by degree; off: all by weight") \
  X(double, by_degree_below, 0.5, "numbered by degree where weight and degree correlate at most minus this")     \
  X(bool, regular_by_weight, true, "a kernel whose degrees are all equal numbered by weight, subproblems too") \
  X(bool, root_check, true, "a subproblem coloured before its numbering; none left to branch on ends it") \
  X(double, root_check_min_share, 0.25, "that colouring skipped while it ends under this share of its tries") \
  X(bool, local_search, true, "a local search beside the branch and bound, each handing the other its cliques") \
  X(uint32_t, local_heuristic_moves, 50000, "heuristic phase: most moves of a local search, before the kernel") \
  X(uint32_t, local_heuristic_per_vertex, 64, "heuristic phase: most moves of that search per vertex (past min(4096, 16 n))") \
  X(uint32_t, local_heuristic_tail, 3, "heuristic phase: that search ends at this many times the moves of its last heavier clique") \
  X(uint32_t, tries_after_local, 0, "heuristic phase: tries in a row without a heavier clique that end the tries after a local search raised the best; 0: no tries then") \
  X(uint32_t, local_first_moves, 0, "one thread: local search moves on the kernel before the branch and bound") \
  X(uint32_t, local_after_checks, 256, "one thread, no time limit: looks at the clock before the local turns") \
  X(uint32_t, local_turn_moves, 1024, "one thread, no time limit: at look c, moves so far this x sqrt(c)")    \
  X(uint32_t, local_long_nodes, 3000000, "one thread, no time limit: a proof guessed at this many nodes at the first turn gives the local search more") \
  X(double, local_long_share, 0.1, "one thread, no time limit: those extra moves, per node of the guessed proof")  \
  X(uint32_t, local_long_turn, 16384, "one thread, no time limit: most of those moves at one look at the clock")     \
  X(double, local_share, 0.25, "one thread, time limit: seconds of local search this x sqrt(search seconds)") \
  X(uint32_t, local_threads_per, 6, "more threads: one local search thread per this many (at least one)")      \
  X(double, local_delay, 0.05, "time limit or more threads: seconds of the search before the local search")  \
  X(double, local_delay_more, 1, "more threads: seconds between the starts of the local search threads")     \
  X(uint32_t, dense_start_vertices, 4096, "file read in passes: a first clique searched among this many hubs")   \
  X(uint32_t, dense_start_edges, 100000000, "file read in passes: that search on files of this many edges or more") \
  X(double, dense_start_seconds, 10, "file read in passes: seconds of that search at most") \
  X(bool, wide_instructions, true, "the bound's hot loops with AVX2 and BMI where the processor has them (same nodes)")

struct Settings {
#define MWC_EXACT_SETTING_FIELD(type, name, value, meaning) type name = value;
  MWC_EXACT_SETTINGS(MWC_EXACT_SETTING_FIELD)
#undef MWC_EXACT_SETTING_FIELD
};

// One row of the table, for code that goes through every setting.
struct Setting {
  const char* name;
  const char* meaning;
  std::variant<bool Settings::*, uint32_t Settings::*, double Settings::*> field;
};

inline constexpr Setting kSettings[] = {
#define MWC_EXACT_SETTING_ROW(type, name, value, meaning) {#name, meaning, &Settings::name},
    MWC_EXACT_SETTINGS(MWC_EXACT_SETTING_ROW)
#undef MWC_EXACT_SETTING_ROW
};

// Sets the setting called `name` from its text: a bool is true, false, 1 or
// 0; a count an integer from 0 to 2^32-1; seconds a number 0 or more.
// Returns "" or what is wrong, in one line.
std::string set_setting(Settings& settings, const std::string& name, const std::string& value);

// The switches (bool settings) in table order, and the defaults with switch
// i off where bit i of `mask` is set: for tests and fuzzers that run every
// combination.
constexpr uint32_t switch_count() {
  uint32_t n = 0;
  for (const Setting& row : kSettings) n += std::holds_alternative<bool Settings::*>(row.field) ? 1 : 0;
  return n;
}
Settings switches_off(uint32_t mask);

// A setting's value as text, in the form set_setting reads.
std::string setting_text(const Settings& settings, const Setting& setting);

// One line per setting: name=default and its meaning.
std::string settings_help();

}  // namespace exact
