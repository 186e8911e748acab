// Status line: when standard error is a terminal, one line there is
// rewritten four times a second with the phase and the best weight so far,
// or during the search the best weight (the local search's cliques too),
// the bound and the share of the top-level subproblems done; while a file
// is read in passes, the pass, its share of the file, the best weight and
// the vertices left; it is erased before the result is written. Nothing about the run depends
// on it.
#include "tools/exact/status.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

namespace mwc_exact_tool {

Status_line::Status_line() {
  enabled_ = isatty(STDERR_FILENO) == 1;
  if (!enabled_) return;
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    enabled_ = false;  // no thread to spare: no status line
  }
}

Status_line::~Status_line() { close(); }

void Status_line::phase(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
}

void Status_line::follow(const exact::Progress* progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_ = progress;
}

void Status_line::follow_passes(const stream::Pass_progress* passes) {
  std::lock_guard<std::mutex> lock(mutex_);
  passes_ = passes;
}

void Status_line::close() {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return;
    closing_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (shown_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Status_line::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return closing_; })) {
    // drawn without allocating: the line goes on when memory runs short
    char line[512];
    if (passes_ && !passes_->finished.load()) {
      const uint64_t total = passes_->total.load();
      char share[32] = "";
      if (total) std::snprintf(share, sizeof share, ", %.0f%%", 100.0 * double(passes_->bytes.load()) / double(total));
      std::snprintf(line, sizeof line, "pass %u%s%s: best %lld, %llu vertices left", passes_->pass.load(),
                    passes_->in_memory.load() ? " (in memory)" : "", share, (long long)passes_->best.load(),
                    (unsigned long long)passes_->left.load());
    } else if (progress_ && progress_->subproblems_total.load() == 0) {
      // before the exact search: the phase and the best weight so far
      const long long best = (long long)progress_->best.load();
      if (text_.empty() && best == 0) continue;
      if (best > 0)
        std::snprintf(line, sizeof line, "%s: best %lld", text_.c_str(), best);
      else
        std::snprintf(line, sizeof line, "%s", text_.c_str());
    } else if (progress_) {
      const uint64_t total = progress_->subproblems_total.load();
      const double share = total ? 100.0 * double(progress_->subproblems_done.load()) / double(total) : 100.0;
      std::snprintf(line, sizeof line, "search: best %lld, bound %lld, subproblems %.1f%% done, %llu nodes",
                    (long long)progress_->best.load(), (long long)progress_->upper_bound.load(), share,
                    (unsigned long long)progress_->nodes.load());
    } else {
      if (text_.empty()) continue;
      std::snprintf(line, sizeof line, "%s", text_.c_str());
    }
    std::fprintf(stderr, "\r\033[K%s", line);
    std::fflush(stderr);
    shown_ = true;
  }
}

}  // namespace mwc_exact_tool
