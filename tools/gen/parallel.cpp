/*
 * Runs a function on the calling thread and its helpers, and builds a task queue on top of that.
 * run_tasks gives each worker a loop that claims numbers from one atomic counter; run_workers
 * starts the workers, joins them and passes on the first exception caught.
 */
#include "parallel.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mwcgen {

void run_workers(unsigned threads, const std::function<void(unsigned)>& body) {
    if (threads < 1) threads = 1;
    std::mutex mutex;
    std::exception_ptr first;
    auto guarded = [&](unsigned worker) {
        try {
            body(worker);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!first) first = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        // threads is at least 1 here, so the subtraction cannot wrap. If the reserve throws, no
        // helper exists and worker 0 runs alone.
        helpers.reserve(threads - 1);
        for (unsigned w = 1; w < threads; ++w) helpers.emplace_back(guarded, w);
    } catch (const std::system_error&) {
        // no more threads to be had: the ones started do the work
    } catch (const std::bad_alloc&) {
    }
    guarded(0);
    // The helpers use this call's mutex, first and body by reference, so they must be joined
    // before it returns or rethrows. After the joins, first can be read without the lock.
    for (std::thread& t : helpers) t.join();
    if (first) std::rethrow_exception(first);
}

void run_tasks(std::uint64_t tasks, unsigned threads, const std::function<void(std::uint64_t, unsigned)>& body) {
    if (tasks == 0) return;
    if (threads > tasks) threads = static_cast<unsigned>(tasks);
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> stop{false};
    run_workers(threads, [&](unsigned worker) {
        try {
            for (;;) {
                if (stop.load(std::memory_order_relaxed)) return;
                const std::uint64_t t = next.fetch_add(1, std::memory_order_relaxed);
                if (t >= tasks) return;
                body(t, worker);
            }
        } catch (...) {
            // Workers look at stop before claiming a task, so a task already running is finished.
            // The rethrow lets run_workers record the exception.
            stop.store(true, std::memory_order_relaxed);
            throw;
        }
    });
}

}  // namespace mwcgen
