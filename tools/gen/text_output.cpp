/*
 * Formats the graph as text in numbered pieces on several threads while worker 0 writes them
 * strictly in order. Pieces pass through a ring of slots: a formatter claims the next number,
 * fills its slot without holding the lock and marks it ready, then the writer outputs it and frees
 * the slot for a later piece. One mutex guards the counters, the ready flags and failed, and one
 * condition variable wakes both sides, hence notify_all throughout.
 */
#include "text_output.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "parallel.hpp"
#include "weights.hpp"

namespace mwcgen {

namespace {

constexpr std::uint64_t kVertexBlock = std::uint64_t{1} << 16;
// Longest possible lines, counting letter, spaces, digits and newline. put_u64 does no bounds
// check, so format sizes its buffers from these.
constexpr std::size_t kMaxVertexLine = 2 + 10 + 1 + 20 + 1;
constexpr std::size_t kMaxEdgeLine = 2 + 10 + 1 + 10 + 1;

// Writes v in decimal at `to`, returns the end.
char* put_u64(char* to, std::uint64_t v) {
    char tmp[20];
    char* q = tmp + 20;
    // Digits come out lowest first, so tmp is filled from its end. Testing after the first digit
    // makes 0 print as "0".
    do {
        *--q = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const std::size_t k = static_cast<std::size_t>(tmp + 20 - q);
    std::memcpy(to, q, k);
    return to + k;
}

// Piece t uses slot t % window. The thread that claimed t owns bytes and length until it sets
// ready; then they are the writer's until written passes t.
struct Slot {
    std::vector<char> bytes;
    std::size_t length = 0;
    bool ready = false;
};

}  // namespace

bool write_text(const Edge_stream& edges, const Text_options& options, Output_file& out) {
    const std::uint64_t n = edges.vertex_count();
    // Rounds up: n = 70000 gives 2 blocks, 1..65536 and 65537..70000, so edge chunk 0 is task 3.
    // With n = 0 there are no vertex tasks.
    const std::uint64_t vertex_tasks = (n + kVertexBlock - 1) / kVertexBlock;
    // task 0 is the header, then the vertex blocks, then the edge chunks
    const std::uint64_t tasks = 1 + vertex_tasks + edges.chunk_count();
    const unsigned formatters = options.threads < 1 ? 1 : options.threads;
    // pieces formatted ahead: enough to keep every thread busy, at most 64 (about 100 MB)
    const std::uint64_t window = std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(formatters), 64);
    std::vector<Slot> slots(window);

    std::mutex mutex;
    std::condition_variable changed;
    // next is the lowest piece not yet claimed; written counts the pieces already output, so
    // pieces 0..written-1 are done.
    std::uint64_t next = 0, written = 0;
    bool failed = false;

    auto format = [&](std::uint64_t t, Slot& slot) {
        char* p = nullptr;
        auto room = [&](std::size_t bytes) {
            // Buffers only grow, so a slot's memory is reused by later pieces. p must be taken
            // after the resize, which may move the data.
            if (slot.bytes.size() < bytes) slot.bytes.resize(bytes);
            p = slot.bytes.data();
        };
        if (t == 0) {
            room(64);
            std::memcpy(p, "p edge ", 7);
            p = put_u64(p + 7, n);
            *p++ = ' ';
            p = put_u64(p, edges.edge_count());
            *p++ = '\n';
        } else if (t <= vertex_tasks) {
            const std::uint64_t first = (t - 1) * kVertexBlock + 1;
            const std::uint64_t last = first + kVertexBlock - 1 < n ? first + kVertexBlock - 1 : n;
            room(kMaxVertexLine * (last - first + 1));
            for (std::uint64_t v = first; v <= last; ++v) {
                *p++ = 'v';
                *p++ = ' ';
                p = put_u64(p, v);
                *p++ = ' ';
                p = put_u64(p, weight_of(v, options.unit_weights));
                *p++ = '\n';
            }
        } else {
            room(kMaxEdgeLine * Edge_stream::kChunkEdges);
            edges.chunk(t - 1 - vertex_tasks, [&p](std::uint32_t u, std::uint32_t v) {
                *p++ = 'e';
                *p++ = ' ';
                // Widened before adding 1, so that 4294967295 becomes 4294967296 instead of
                // wrapping to 0.
                p = put_u64(p, std::uint64_t{u} + 1);
                *p++ = ' ';
                p = put_u64(p, std::uint64_t{v} + 1);
                *p++ = '\n';
            });
        }
        slot.length = static_cast<std::size_t>(p - slot.bytes.data());
    };

    // One worker more than the formatters, because worker 0 is the writer. If no helper can be
    // started, the writer finds next == t at each step and formats the whole output itself.
    run_workers(formatters + 1, [&](unsigned worker) {
        if (worker == 0) {  // the writer, which formats what no one has taken yet
            for (std::uint64_t t = 0; t < tasks; ++t) {
                Slot& slot = slots[t % window];
                bool mine = false;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (next == t) {
                        next = t + 1;
                        mine = true;
                    } else {
                        changed.wait(lock, [&] { return slot.ready || failed; });
                        if (failed) return;
                    }
                }
                if (mine) {
                    try {
                        format(t, slot);
                    } catch (...) {
                        // Formatters may be waiting for the window to move, which it no longer
                        // will. Without failed and the wake-up they would never return, and
                        // run_workers could not join them.
                        std::lock_guard<std::mutex> lock(mutex);
                        failed = true;
                        changed.notify_all();
                        throw;
                    }
                }
                const bool ok = out.write(slot.bytes.data(), slot.length);
                std::lock_guard<std::mutex> lock(mutex);
                // Cleared under the same lock that advances written. Were written advanced first,
                // the slot's next owner could set ready and have it wiped here.
                slot.ready = false;
                written = t + 1;
                if (!ok) failed = true;
                changed.notify_all();
                if (failed) return;
            }
            return;
        }
        try {
            for (;;) {
                std::uint64_t t = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Keeps a claim within window pieces of the writer. With window 4, piece 5
                    // shares slot 1 with piece 1 and can be claimed only once written is at least
                    // 2.
                    changed.wait(lock, [&] { return failed || next >= tasks || next < written + window; });
                    if (failed || next >= tasks) return;
                    t = next++;
                }
                // the slot's last piece, t - window, is written: it is this thread's now
                Slot& slot = slots[t % window];
                format(t, slot);
                std::lock_guard<std::mutex> lock(mutex);
                slot.ready = true;
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            changed.notify_all();
            throw;
        }
    });
    return !failed && out.ok();
}

}  // namespace mwcgen
