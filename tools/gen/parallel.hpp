// Work spread over threads for the writers: tasks taken in turn from a
// shared counter, so a thread that finishes early takes more. What a task
// computes must not depend on which thread runs it: the output is the same
// for every thread count.
#pragma once

#include <cstdint>
#include <functional>

namespace mwcgen {

// Runs body(task, worker) for every task of 0..tasks-1 on up to `threads`
// threads, the caller's included; worker (0..threads-1) tells the threads
// apart, for scratch memory of their own. Fewer threads run when no more
// can be started. The first exception a task throws is rethrown once every
// thread has stopped; the tasks not begun by then are skipped.
void run_tasks(std::uint64_t tasks, unsigned threads, const std::function<void(std::uint64_t, unsigned)>& body);

// Runs body(worker) once on each of up to `threads` threads, the caller's
// included (worker 0); returns once all have returned. Exceptions as above.
void run_workers(unsigned threads, const std::function<void(unsigned)>& body);

}  // namespace mwcgen
