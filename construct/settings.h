// The clique construction's settings, in one table: each line gives a
// setting's type, name, default, the range it may take and its meaning, and
// the struct, the parser and the help text are all derived from it, so a
// new tuning knob is one line here. Apart from the sample counts, start
// draws and score divisor, a setting changes only how a clique is built,
// never which: the same tries give the same cliques.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// X(type, name, default, lowest, highest, meaning); type is int64_t,
// int32_t, uint32_t or double.
#define MWC_CONSTRUCTION_SETTINGS(X)                                                                             \
  X(int64_t, min_samples, 0, INT64_MIN, INT64_MAX,                                                             \
    "candidates compared per growth step in the first round (0: one draw, below 0: all)")                       \
  X(int64_t, max_samples, 0, INT64_MIN, INT64_MAX,                                                             \
    "the count doubles each round over the start vertices, back to min_samples past this")                     \
  X(int64_t, start_draws, 1, 0, INT64_MAX, "draws of a start vertex beyond the first; the best score wins")    \
  X(int32_t, score_divisor, 2, 1, INT32_MAX, "scores are w(v) + (neighbor weight) / score_divisor")           \
  X(double, forward_list_budget, 1.0, 0, 1e6,                                                                  \
    "forward lists built once walks cost this many times the list entries (0: at once)")                  \
  X(uint32_t, row_max_vertices, 8192, 0, UINT32_MAX,                                                           \
    "graphs up to this many vertices, if dense enough, grow on adjacency rows (0: never)")                      \
  X(double, row_min_density, 1.0 / 32, 0, 1, "the share of all vertex pairs the lists must hold for rows")     \
  X(uint32_t, hub_row_min_degree, 1024, 0, UINT32_MAX, "vertices of at least this degree get a row of bits")  \
  X(double, hub_row_budget, 1.0, 0, 64, "bytes of hub rows at most, per list entry of the graph")              \
  X(uint32_t, branch_free_max_vertices, 1u << 18, 0, UINT32_MAX,                                               \
    "graphs up to this many vertices update values without branches")

struct Construction_settings {
#define MWC_CONSTRUCTION_SETTING_FIELD(type, name, value, lowest, highest, meaning) type name = value;
  MWC_CONSTRUCTION_SETTINGS(MWC_CONSTRUCTION_SETTING_FIELD)
#undef MWC_CONSTRUCTION_SETTING_FIELD
};

// One row of the table, for code that goes through every setting.
template <class T>
struct Construction_field {
  T Construction_settings::*member;
  T lowest, highest;
};
struct Construction_setting {
  const char* name;
  const char* meaning;
  std::variant<Construction_field<int64_t>, Construction_field<int32_t>, Construction_field<uint32_t>,
               Construction_field<double>>
      field;
};

inline constexpr Construction_setting kConstruction_settings[] = {
#define MWC_CONSTRUCTION_SETTING_ROW(type, name, value, lowest, highest, meaning) \
  {#name, meaning, Construction_field<type>{&Construction_settings::name, type(lowest), type(highest)}},
    MWC_CONSTRUCTION_SETTINGS(MWC_CONSTRUCTION_SETTING_ROW)
#undef MWC_CONSTRUCTION_SETTING_ROW
};

// Sets the setting called `name` from its text, a decimal integer or number
// within the setting's range. Returns "" or what is wrong, in one line (the
// text escaped as io/numbers.h shows input text).
std::string set_construction_setting(Construction_settings& settings, const std::string& name,
                                     const std::string& value);

// A setting's value as text, in the form set_construction_setting reads.
std::string construction_setting_text(const Construction_settings& settings, const Construction_setting& setting);

// One line per setting: name=value (as in `shown`) and its meaning, each
// name after `prefix`.
std::string construction_settings_help(const Construction_settings& shown = Construction_settings(),
                                       const std::string& prefix = "");
