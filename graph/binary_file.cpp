// The binary graph file: mapping, checking, loading into the store, writing.
//
// Loading does no parsing: the weights are copied, each list entry is
// checked and moved up by one (the file numbers vertices from 0, the store
// from 1), and the reverse entries are found by sorting the entries by the
// vertex they name, a counting sort by slices of the lists side by side.
// Lined up with each list sorted by (neighbor, position), that pairs, for
// every two vertices u < v, the k-th occurrence of v in N(u) with the k-th
// occurrence of u in N(v), which is the pairing that loading the edges in
// file order gives, and proves the lists symmetric with multiplicity on the
// way. Lists flagged ascending need no sorting, and only their entries that
// name a higher vertex are placed. The checksum is summed in parts side by
// side and the parts joined. Every pass runs on the loading threads and
// none allocates per entry; the file is read into memory only when it
// cannot be mapped (a pipe).
#include "graph/binary_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "io/crc32.h"
#include "io/numbers.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary graph file is read in place: little-endian only");

namespace {

constexpr uint64_t kMaxEdges = (uint64_t(1) << 31) - 1;  // the store's list positions are 32 bits
constexpr uint64_t kBytesPerVertex = 96;                 // as the text reader's figure

uint64_t get_u64(const unsigned char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
uint32_t get_u32(const unsigned char* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

// The CRC of [data, data + bytes), in parts on the loading threads.
uint32_t parallel_crc(const unsigned char* data, size_t bytes) {
  constexpr size_t kPart = size_t(1) << 23;
  const size_t parts = (bytes + kPart - 1) / kPart;
  if (parts <= 1) return crc32_update(0, data, bytes);
  std::vector<uint32_t> crc(parts);
  run_parallel(parts, loading_threads(), [&](size_t i) {
    const size_t from = i * kPart;
    crc[i] = crc32_update(0, data + from, std::min(kPart, bytes - from));
  });
  uint32_t sum = crc[0];
  for (size_t i = 1; i < parts; ++i) sum = crc32_join(sum, crc[i], std::min(kPart, bytes - i * kPart));
  return sum;
}

std::string hex(uint64_t x) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[x & 15]);
    x >>= 4;
  } while (x);
  return "0x" + s;
}

}  // namespace

bool is_binary_graph_head(const void* head, size_t bytes) {
  return bytes >= sizeof kBinaryMagic && std::memcmp(head, kBinaryMagic, sizeof kBinaryMagic) == 0;
}

bool is_binary_graph_file(const std::string& path) {
  // Only a regular file is looked at: opening a FIFO, even to close it at
  // once, would take the reader's place for its writer.
  const bool standard_input = path == "-";
  struct stat st;
  if ((standard_input ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode))
    return false;
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char head[sizeof kBinaryMagic];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  if (!standard_input) ::close(fd);
  return got == ssize_t(sizeof head) && is_binary_graph_head(head, sizeof head);
}

Binary_graph_file::~Binary_graph_file() { release(); }

void Binary_graph_file::release() {
  if (data_ && mapped_) munmap(const_cast<unsigned char*>(data_), size_);
  else std::free(const_cast<unsigned char*>(data_));
  data_ = nullptr;
  size_ = 0;
}

bool Binary_graph_file::fail(const std::string& what, std::string& error) const {
  error = name_ + ": " + what;
  return false;
}

Binary_graph_file::Status Binary_graph_file::open(const std::string& path, std::string& error, std::FILE* copy) {
  release();
  name_ = escaped_name(path);
  copy_error_ = 0;
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return Status::cannot_open;
  }
  struct stat st;
  // (a regular standard input is mapped from its start, as is_binary_graph_file looked there)
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // A private read-only map, its pages read in at once: every byte is
    // summed and used right away.
    void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<const unsigned char*>(map);
      size_ = size_t(st.st_size);
      mapped_ = true;
    }
  }
  if (!data_) {
    const Status status = read_whole(
        nullptr, 0,
        [fd](unsigned char* to, size_t bytes) -> ssize_t {
          for (;;) {
            const ssize_t got = ::read(fd, to, bytes);
            if (got >= 0 || errno != EINTR) return got;
          }
        },
        copy, error);
    if (status != Status::ok) {
      if (!standard_input) ::close(fd);
      return status;
    }
  }
  if (!standard_input) ::close(fd);
  if (mapped_ && copy && std::fwrite(data_, 1, size_, copy) != size_) copy_error_ = errno ? errno : EIO;
  return check(error) ? Status::ok : Status::bad_file;
}

template <class More>
Binary_graph_file::Status Binary_graph_file::read_whole(const unsigned char* head, size_t head_bytes, More&& more,
                                                        std::FILE* copy, std::string& error) {
  // The buffer grows with the bytes that come, never with a count the
  // file claims.
  mapped_ = false;
  size_t cap = 0, len = 0;
  unsigned char* buf = nullptr;
  auto keep = [&](size_t from, size_t bytes) {
    if (copy && copy_error_ == 0 && std::fwrite(buf + from, 1, bytes, copy) != bytes) copy_error_ = errno ? errno : EIO;
  };
  for (;;) {
    if (len == cap || cap == 0) {
      const size_t grown = cap == 0 ? std::max<size_t>(size_t(1) << 16, head_bytes) : cap * 2;
      void* more_room = std::realloc(buf, grown);
      if (!more_room) {
        std::free(buf);
        error = name_ + ": out of memory while loading the graph";
        return Status::bad_file;
      }
      buf = static_cast<unsigned char*>(more_room);
      cap = grown;
      if (len == 0 && head_bytes > 0) {
        std::memcpy(buf, head, head_bytes);
        len = head_bytes;
        keep(0, len);
        continue;
      }
    }
    const ssize_t got = more(buf + len, cap - len);
    if (got < 0) {
      const int e = errno;
      std::free(buf);
      error = name_ + ": read error: " + std::strerror(e);
      return Status::bad_file;
    }
    if (got == 0) break;
    keep(len, size_t(got));
    len += size_t(got);
  }
  data_ = buf;
  size_ = len;
  return Status::ok;
}

Binary_graph_file::Status Binary_graph_file::open_stream(const std::string& path, const unsigned char* head,
                                                         size_t head_bytes, std::FILE* rest, std::string& error,
                                                         std::FILE* copy) {
  release();
  name_ = escaped_name(path);
  copy_error_ = 0;
  const Status status = read_whole(
      head, head_bytes,
      [rest](unsigned char* to, size_t bytes) -> ssize_t {
        errno = 0;
        const size_t got = std::fread(to, 1, bytes, rest);
        if (got == 0 && std::ferror(rest)) {
          if (errno == 0) errno = EIO;
          return -1;
        }
        return ssize_t(got);
      },
      copy, error);
  if (status != Status::ok) return status;
  return check(error) ? Status::ok : Status::bad_file;
}

bool Binary_graph_file::check(std::string& error) {
  const unsigned char* h = data_;
  if (size_ < kBinaryHeaderBytes)
    return fail("binary graph file cut short: " + std::to_string(size_) + " bytes, less than its header of 64",
                error);
  if (!is_binary_graph_head(h, size_)) return fail("not a binary graph file: no magic number at its start", error);
  const uint32_t version = get_u32(h + 8), header_bytes = get_u32(h + 12);
  if (version != kBinaryVersion)
    return fail("binary graph file of version " + std::to_string(version) + "; this program reads version 1",
                error);
  if (header_bytes != kBinaryHeaderBytes)
    return fail("damaged binary graph file: header size " + std::to_string(header_bytes) + ", not 64", error);
  header_.n = get_u64(h + 16);
  header_.m = get_u64(h + 24);
  header_.declared_edges = get_u64(h + 32);
  header_.flags = get_u64(h + 40);
  header_.checksum = get_u32(h + 48);
  header_.loops_dropped = get_u64(h + 52);
  const uint64_t n = header_.n, m = header_.m;
  if (n >= (uint64_t(1) << 31))
    return fail("damaged binary graph file: vertex count " + std::to_string(n) + " is not below 2^31", error);
  if (header_.flags & ~kBinarySortedFlag)
    return fail("damaged binary graph file: unknown flags " + hex(header_.flags) + " (only bit 0 is defined)",
                error);
  if (get_u32(h + 60) != 0) return fail("damaged binary graph file: nonzero reserved bytes 60..63", error);
  // 64 + 8 (n + 1) + 8 m + 8 n, without wrapping: n < 2^31 and m checked
  const uint64_t limit = (UINT64_MAX - 64 - 16 * (n + 1)) / 8;
  const std::string counts = "(n = " + std::to_string(n) + ", m = " + std::to_string(m) + ")";
  if (m > limit)
    return fail("damaged binary graph file: its counts " + counts + " give a size beyond 2^64 bytes", error);
  const uint64_t expected = 64 + 8 * (n + 1) + 8 * m + 8 * n;
  if (uint64_t(size_) < expected)
    return fail("binary graph file cut short: " + std::to_string(size_) + " bytes, where its counts " + counts +
                    " give " + std::to_string(expected),
                error);
  if (uint64_t(size_) > expected)
    return fail("damaged binary graph file: " + std::to_string(size_) + " bytes, more than the " +
                    std::to_string(expected) + " its counts " + counts + " give",
                error);
  const uint32_t sum = parallel_crc(data_ + kBinaryHeaderBytes, size_ - kBinaryHeaderBytes);
  if (sum != header_.checksum)
    return fail("damaged binary graph file: checksum " + hex(sum) + " of its contents, " + hex(header_.checksum) +
                    " in its header",
                error);
  offsets_ = reinterpret_cast<const uint64_t*>(data_ + kBinaryHeaderBytes);
  neighbors_ = reinterpret_cast<const uint32_t*>(offsets_ + n + 1);
  weights_ = reinterpret_cast<const int64_t*>(data_ + kBinaryHeaderBytes + 8 * (n + 1) + 8 * m);
  if (offsets_[0] != 0) return fail("damaged binary graph file: offsets[0] is " + std::to_string(offsets_[0]) + ", not 0", error);
  for (uint64_t v = 0; v < n; ++v)
    if (offsets_[v + 1] < offsets_[v])
      return fail("damaged binary graph file: offsets[" + std::to_string(v + 1) + "] = " +
                      std::to_string(offsets_[v + 1]) + " is below offsets[" + std::to_string(v) +
                      "] = " + std::to_string(offsets_[v]),
                  error);
  if (offsets_[n] != 2 * m)
    return fail("damaged binary graph file: offsets[n] is " + std::to_string(offsets_[n]) + ", not 2m = " +
                    std::to_string(2 * m),
                error);
  return true;
}

namespace {

// A fault found by one of several threads: the one at the lowest vertex
// wins, so that the message does not depend on the threads.
struct Fault {
  uint64_t vertex = UINT64_MAX;
  std::string what;
  void note(uint64_t v, std::string text) {
    if (v < vertex) {
      vertex = v;
      what = std::move(text);
    }
  }
};

// Vertex ranges of about equal numbers of list entries: range r is
// [bounds[r], bounds[r + 1]) of the file's (0-based) vertices.
std::vector<uint64_t> balanced_ranges(const uint64_t* offsets, uint64_t n, size_t ranges) {
  std::vector<uint64_t> bounds(ranges + 1, n);
  bounds[0] = 0;
  const uint64_t entries = offsets[n];
  for (size_t r = 1; r < ranges; ++r) {
    const uint64_t at = entries / ranges * r;
    bounds[r] = uint64_t(std::lower_bound(offsets, offsets + n, at) - offsets);
  }
  for (size_t r = 1; r <= ranges; ++r) bounds[r] = std::max(bounds[r], bounds[r - 1]);
  return bounds;
}

struct Loader {
  const Binary_graph_file& file;
  Graph& graph;
  Load_report& report;

  bool fail(const std::string& what) {
    report.status = Load_status::bad_file;
    report.error = file.name() + ": " + what;
    return false;
  }
  bool damaged(const std::string& what) { return fail("damaged binary graph file: " + what); }
  static std::string asymmetry(Vertex u, Vertex v) {
    return "the lists are not symmetric: vertex " + std::to_string(u - 1) + " lists " + std::to_string(v - 1) +
           " a different number of times than " + std::to_string(v - 1) + " lists " + std::to_string(u - 1);
  }
  // The fault at the lowest vertex, if any.
  bool first_fault(const std::vector<Fault>& faults) {
    const Fault* first = nullptr;
    for (const Fault& f : faults)
      if (!f.what.empty() && (!first || f.vertex < first->vertex)) first = &f;
    return first ? damaged(first->what) : true;
  }

  bool run() {
    const Binary_header& h = file.header();
    const uint64_t n = h.n, entries = 2 * h.m;
    const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    if (n > kMaxVertexCount || n > phys / kBytesPerVertex)
      return fail("vertex count " + std::to_string(n) + " is too large to allocate");
    if (h.m > kMaxEdges)
      return fail(std::to_string(h.m) + " edges: more than the 2^31 - 1 that the graph store holds");
    const size_t slots = size_t(n) + 1;
    const unsigned threads = entries >= (uint64_t(1) << 20) ? loading_threads() : 1;

    // Weights, each in range and their total within 2^61, and the list
    // bounds, by vertex ranges side by side.
    const int64_t* w = file.weights();
    const uint64_t* off = file.offsets();
    graph = Graph();
    graph.n = Vertex(n);
    std::vector<Weight>& weight = graph.vertex_weight;
    weight.resize(slots);
    reserve_huge(graph.adj_begin, slots + 1);
    reserve_huge(graph.adj_len, slots);
    graph.adj_begin.resize(slots + 1);
    graph.adj_len.resize(slots);
    graph.adj_len_loaded.resize(slots);
    const size_t parts = threads;
    std::vector<Fault> faults(parts);
    std::vector<Weight> part_total(parts, 0);
    run_parallel(parts, threads, [&](size_t r) {
      const size_t from = slots * r / parts, to = slots * (r + 1) / parts;
      Weight sum = 0;
      for (size_t v = from; v < to; ++v) {
        const Weight x = v == 0 ? 0 : w[v - 1];
        if (x < 0 || x >= kMaxWeightSum) {
          faults[r].note(v, "weight " + std::to_string(x) + " of vertex " + std::to_string(v - 1) +
                                " is outside 0..2^61 - 1");
          return;
        }
        weight[v] = x;
        sum += x;  // at most (n + 1) 2^61 < 2^63: a range's sum never wraps
        if (sum > kMaxWeightSum) sum = kMaxWeightSum + 1;
        graph.adj_begin[v + 1] = uint32_t(off[v]);
        graph.adj_len[v] = graph.adj_len_loaded[v] = v == 0 ? 0 : uint32_t(off[v] - off[v - 1]);
      }
      part_total[r] = sum;
    });
    if (!first_fault(faults)) return false;
    graph.adj_begin[0] = 0;
    Weight total = 0;
    for (Weight t : part_total) {
      total += t;
      if (total > kMaxWeightSum) return fail("the vertex weights add up to more than 2^61");
    }

    // The lists in slices side by side (slices of about equal entries, at
    // most one a thread and no more than entries per vertex, so that a
    // count per slice and vertex takes no more room than the entries).
    const size_t slices = std::max<size_t>(1, std::min<size_t>(threads, entries / slots));
    const std::vector<uint64_t> cut = balanced_ranges(off, n, slices);
    std::vector<uint32_t, Default_init_allocator<uint32_t>> count;
    reserve_huge(count, slices * slots);
    count.resize(slices * slots);
    reserve_huge(graph.adj, entries);
    graph.adj.resize(entries);
    graph.vertex_neighbor_weight.assign(slots, 0);
    if (!read_lists(threads, slices, cut, count)) return false;
    if (!pair_entries(threads, slices, cut, count)) return false;
    run_parallel(2, threads, [&](size_t task) {
      if (task == 0) graph.input_vertex.assign(slots, 0);
      else graph.remaining_vertex.fill(graph.n);
    });
    graph.repeated_scan_from.clear();
    if (std::find(graph.has_repeated.begin(), graph.has_repeated.end(), 1) != graph.has_repeated.end())
      graph.repeated_scan_from.assign(slots, 0);
    Vertex v, u;
    uint32_t times;
    if (!graph.repeated_edges_fit(v, u, times))
      return fail("edge " + std::to_string(v) + " " + std::to_string(u) + " given " + std::to_string(times) +
                  " times: " + std::to_string(times) + " x the weight of the other neighbors of " +
                  std::to_string(u) + " is above 2^61");
    return true;
  }

  // Each entry checked and moved up by one into the store; per slice, the
  // entries that name each vertex counted.
  bool read_lists(unsigned threads, size_t slices, const std::vector<uint64_t>& cut,
                  std::vector<uint32_t, Default_init_allocator<uint32_t>>& count) {
    const uint64_t n = graph.n;
    const size_t slots = size_t(n) + 1;
    const uint64_t* off = file.offsets();
    const uint32_t* nb = file.neighbors();
    const bool sorted = (file.header().flags & kBinarySortedFlag) != 0;
    std::vector<Fault> faults(slices);
    run_parallel(slices, threads, [&](size_t r) {
      Vertex* adj = graph.adj.data();
      uint32_t* c = count.data() + r * slots;
      std::memset(c, 0, slots * sizeof *c);
      for (uint64_t v = cut[r]; v < cut[r + 1]; ++v) {
        for (uint64_t p = off[v]; p < off[v + 1]; ++p) {
          const uint32_t x = nb[p];
          if (x >= n || x == v) {
            faults[r].note(v, x == v ? "the list of vertex " + std::to_string(v) + " holds the vertex itself (a loop)"
                                     : "the list of vertex " + std::to_string(v) + " holds " + std::to_string(x) +
                                           ", not a vertex (0.." + std::to_string(n - 1) + ")");
            return;
          }
          if (sorted && p > off[v] && nb[p - 1] >= x) {
            faults[r].note(v, "flagged sorted, but the list of vertex " + std::to_string(v) +
                                  " is not ascending or repeats an entry");
            return;
          }
          adj[p] = x + 1;
          // ascending lists: only the entries that name a higher vertex
          // (pair_entries places their reverse entries as well)
          if (!sorted || x > v) ++c[x + 1];
        }
      }
    });
    return first_fault(faults);
  }

  // The reverse entries (twin) and the repeat flags, the lists proven
  // symmetric with multiplicity. Every entry goes to the bucket of the
  // vertex it names, slice by slice and in a slice in list order, so in
  // ascending order of position (so of the list it comes from); the bucket
  // of u takes the place of N(u) in `twin`, and must fill it exactly. Then
  // N(u) sorted by (neighbor, position) lines up with u's bucket: the i-th
  // of the one is the reverse of the i-th of the other, k-th occurrence with
  // k-th occurrence, and the lists are symmetric exactly when each bucket
  // entry comes from the list of the neighbor it is lined up with. A list
  // flagged ascending is its own sorted order, so the bucket, placed, is
  // already its reverse entries and is checked as it is placed.
  bool pair_entries(unsigned threads, size_t slices, const std::vector<uint64_t>& cut,
                    std::vector<uint32_t, Default_init_allocator<uint32_t>>& count) {
    const Vertex n = graph.n;
    const size_t slots = size_t(n) + 1;
    const size_t entries = graph.adj.size();
    const uint32_t* begin = graph.adj_begin.data();
    const bool sorted = (file.header().flags & kBinarySortedFlag) != 0;
    reserve_huge(graph.twin, entries);
    graph.twin.resize(entries);
    // the counts become where each slice's entries go in each bucket
    std::vector<Fault> faults(std::max<size_t>(threads, slices));
    run_parallel(threads, threads, [&](size_t r) {
      const Vertex lo = Vertex(1 + uint64_t(n) * r / threads), hi = Vertex(1 + uint64_t(n) * (r + 1) / threads);
      const Vertex* adj = graph.adj.data();
      for (Vertex x = lo; x < hi; ++x) {
        uint64_t at = begin[x];
        for (size_t k = 0; k < slices; ++k) {
          uint32_t& c = count[k * slots + x];
          const uint32_t here = c;
          c = uint32_t(std::min<uint64_t>(at, UINT32_MAX));
          at += here;
        }
        // ascending: the lower vertices of N(x) are named by as many
        // lists of lower vertices
        const uint32_t end =
            sorted ? uint32_t(std::lower_bound(adj + begin[x], adj + begin[x + 1], x) - adj) : begin[x + 1];
        if (at != end) {
          faults[r].note(x - 1, "the lists are not symmetric: vertex " + std::to_string(x - 1) + " is named in " +
                                    (at > end ? "more" : "fewer") + " lists " + (sorted ? "of lower vertices " : "") +
                                    "than its own list has " + (sorted ? "lower vertices" : "entries"));
          return;
        }
      }
    });
    if (!first_fault(faults)) return false;
    run_parallel(slices, threads, [&](size_t r) {
      uint32_t* c = count.data() + r * slots;
      const Vertex* adj = graph.adj.data();
      uint32_t* twin = graph.twin.data();
      for (Vertex v = Vertex(cut[r] + 1); v <= Vertex(cut[r + 1]); ++v) {
        for (uint32_t p = begin[v]; p < begin[v + 1]; ++p) {
          const Vertex x = adj[p];
          if (!sorted) {
            twin[c[x]++] = p;
          } else if (x > v) {
            // the lower part of N(x) in the order of N(x), which is the
            // order of the lists: that place is p's reverse entry, and p
            // the place's
            const uint32_t t = c[x]++;
            twin[t] = p;
            twin[p] = t;
          }
        }
      }
    });
    std::vector<uint32_t, Default_init_allocator<uint32_t>>().swap(count);
    graph.has_repeated.assign(slots, 0);

    // What the last pass looks up of a neighbor, in one place: one cache
    // line a lookup where three arrays would take three.
    struct Span {
      uint32_t begin, end;
      Weight weight;
    };
    std::vector<Span, Default_init_allocator<Span>> span;
    reserve_huge(span, slots);
    span.resize(slots);
    run_parallel(threads, threads, [&](size_t r) {
      for (size_t v = slots * r / threads; v < slots * (r + 1) / threads; ++v)
        span[v] = {begin[v], begin[v + 1], graph.vertex_weight[v]};
    });
    const std::vector<uint64_t> bounds = balanced_ranges(file.offsets(), n, size_t(threads) * 4);
    faults.assign(bounds.size(), Fault());
    std::atomic<bool> fits{true};
    run_parallel(bounds.size() - 1, threads, [&](size_t r) {
      const Vertex* adj = graph.adj.data();
      const Span* at = span.data();
      uint32_t* twin = graph.twin.data();
      std::vector<uint64_t> order;   // (neighbor << 32 | position) of N(u)
      std::vector<uint32_t> bucket;  // u's bucket, while twin is rewritten
      for (Vertex u = Vertex(bounds[r] + 1); u <= Vertex(bounds[r + 1]); ++u) {
        const uint32_t b = begin[u], e = begin[u + 1];
        // the neighbor weights: each term at most 2^61, the sum checked at
        // each step, so it never wraps
        const Weight limit = kMaxWeightSum - at[u].weight;
        Weight sum = 0;
        if (sorted) {
          for (uint32_t p = b; p < e; ++p) {
            if (p + 32 < entries) __builtin_prefetch(&at[adj[p + 32]]);
            const Span& sv = at[adj[p]];
            if (twin[p] < sv.begin || twin[p] >= sv.end) {
              faults[r].note(u - 1, asymmetry(u, adj[p]));
              return;
            }
            sum += sv.weight;
            if (sum > limit) {
              fits = false;
              return;
            }
          }
        } else {
          order.clear();
          for (uint32_t p = b; p < e; ++p) order.push_back(uint64_t(adj[p]) << 32 | p);
          std::sort(order.begin(), order.end());
          bucket.assign(twin + b, twin + e);
          for (uint32_t i = 0; i < e - b; ++i) {
            const Vertex v = Vertex(order[i] >> 32);
            const Span& sv = at[v];
            const uint32_t q = bucket[i];  // in N(v) when symmetric
            if (q < sv.begin || q >= sv.end) {
              faults[r].note(u - 1, asymmetry(u, v));
              return;
            }
            twin[uint32_t(order[i])] = q;
            if (i > 0 && Vertex(order[i - 1] >> 32) == v) graph.has_repeated[u] = 1;
            sum += sv.weight;
            if (sum > limit) {
              fits = false;
              return;
            }
          }
        }
        graph.vertex_neighbor_weight[u] = sum;
      }
    });
    if (!first_fault(faults)) return false;
    if (!fits) return fail("a vertex and its neighbors weigh more than 2^61 together");
    return true;
  }
};

}  // namespace

namespace {

// The store from an opened file, and what the report says of its source.
Load_report load_opened(Binary_graph_file& file, Binary_graph_file::Status opened, const std::string& error,
                        Graph& graph, const Load_options& options) {
  Load_report report;
  if (opened == Binary_graph_file::Status::cannot_open) {
    report.status = Load_status::cannot_open;
    report.error = error;
    return report;
  }
  if (opened == Binary_graph_file::Status::bad_file) {
    report.status = Load_status::bad_file;
    report.error = error;
    return report;
  }
  if (file.copy_error()) report.copy_error = std::strerror(file.copy_error());
  // the whole file is in memory and checked: what is left is the store
  if (options.progress) options.progress(options.progress_context, file.size(), file.size());
  Loader loader{file, graph, report};
  if (!loader.run()) {
    graph = Graph();
    return report;
  }
  const Binary_header& h = file.header();
  report.loops_dropped = h.loops_dropped;
  report.declared_edges = h.declared_edges;
  const uint64_t lines = h.m + h.loops_dropped;  // the edge lines of the source
  if (h.declared_edges != 0 && h.declared_edges != lines)
    report.warning = file.name() + ": the problem line announces " + std::to_string(h.declared_edges) +
                     " edges, but the file has " + std::to_string(lines) + " edge lines";
  return report;
}

Load_report out_of_memory(const std::string& path, Graph& graph) {
  graph = Graph();
  Load_report report;
  report.status = Load_status::bad_file;
  report.error = escaped_name(path) + ": out of memory while loading the graph";
  return report;
}

}  // namespace

Load_report load_binary_graph(const std::string& path, Graph& graph, const Load_options& options) {
  try {
    Binary_graph_file file;
    std::string error;
    const Binary_graph_file::Status opened = file.open(path, error, options.copy);
    return load_opened(file, opened, error, graph, options);
  } catch (const std::bad_alloc&) {
    return out_of_memory(path, graph);
  }
}

Load_report load_binary_stream(const std::string& path, const unsigned char* head, size_t head_bytes,
                               std::FILE* rest, Graph& graph, const Load_options& options) {
  try {
    Binary_graph_file file;
    std::string error;
    const Binary_graph_file::Status opened = file.open_stream(path, head, head_bytes, rest, error, options.copy);
    return load_opened(file, opened, error, graph, options);
  } catch (const std::bad_alloc&) {
    return out_of_memory(path, graph);
  }
}

namespace {

// The sections after the header, generated in pieces for `sink`.
template <class Sink>
void emit_sections(const Graph& g, Sink&& sink) {
  std::vector<unsigned char> buf(size_t(1) << 20);
  size_t len = 0;
  auto put = [&](const void* p, size_t bytes) {
    if (len + bytes > buf.size()) {
      sink(buf.data(), len);
      len = 0;
    }
    std::memcpy(buf.data() + len, p, bytes);
    len += bytes;
  };
  uint64_t at = 0;
  put(&at, 8);
  for (Vertex v = 1; v <= g.n; ++v) {
    at += g.adj_len[v];
    put(&at, 8);
  }
  for (Vertex v = 1; v <= g.n; ++v) {
    const Vertex* l = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      const uint32_t x = l[k] - 1;
      put(&x, 4);
    }
  }
  for (Vertex v = 1; v <= g.n; ++v) {
    const int64_t w = g.vertex_weight[v];
    put(&w, 8);
  }
  sink(buf.data(), len);
}

void put_u32(unsigned char* p, uint32_t x) { std::memcpy(p, &x, 4); }
void put_u64(unsigned char* p, uint64_t x) { std::memcpy(p, &x, 8); }

}  // namespace

bool write_binary_graph(const Graph& g, const Binary_source& source, Output_file& out, std::string& error) {
  uint64_t entries = 0;
  bool sorted = true;
  for (Vertex v = 1; v <= g.n; ++v) {
    entries += g.adj_len[v];
    const Vertex* l = g.list(v);
    for (uint32_t k = 1; k < g.adj_len[v] && sorted; ++k) sorted = l[k - 1] < l[k];
    if (g.vertex_weight[v] >= kMaxWeightSum) {
      error = "cannot write " + escaped_name(out.name()) + ": vertex " + std::to_string(v) + " weighs 2^61, " +
              "more than a binary graph file holds (below 2^61)";
      return false;
    }
  }
  uint32_t crc = 0;
  emit_sections(g, [&](const unsigned char* p, size_t bytes) { crc = crc32_update(crc, p, bytes); });
  unsigned char h[kBinaryHeaderBytes] = {};
  std::memcpy(h, kBinaryMagic, sizeof kBinaryMagic);
  put_u32(h + 8, kBinaryVersion);
  put_u32(h + 12, uint32_t(kBinaryHeaderBytes));
  put_u64(h + 16, g.n);
  put_u64(h + 24, entries / 2);
  put_u64(h + 32, source.declared_edges);
  put_u64(h + 40, sorted ? kBinarySortedFlag : 0);
  put_u32(h + 48, crc);
  put_u64(h + 52, source.loops_dropped);
  out.write(reinterpret_cast<const char*>(h), sizeof h);
  emit_sections(g, [&](const unsigned char* p, size_t bytes) { out.write(reinterpret_cast<const char*>(p), bytes); });
  if (!out.ok()) {
    // commit() gives the message with its reason
    return out.commit(error);
  }
  return true;
}
