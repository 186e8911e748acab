// Status line on a terminal. Redrawn at most four times a second; the wall
// clock (not the clock the search reads) paces it, and it draws no random
// numbers, so a run's cliques are the same with or without it.
#include "driver/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "solver/solver.h"

namespace {

constexpr double kRedrawSeconds = 0.25;

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {}

bool Progress::due() {
  const double now = wall_seconds();
  if (now - last_draw_ < kRedrawSeconds) return false;
  last_draw_ = now;
  return true;
}

void Progress::draw(const char* text) {
  std::fprintf(stderr, "\r\033[K%s", text);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::on_load(void* self, uint64_t bytes, uint64_t size) {
  Progress& p = *static_cast<Progress*>(self);
  if (!p.due()) return;
  char line[160];
  if (size > 0)
    std::snprintf(line, sizeof line, "loading: %llu of %llu MB (%.0f%%)", (unsigned long long)(bytes >> 20),
                  (unsigned long long)(size >> 20), 100.0 * double(bytes) / double(size));
  else
    std::snprintf(line, sizeof line, "loading: %llu MB", (unsigned long long)(bytes >> 20));
  p.draw(line);
}

void Progress::on_try(void* self, const Solver& solver) {
  Progress& p = *static_cast<Progress*>(self);
  if (!p.due()) return;
  const Search_state& s = solver.search;
  char line[200];
  std::snprintf(line, sizeof line, "best %lld at %.3g s (try %lld) | tries %lld | vertices left %zu",
                (long long)solver.best_solution_weight, s.best_solution_time, (long long)s.best_solution_try,
                (long long)s.tries, solver.graph.remaining_vertex.size());
  p.draw(line);
}
