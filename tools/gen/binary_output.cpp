/*
 * Writes a graph as a binary file through a Writer that serves one write_binary call. run reserves
 * the space, then handles degrees, offsets and ranges, lists, weights and header in that order,
 * since the steps hand on degree_, crc_ and repeats_. Tasks write their parts in any order, while
 * add_crc is called outside the tasks, in file order. The first I/O error stays in io_error_ and
 * turns later writes into no-ops, so true from run means only that the layout was possible.
 */
#include "binary_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "blocked_apply.hpp"
#include "parallel.hpp"
#include "weights.hpp"

namespace mwcgen {

namespace {

constexpr std::uint64_t kHeaderBytes = 64;
constexpr std::uint64_t kBlock = std::uint64_t{1} << 17;  // offsets or weights a task writes
constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;  // list entries a task writes
constexpr std::uint64_t kSortBlock = std::uint64_t{1} << 12;  // vertices whose lists a task sorts
constexpr std::uint64_t kLeastBuffer = 256;  // list entries

void store_le32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void store_le64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The list entries as the file holds them (little-endian), in place.
void to_little_endian(std::uint32_t* a, std::uint64_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (std::uint64_t i = 0; i < count; ++i) a[i] = __builtin_bswap32(a[i]);
#else
    (void)a;
    (void)count;
#endif
}

// zlib takes the length as a uInt, so longer data goes through in parts of 1 GiB, each continuing
// the checksum of the one before.
std::uint32_t crc_of(const void* data, std::uint64_t bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (bytes > 0) {
        const uInt part = bytes > (uInt{1} << 30) ? (uInt{1} << 30) : static_cast<uInt>(bytes);
        crc = crc32(crc, p, part);
        p += part;
        bytes -= part;
    }
    return static_cast<std::uint32_t>(crc);
}

class Writer {
public:
    Writer(const Edge_stream& edges, const Binary_options& options, int fd)
        : edges_(edges), options_(options), fd_(fd), n_(edges.vertex_count()), entries_(2 * edges.edge_count()) {
        // Every position is fixed before anything is written. Three vertices and three edges give
        // 6 entries: the lists start at 64 + 8 * 4 = 96, the weights at 96 + 4 * 6 = 120, and the
        // file ends at 120 + 8 * 3 = 144.
        offsets_at_ = kHeaderBytes;
        lists_at_ = offsets_at_ + 8 * (n_ + 1);
        padding_ = entries_ % 2 == 1 ? 4 : 0;
        weights_at_ = lists_at_ + 4 * entries_ + padding_;
        size_ = weights_at_ + 8 * n_;
    }

    // False with error set for a graph this writer cannot lay out; a
    // failed write leaves io_error() non-zero.
    bool run(std::string& error);
    int io_error() const { return io_error_.load(); }

private:
    struct Range {
        std::uint32_t first, last;  // vertices first..last-1
        std::uint64_t at;           // index of the first entry of the range
        std::uint64_t entries;
        bool long_list;             // one vertex whose list is longer than the buffer
    };

    bool failed() const { return io_error_.load(std::memory_order_relaxed) != 0; }
    void put(const void* data, std::uint64_t bytes, std::uint64_t at);
    // Appends a piece to the running checksum. The combination depends on the order, so pieces
    // must come in file order, whichever thread finished first.
    void add_crc(std::uint32_t crc, std::uint64_t bytes) {
        crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, crc, static_cast<z_off_t>(bytes)));
    }
    bool count_degrees(std::string& error);
    void write_offsets(std::vector<Range>& ranges);
    void write_range(const Range& r);
    void write_long_list(const Range& r);
    void write_weights();
    void write_header();

    const Edge_stream& edges_;
    const Binary_options options_;
    const int fd_;
    const std::uint64_t n_, entries_;
    std::uint64_t offsets_at_ = 0, lists_at_ = 0, padding_ = 0, weights_at_ = 0, size_ = 0;
    std::uint64_t buffer_entries_ = 0;
    std::unique_ptr<std::uint32_t[]> degree_;  // the degrees, then the places in the buffer
    std::unique_ptr<std::uint32_t[]> buffer_;
    std::atomic<int> io_error_{0};
    std::atomic<bool> repeats_{false};
    std::uint32_t crc_ = 0;  // of everything written after the header so far
};

// Continues after short writes and interrupted calls until all bytes are out. Each write names its
// own position, so threads share no file offset. A result of 0 counts as ENOSPC, since retrying it
// could loop forever, and the exchange keeps only the first error.
void Writer::put(const void* data, std::uint64_t bytes, std::uint64_t at) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0 && !failed()) {
        const ssize_t got = pwrite(fd_, p, bytes, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            int expected = 0;
            io_error_.compare_exchange_strong(expected, got < 0 ? errno : ENOSPC);
            return;
        }
        p += got;
        at += static_cast<std::uint64_t>(got);
        bytes -= static_cast<std::uint64_t>(got);
    }
}

// Counts each edge at both ends, so the sum must be twice the edge count. Blocked_apply lets the
// threads use a plain ++ on shared counters, which are complete only after finish.
bool Writer::count_degrees(std::string& error) {
    degree_.reset(new std::uint32_t[n_]());
    std::uint32_t* degree = degree_.get();
    Blocked_apply count(n_, options_.threads, [degree](std::uint32_t x, std::uint32_t) { ++degree[x]; });
    run_tasks(edges_.chunk_count(), options_.threads, [&](std::uint64_t c, unsigned worker) {
        edges_.chunk(c, [&count, worker](std::uint32_t u, std::uint32_t v) {
            count.add(worker, u, 0);
            count.add(worker, v, 0);
        });
    });
    count.finish(options_.threads);
    // a counter that went past 2^32 - 1 shows in the total
    std::uint64_t total = 0;
    // A wrapped counter loses a multiple of 2^32 and none can gain, so losses cannot cancel out in
    // the 64-bit sum.
    for (std::uint64_t x = 0; x < n_; ++x) total += degree[x];
    if (total != entries_) {
        error = "a vertex would have 2^32 or more list entries: more than the binary file's lists can be written with";
        return false;
    }
    return true;
}

// A prefix sum in two parallel passes: the first adds up the degrees per block, a serial step
// turns these sums into each block's starting offset, and the second writes the running offsets.
// Degrees 2, 1, 3 give the offsets 0, 2, 3, 6; the last is the total, hence n_ + 1 values.
void Writer::write_offsets(std::vector<Range>& ranges) {
    const std::uint32_t* degree = degree_.get();
    const std::uint64_t values = n_ + 1, tasks = (values + kBlock - 1) / kBlock;
    std::vector<std::uint64_t> before(tasks + 1, 0);
    run_tasks(tasks, options_.threads, [&](std::uint64_t t, unsigned) {
        std::uint64_t sum = 0;
        const std::uint64_t end = std::min(n_, (t + 1) * kBlock);
        for (std::uint64_t x = t * kBlock; x < end; ++x) sum += degree[x];
        before[t + 1] = sum;
    });
    for (std::uint64_t t = 0; t < tasks; ++t) before[t + 1] += before[t];
    std::vector<std::uint32_t> crc(tasks);
    std::vector<std::vector<unsigned char>> scratch(options_.threads);
    run_tasks(tasks, options_.threads, [&](std::uint64_t t, unsigned worker) {
        if (failed()) return;
        std::vector<unsigned char>& bytes = scratch[worker];
        bytes.resize(8 * kBlock);
        const std::uint64_t first = t * kBlock, end = std::min(values, first + kBlock);
        std::uint64_t at = before[t];
        for (std::uint64_t i = first; i < end; ++i) {
            store_le64(&bytes[8 * (i - first)], at);
            if (i < n_) at += degree[i];
        }
        const std::uint64_t length = 8 * (end - first);
        crc[t] = crc_of(bytes.data(), length);
        put(bytes.data(), length, offsets_at_ + 8 * first);
    });
    for (std::uint64_t t = 0; t < tasks; ++t) add_crc(crc[t], 8 * (std::min(values, (t + 1) * kBlock) - t * kBlock));

    // the ranges: as many vertices as the buffer holds the lists of
    std::uint64_t at = 0;
    // With room for 256 entries, degrees 200, 50, 10, 300 give one range of the first two vertices
    // (250 entries), one of the third alone, and a long list for the fourth. An ordinary range
    // takes at least one vertex, because its first list fits the empty buffer, so the loop always
    // advances.
    for (std::uint64_t x = 0; x < n_;) {
        if (degree[x] > buffer_entries_) {
            ranges.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x + 1), at, degree[x], true});
            at += degree[x];
            ++x;
            continue;
        }
        Range r{static_cast<std::uint32_t>(x), 0, at, 0, false};
        while (x < n_ && degree[x] <= buffer_entries_ - r.entries) r.entries += degree[x++];
        r.last = static_cast<std::uint32_t>(x);
        at += r.entries;
        ranges.push_back(r);
    }
    assert(at == entries_);
}

// Overwrites the degrees of its vertices with buffer positions, so a range can be written only
// once, and only after write_offsets has read the degrees.
void Writer::write_range(const Range& r) {
    std::uint32_t* place = degree_.get();
    std::uint32_t* buffer = buffer_.get();
    // each vertex's counter becomes the place of its list's next entry
    std::uint32_t next = 0;
    // Degrees 2, 1, 3 become the starts 0, 2, 3, and placing moves each forward to its list's end:
    // 2, 3, 6. 32 bits suffice because run caps the buffer at 2^31 entries.
    for (std::uint64_t x = r.first; x < r.last; ++x) {
        const std::uint32_t d = place[x];
        place[x] = next;
        next += d;
    }
    if (r.entries == 0) return;
    const std::uint32_t first = r.first, span = r.last - r.first;
    Blocked_apply placing(span, options_.threads,
                          [=](std::uint32_t x, std::uint32_t y) { buffer[place[first + x]++] = y; });
    run_tasks(edges_.chunk_count(), options_.threads, [&](std::uint64_t c, unsigned worker) {
        edges_.chunk(c, [&placing, worker, first, span](std::uint32_t u, std::uint32_t v) {
            // One unsigned comparison tests both bounds: with first 100 and span 50, vertex 40
            // wraps to 2^32 - 60 and is refused, as is 150, which gives 50. An edge with both ends
            // in the range places two entries.
            if (u - first < span) placing.add(worker, u - first, v);
            if (v - first < span) placing.add(worker, v - first, u);
        });
    });
    placing.finish(options_.threads);
    // now place[x] is where x's list ends and the next one starts
    const std::uint64_t sort_tasks = (span + kSortBlock - 1) / kSortBlock;
    run_tasks(sort_tasks, options_.threads, [&](std::uint64_t t, unsigned) {
        const std::uint64_t end = std::min<std::uint64_t>(r.last, r.first + (t + 1) * kSortBlock);
        bool repeats = false;
        for (std::uint64_t x = r.first + t * kSortBlock; x < end; ++x) {
            // The range's first list has no predecessor in the buffer, so it starts at 0.
            std::uint32_t* a = buffer + (x == r.first ? 0 : place[x - 1]);
            std::uint32_t* b = buffer + place[x];
            std::sort(a, b);
            repeats = repeats || std::adjacent_find(a, b) != b;
        }
        if (repeats) repeats_.store(true, std::memory_order_relaxed);
    });
    const std::uint64_t pieces = (r.entries + kPiece - 1) / kPiece;
    std::vector<std::uint32_t> crc(pieces);
    run_tasks(pieces, options_.threads, [&](std::uint64_t p, unsigned) {
        if (failed()) return;
        const std::uint64_t begin = p * kPiece, count = std::min(r.entries, begin + kPiece) - begin;
        // The swap must follow the sort, which needs native integers, and precede the checksum,
        // which covers the bytes as stored.
        to_little_endian(buffer + begin, count);
        crc[p] = crc_of(buffer + begin, 4 * count);
        put(buffer + begin, 4 * count, lists_at_ + 4 * (r.at + begin));
    });
    for (std::uint64_t p = 0; p < pieces; ++p) add_crc(crc[p], 4 * (std::min(r.entries, (p + 1) * kPiece) - p * kPiece));
}

// Each window of neighbor ids costs a pass over all edges. With a buffer of 256 entries and 1000
// vertices the windows start at 0, 256, 512 and 768; going upwards yields a sorted list without a
// sort. Only the counting runs in parallel.
void Writer::write_long_list(const Range& r) {
    // counts of each neighbor id in a window [low, low + width), in the buffer
    std::uint32_t* count = buffer_.get();
    std::vector<std::uint32_t> stage(std::min(kPiece, r.entries));
    std::uint64_t staged = 0, written = 0;
    auto flush = [&] {
        to_little_endian(stage.data(), staged);
        add_crc(crc_of(stage.data(), 4 * staged), 4 * staged);
        put(stage.data(), 4 * staged, lists_at_ + 4 * (r.at + written));
        written += staged;
        staged = 0;
    };
    const std::uint32_t x = r.first;
    // Stops once the whole list has been found, which saves the passes for the remaining windows.
    for (std::uint64_t low = 0; low < n_ && written + staged < r.entries && !failed(); low += buffer_entries_) {
        const std::uint32_t width = static_cast<std::uint32_t>(std::min(buffer_entries_, n_ - low));
        const std::uint32_t base = static_cast<std::uint32_t>(low);
        std::fill(count, count + width, 0u);
        Blocked_apply counting(width, options_.threads, [count](std::uint32_t y, std::uint32_t) { ++count[y]; });
        run_tasks(edges_.chunk_count(), options_.threads, [&](std::uint64_t c, unsigned worker) {
            edges_.chunk(c, [&counting, worker, x, base, width](std::uint32_t u, std::uint32_t v) {
                if (u == x && v - base < width) counting.add(worker, v - base, 0);
                if (v == x && u - base < width) counting.add(worker, u - base, 0);
            });
        });
        counting.finish(options_.threads);
        for (std::uint32_t j = 0; j < width; ++j) {
            if (count[j] > 1) repeats_.store(true, std::memory_order_relaxed);
            // A neighbor counted k times is written k times, so the list keeps the length that the
            // offsets already promise.
            for (std::uint32_t k = count[j]; k > 0; --k) {
                stage[staged++] = base + j;
                if (staged == stage.size()) flush();
            }
        }
    }
    if (staged > 0) flush();
    assert(failed() || written == r.entries);
}

void Writer::write_weights() {
    const std::uint64_t tasks = (n_ + kBlock - 1) / kBlock;
    std::vector<std::uint32_t> crc(tasks);
    std::vector<std::vector<unsigned char>> scratch(options_.threads);
    run_tasks(tasks, options_.threads, [&](std::uint64_t t, unsigned worker) {
        if (failed()) return;
        std::vector<unsigned char>& bytes = scratch[worker];
        bytes.resize(8 * kBlock);
        const std::uint64_t first = t * kBlock, end = std::min(n_, first + kBlock);
        for (std::uint64_t x = first; x < end; ++x)
            store_le64(&bytes[8 * (x - first)], weight_of(x + 1, options_.unit_weights));
        crc[t] = crc_of(bytes.data(), 8 * (end - first));
        put(bytes.data(), 8 * (end - first), weights_at_ + 8 * first);
    });
    for (std::uint64_t t = 0; t < tasks; ++t) add_crc(crc[t], 8 * (std::min(n_, (t + 1) * kBlock) - t * kBlock));
}

// Comes last because the flag depends on all lists and the checksum on everything after the
// header. Bytes 60 to 63 stay zero from the initializer.
void Writer::write_header() {
    unsigned char h[kHeaderBytes] = {0x89, 'M', 'W', 'C', 'G', 0x0D, 0x0A, 0x1A};
    store_le32(h + 8, 1);              // version
    store_le32(h + 12, kHeaderBytes);  // header size
    store_le64(h + 16, n_);
    store_le64(h + 24, entries_ / 2);
    store_le64(h + 32, entries_ / 2);  // the edge count a text file of this graph declares
    store_le64(h + 40, repeats_.load() ? 0 : 1);
    store_le32(h + 48, crc_);
    store_le64(h + 52, 0);  // no loops were dropped
    put(h, kHeaderBytes, 0);
}

bool Writer::run(std::string& error) {
    // The memory left after 4 bytes a vertex, in 4-byte entries; the inner min keeps the
    // subtraction from wrapping. 1,000,000 bytes and 100,000 vertices leave 600,000 bytes, or
    // 150,000 entries.
    buffer_entries_ = std::max(kLeastBuffer, (options_.memory - std::min(options_.memory, 4 * n_)) / 4);
    buffer_entries_ = std::min<std::uint64_t>(buffer_entries_, std::max(kLeastBuffer, entries_));
    buffer_entries_ = std::min<std::uint64_t>(buffer_entries_, std::uint64_t{1} << 31);
#ifdef __linux__
    // claims the room at once: a full disk fails now rather than at the end
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        const int got = fallocate(fd_, 0, 0, static_cast<off_t>(size_));
        // Only errors that mean the file cannot fit end the run; after others, such as a file
        // system without fallocate, the writes go ahead without a reservation.
        if (got != 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
            io_error_.store(errno);
            return true;
        }
    }
#endif
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    if (!count_degrees(error)) return false;
    std::vector<Range> ranges;
    write_offsets(ranges);
    // Left uninitialized: write_range fills the entries it uses, and write_long_list clears its
    // window first.
    buffer_.reset(new std::uint32_t[buffer_entries_]);
    for (const Range& r : ranges) {
        if (failed()) return true;
        r.long_list ? write_long_list(r) : write_range(r);
    }
    // Both arrays are finished with, so their memory is returned before write_weights allocates
    // its scratch blocks.
    buffer_.reset();
    degree_.reset();
    if (padding_ > 0) {
        const unsigned char zero[4] = {0, 0, 0, 0};
        add_crc(crc_of(zero, padding_), padding_);
        put(zero, padding_, lists_at_ + 4 * entries_);
    }
    write_weights();
    write_header();
    return true;
}

}  // namespace

std::uint64_t least_binary_memory(std::uint64_t n) { return 4 * n + 4 * kLeastBuffer; }

bool write_binary(const Edge_stream& edges, const Binary_options& options, Output_file& out, std::string& error) {
    const int fd = out.descriptor();
    if (fd < 0) return true;  // the failed write is in out already
    Binary_options o = options;
    // The scratch vectors are sized by threads and indexed by worker, so a count of 0 would leave
    // them empty.
    if (o.threads < 1) o.threads = 1;
    Writer w(edges, o, fd);
    if (!w.run(error)) return false;
    if (w.io_error() != 0) out.record_write_error(w.io_error());
    return true;
}

}  // namespace mwcgen
