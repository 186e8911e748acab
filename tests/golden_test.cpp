// Exact runs: for a graph, a seed, sample counts and a number of tries, the
// whole standard output (time field masked) is known in advance.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "solver/config.h"
#include "tests/test_util.h"

namespace {

struct Golden_case {
  std::string graph, seed, min_samples, max_samples, tries, expected;
};

std::vector<Golden_case> golden_cases() {
  std::vector<Golden_case> cases;
  std::ifstream in(data_path("golden/cases.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Golden_case c;
    std::getline(fields, c.graph, '\t');
    std::getline(fields, c.seed, '\t');
    std::getline(fields, c.min_samples, '\t');
    std::getline(fields, c.max_samples, '\t');
    std::getline(fields, c.tries, '\t');
    std::getline(fields, c.expected, '\t');
    if (!c.expected.empty()) cases.push_back(c);
  }
  return cases;
}

void PrintTo(const Golden_case& c, std::ostream* os) {
  *os << c.graph << " seed " << c.seed << " samples " << c.min_samples << "-" << c.max_samples << " tries "
      << c.tries;
}

class Golden : public ::testing::TestWithParam<Golden_case> {};

Run_output run_case(const Golden_case& c, const Config& base = Config()) {
  const int64_t limit = c.tries == "all" ? base.try_limit : std::stoll(c.tries);
  const Run_output r = run_in_process(
      {data_path("golden/" + c.graph), c.seed, "1000000", c.min_samples, c.max_samples}, limit, base);
  return r;
}

TEST_P(Golden, WholeOutputMatches) {
  const Golden_case& c = GetParam();
  const Run_output r = run_case(c);
  EXPECT_EQ(r.status, 0);
  // sample counts in the wrong order are taken as they stand, with a warning
  const std::string warning = std::stoll(c.min_samples) > std::stoll(c.max_samples)
                                  ? "mwc: warning: MIN_SAMPLES " + c.min_samples + " is above MAX_SAMPLES " +
                                        c.max_samples + ": the sample count stays at " + c.min_samples + "\n"
                                  : "";
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(mask_time(r.out), read_file(data_path("golden/" + c.expected)));
}

// The same runs with the initial candidate weights taken from forward lists
// from the first try on, wherever that is the cheaper way.
TEST_P(Golden, WholeOutputMatchesWithForwardLists) {
  const Golden_case& c = GetParam();
  Config eager;
  eager.construction.forward_list_budget = 0;
  const Run_output r = run_case(c, eager);
  EXPECT_EQ(mask_time(r.out), read_file(data_path("golden/" + c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const ::testing::TestParamInfo<Golden_case>& info) {
                           std::string name = info.param.expected;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
