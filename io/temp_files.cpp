// Files made by the program, recorded for a signal handler to remove (see
// temp_files.h). Each change of a file and of its record happens with the
// calling thread's signals blocked, so a handler sees either both or none.
#include "io/temp_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Blocks every signal of the calling thread for its lifetime; errno is the
// same after it as before.
class Signals_blocked {
 public:
  Signals_blocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~Signals_blocked() {
    const int err = errno;
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = err;
  }
  Signals_blocked(const Signals_blocked&) = delete;
  Signals_blocked& operator=(const Signals_blocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

int Temp_files::find(const std::string& path) const {
  for (int i = 0; i < kSlots; ++i)
    if (slots_[i].used.load() && path == slots_[i].path) return i;
  return -1;
}

int Temp_files::create(std::string& pattern) {
  if (pattern.size() >= kPathBytes) {
    errno = ENAMETOOLONG;
    return -1;
  }
  Signals_blocked blocked;
  int free_slot = -1;
  for (int i = 0; i < kSlots && free_slot < 0; ++i)
    if (!slots_[i].used.load()) free_slot = i;
  if (free_slot < 0) {
    errno = EMFILE;
    return -1;
  }
  const int fd = mkstemp(&pattern[0]);
  if (fd >= 0) {
    Slot& slot = slots_[free_slot];
    std::memcpy(slot.path, pattern.c_str(), pattern.size() + 1);
    slot.used.store(true);
  }
  return fd;
}

int Temp_files::rename_into(const std::string& path, const std::string& target) {
  Signals_blocked blocked;
  const int got = std::rename(path.c_str(), target.c_str());
  if (got == 0) {
    const int i = find(path);
    if (i >= 0) slots_[i].used.store(false);
  }
  return got;
}

int Temp_files::remove(const std::string& path) {
  Signals_blocked blocked;
  const int got = unlink(path.c_str());
  const int i = find(path);
  if (i >= 0) slots_[i].used.store(false);
  return got;
}

void Temp_files::remove_all() const noexcept {
  for (const Slot& slot : slots_)
    if (slot.used.load()) unlink(slot.path);
}
