// mwc: heuristic maximum weight clique search on a graph file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "driver/run.h"
#include "driver/signals.h"

int main(int argc, char** argv) {
  // With standard output closed, the first file opened would take its
  // place and receive the report.
  if (fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    std::fputs("mwc: write error: standard output is closed\n", stderr);
    return 1;
  }
  Stop_signals& signals = install_stop_signals();
  return run_main(argc, argv, Config(), &signals.caught);
}
