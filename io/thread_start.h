// Starting threads when memory may run short.
//
// A new thread's first exception (a std::bad_alloc, say) sets up the C++
// runtime's data for that thread. Where the runtime is a library loaded at
// run time (in the Python module) that data is allocated then, and when
// the allocation fails the process aborts. So a thread is started only
// when its stack and a megabyte besides can be mapped, it sets that data
// up before anything else, and the threads wait at a gate until every one
// has (the starting thread waits for that too): while threads start,
// nothing else takes the room that was checked for them.
#pragma once

#include <pthread.h>
#include <sys/mman.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>

// True when a thread's stack and a megabyte besides fit in memory now.
inline bool room_for_a_thread() {
  size_t stack = size_t(8) << 20;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  const size_t bytes = stack + (size_t(1) << 20);
  void* const p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  munmap(p, bytes);
  return true;
}

// Each started thread calls enter() first; the starting thread, once it
// has started k, calls wait_for(k) and then open(). arrive() only sets the
// thread up and goes on, for threads where waiting costs too much (the
// loading's, started several times a load).
class Start_gate {
 public:
  void arrive() {
    // sets up the runtime's data of this thread (kept: the call is pure)
    volatile int uncaught = std::uncaught_exceptions();
    (void)uncaught;
    std::lock_guard<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
  }
  void enter() {
    arrive();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return opened_; });
  }
  void wait_for(int threads) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= threads; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      opened_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool opened_ = false;
};
