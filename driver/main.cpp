// mwc: heuristic maximum weight clique search on a graph file.
#include "driver/run.h"
#include "driver/search.h"

int main(int argc, char** argv) { return run_main(argc, argv, kTryLimit); }
