// mwc-golden-run TRIES GRAPH SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES: a run of
// mwc stopped after TRIES constructions ("all": the usual limit), for
// writing the expected outputs of the exact-run tests
// (tests/data/golden/regenerate.sh).
#include <cstdio>
#include <string>

#include "driver/run.h"
#include "io/numbers.h"

int main(int argc, char** argv) {
  Config config;
  int64_t tries = 0;
  if (argc < 2 || (std::string(argv[1]) != "all" && !parse_int64(argv[1], tries)) ||
      (std::string(argv[1]) != "all" && tries < 1)) {
    std::fputs("usage: mwc-golden-run TRIES|all GRAPH SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES\n", stderr);
    return 2;
  }
  if (tries > 0) config.try_limit = tries;
  argv[1] = argv[0];
  return run_main(argc - 1, argv + 1, config);
}
