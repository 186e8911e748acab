// Status line on a terminal. Redrawn at most four times a second; the wall
// clock (not the processor-time clock the search reads) paces it, and it
// draws no random numbers, so a run's cliques are the same with or without it.
#include "driver/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "driver/search.h"
#include "graph/graph.h"
#include "graph/reader.h"

Progress progress;

namespace {

constexpr double kRedrawSeconds = 0.25;

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void draw(const char* text) {
  std::fprintf(stderr, "\r\033[K%s", text);
  std::fflush(stderr);
  progress.shown = true;
}

void on_load(uint64_t bytes, uint64_t size) {
  const double now = wall_seconds();
  if (now - progress.last_draw < kRedrawSeconds) return;
  progress.last_draw = now;
  char line[160];
  if (size > 0)
    std::snprintf(line, sizeof line, "loading: %llu of %llu MB (%.0f%%)", (unsigned long long)(bytes >> 20),
                  (unsigned long long)(size >> 20), 100.0 * double(bytes) / double(size));
  else
    std::snprintf(line, sizeof line, "loading: %llu MB", (unsigned long long)(bytes >> 20));
  draw(line);
}

}  // namespace

void progress_start() {
  progress = Progress();
  progress.enabled = isatty(STDERR_FILENO) == 1;
  load_progress = progress.enabled ? on_load : nullptr;
}

void progress_clear() {
  if (!progress.shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress.shown = false;
}

void progress_try(int64_t tries) {
  const double now = wall_seconds();
  if (now - progress.last_draw < kRedrawSeconds) return;
  progress.last_draw = now;
  const Search_state& s = search_state;
  char line[200];
  std::snprintf(line, sizeof line, "best %lld at %.3g s (try %lld) | tries %lld | vertices left %zu",
                (long long)graph.best_solution_weight, s.best_solution_time, (long long)s.best_solution_try,
                (long long)tries, graph.remaining_vertex.size());
  draw(line);
}
