// The binary graph file read in passes: its header and weights once, then
// the lists in blocks of vertices that threads read side by side with
// pread (no mapping, so the file's pages are not counted in the process's
// memory). Each edge is handed over once, from its lower end's list, in
// list order: the order in which the text file it came from lists the
// edges of that vertex. The first pass checks the whole file as it goes:
// the offsets, every entry (below n, not the list's own vertex), the
// symmetry of the lists (a 64-bit fingerprint: every entry adds the hash
// of its edge with the sign of its direction, and a symmetric file sums to
// zero) and the crc32 of everything after the header, combined from the
// blocks' own. A damaged file is an error of that pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "graph/binary_file.h"
#include "io/mix.h"
#include "io/numbers.h"
#include "stream/source.h"

namespace stream {

namespace {

constexpr uint64_t kHeaderBytes = kBinaryHeaderBytes;
// A block is what one worker claims at a time. The last one may be short: 40000 vertices make
// blocks of 16384, 16384 and 7232.
constexpr uint64_t kBlockVertices = 1 << 14;
constexpr uint64_t kChunkEntries = uint64_t(1) << 20;  // entries read at a time
// Counts vertex numbers, two for each edge, so a batch is 16384 edges. Numbers are pushed in pairs
// and this is even, so a batch is handed over at exactly this size and the reserved space never
// grows.
constexpr size_t kBatch = size_t(1) << 15;

// pread may return fewer bytes than asked, so it is repeated until all have come; an interrupted
// call is tried again. Reaching the end of the file early counts as failure. pread does not use
// the descriptor's own position, which lets the workers share one descriptor.
bool read_at(int fd, void* to, uint64_t bytes, uint64_t offset) {
  char* p = static_cast<char*>(to);
  while (bytes > 0) {
    const ssize_t got = pread(fd, p, bytes, off_t(offset));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
    p += got;
    bytes -= uint64_t(got);
    offset += uint64_t(got);
  }
  return true;
}

// Builds the number from its highest byte down, so the result does not depend on the machine's
// byte order: bytes 2, 1 and then six zeros give 258.
uint64_t le64(const unsigned char* p) {
  uint64_t x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  return x;
}

// crc32 over a region of the file, read in pieces into `buffer`.
bool crc_of(int fd, uint64_t offset, uint64_t bytes, std::vector<unsigned char>& buffer, uLong& crc) {
  // The crc of no bytes, which is also the result for an empty region. The buffer must not be
  // empty, or the loop would take 0 bytes for ever.
  crc = crc32(0L, Z_NULL, 0);
  while (bytes > 0) {
    const uint64_t take = std::min<uint64_t>(bytes, buffer.size());
    if (!read_at(fd, buffer.data(), take, offset)) return false;
    crc = crc32(crc, buffer.data(), uInt(take));
    offset += take;
    bytes -= take;
  }
  return true;
}

// What the first pass finds out about one block. Only the worker that claimed the block writes its
// entry, and the entries are read after the parallel part, so they need no lock.
struct Block_check {
  uLong offsets_crc = 0, entries_crc = 0;
  uint64_t entries_bytes = 0;
  uint64_t fingerprint = 0;
  bool damaged = false;
  std::string why;
};

}  // namespace

// What the passes need to know of the file, worked out once when it is opened. The _at fields are
// byte positions from the start of the file.
struct Binary_file {
  std::string path;
  uint64_t size = 0, m2 = 0;  // file bytes, list entries
  uint64_t offsets_at = 0, neighbors_at = 0, weights_at = 0, padding = 0;
  uint32_t checksum = 0;
  uLong weights_crc = 0;
  bool checked = false;  // the first pass went through
  size_t blocks = 0;
};

// Checks the header, the size and the weights; the offsets and lists are left to the first
// binary_pass. out.source is set only on success. The descriptor is closed on return, as each pass
// opens the file again.
Open_result open_binary_source(const std::string& path) {
  Open_result out;
  auto source = std::make_unique<Edge_source>();
  source->binary.reset(new Binary_file());
  Binary_file& b = *source->binary;
  b.path = path;
  const std::string name = source->name = escaped_name(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.cannot_open = true;
    out.error = std::strerror(errno);
    return out;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Moves out away, so its result has to be returned at once and out not used afterwards.
  auto damaged = [&](const std::string& what) {
    out.error = name + ": damaged binary graph file: " + what;
    return std::move(out);
  };
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out.error = name + ": a graph read in passes must be a regular file";
    return out;
  }
  b.size = uint64_t(st.st_size);
  unsigned char h[kHeaderBytes] = {};
  if (b.size >= kHeaderBytes && !read_at(fd, h, kHeaderBytes, 0)) return damaged("shorter than its header");
  Binary_header header;
  std::string why;
  switch (decode_binary_header(h, b.size, header, why)) {
    case Binary_header_status::ok:
      break;
    case Binary_header_status::longer_than_counts:
      return damaged("it has " + std::to_string(b.size) + " bytes, where " + std::to_string(header.n) +
                     " vertices and " + std::to_string(header.m) + " edges take " +
                     std::to_string(binary_file_bytes(header.n, header.m)));
    case Binary_header_status::damaged:
      out.error = name + ": " + why;
      return out;
  }
  const uint64_t n = header.n, m = header.m;
  b.checksum = header.checksum;
  source->loops_dropped = header.loops_dropped;
  // Must come before n is narrowed to Vertex and before the weights are allocated by it.
  if (n > kMaxVertexCount)
    return damaged("vertex count " + std::to_string(n) + " is more than the " + std::to_string(kMaxVertexCount) + " vertices a run holds");
  b.m2 = 2 * m;
  b.offsets_at = kHeaderBytes;
  // For n = 3 and m = 2 the four offsets take 32 bytes and the four entries 16, so the lists begin
  // 32 bytes after the header, the weights 48, and the file ends at 72.
  b.neighbors_at = b.offsets_at + 8 * (n + 1);
  const uint64_t list_bytes = 4 * b.m2;
  b.padding = (8 - list_bytes % 8) % 8;
  b.weights_at = b.neighbors_at + list_bytes + b.padding;
  assert(b.weights_at + 8 * n == b.size);
  source->n = Vertex(n);
  // the weights, and their part of the checksum
  source->weights.assign(size_t(n) + 1, 0);
  // Vertices count from 0 in the file and from 1 in memory: the weight of file vertex 0 goes to
  // slot 1, and slot 0 stays 0.
  if (n > 0 && !read_at(fd, source->weights.data() + 1, 8 * n, b.weights_at)) return damaged("cannot read its weights");
  Weight total = 0;
  for (uint64_t v = 1; v <= n; ++v) {
    // Compared as unsigned, so a value with its top bit set is refused as too large instead of
    // passing as a negative weight. With each weight below the limit and the total checked after
    // each addition, the sum cannot overflow.
    const uint64_t raw = uint64_t(source->weights[v]);
    if (raw >= uint64_t(kMaxWeightSum))
      return damaged("vertex " + std::to_string(v) + " has weight " + std::to_string(raw) + ", not below 2^61");
    total += Weight(raw);
    if (total > kMaxWeightSum) {
      out.error = name + ": the vertex weights add up to more than 2^61";
      return out;
    }
  }
  {
    std::vector<unsigned char> buffer(size_t(1) << 20);
    // Kept for the first pass, which joins it to the crc of the other regions without reading the
    // weights again.
    if (!crc_of(fd, b.weights_at, 8 * n, buffer, b.weights_crc)) return damaged("cannot read its weights");
  }
  b.blocks = size_t((n + kBlockVertices - 1) / kBlockVertices);
  out.source = std::move(source);
  return out;
}

// Defined here because Binary_file is a complete type only in this file.
void Binary_file_delete::operator()(Binary_file* p) const { delete p; }

// Workers claim blocks from a shared counter and hand their edges to the sink with the block's
// index, since blocks can finish in any order. On the first pass edges reach the sink before the
// checksum and the symmetry are known, so a false return can follow edges already delivered.
bool binary_pass(Edge_source& s, const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error) {
  Binary_file& b = *s.binary;
  const uint64_t n = s.n;
  const int fd = open(b.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = s.name + ": " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  {
    struct stat st;
    // Every position was computed from the size seen at opening, so a file of another size cannot
    // be read with them.
    if (fstat(fd, &st) != 0 || uint64_t(st.st_size) != b.size) {
      error = s.name + ": the file changed while it was read";
      return false;
    }
  }
  const bool check = !b.checked;
  std::vector<Block_check> checks(check ? b.blocks : 0);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> read_failed{false};
  // At least one worker and no more than there are blocks: 8 threads on 3 blocks give 3, and 0
  // threads give 1.
  const unsigned workers = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(b.blocks, 1))));
  run_parallel(workers, workers, [&](size_t worker) {
    std::vector<uint64_t> offsets(kBlockVertices + 1);
    std::vector<uint32_t> entries;
    std::vector<Vertex> ends;
    ends.reserve(kBatch);
    // The failure flag is tested before a block is claimed, so no new block starts once a worker
    // has seen it; blocks under way in other workers still run on.
    for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < b.blocks;) {
      if (control.stopped()) {
        failed = true;
        return;
      }
      const uint64_t first = uint64_t(i) * kBlockVertices;
      const uint64_t last = std::min(n, first + kBlockVertices);  // vertices [first, last)
      const uint64_t count = last - first;
      // One offset more than the block has vertices: the end of its last list is the first offset
      // of the next block.
      if (!read_at(fd, offsets.data(), 8 * (count + 1), b.offsets_at + 8 * first)) {
        read_failed = failed = true;
        return;
      }
      Block_check* c = check ? &checks[i] : nullptr;
      auto damage = [&](const std::string& why) {
        c->damaged = true;
        c->why = why;
        failed = true;
      };
      if (c) {
        // Leaves out the extra offset, which the next block counts as its own; offsets[n], which
        // no block counts, is added after the parallel part.
        c->offsets_crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(offsets.data()), uInt(8 * count));
        if (first == 0 && offsets[0] != 0) {
          damage("offsets[0] is not 0");
          return;
        }
        // Must pass before any entry is read: it keeps the range read inside the lists and lets
        // the search for an entry's vertex end within the block.
        for (uint64_t k = 0; k < count; ++k)
          if (offsets[k + 1] < offsets[k] || offsets[k + 1] > b.m2) {
            damage("the offsets of vertex " + std::to_string(first + k) + " are out of order or beyond the lists");
            return;
          }
        if (last == n && offsets[count] != b.m2) {
          damage("offsets[n] is not 2m");
          return;
        }
      }
      uLong crc = crc32(0L, Z_NULL, 0);
      uint64_t fingerprint = 0;
      uint64_t at = offsets[0];
      const uint64_t end = offsets[count];
      uint64_t k = 0;  // vertex of the block whose list holds entry `at`
      while (at < end) {
        const uint64_t take = std::min(kChunkEntries, end - at);
        entries.resize(size_t(take));
        if (!read_at(fd, entries.data(), 4 * take, b.neighbors_at + 4 * at)) {
          read_failed = failed = true;
          return;
        }
        if (c) crc = crc32(crc, reinterpret_cast<const Bytef*>(entries.data()), uInt(4 * take));
        // k moves on past lists that end at or before this entry, empty ones included: with
        // offsets 0, 2, 2, 5, entry 2 takes k from 0 to 2. It is kept from chunk to chunk, as a
        // list may span several.
        for (uint64_t e = 0; e < take; ++e, ++at) {
          while (offsets[k + 1] <= at) ++k;
          const uint64_t v = first + k;
          const uint32_t u = entries[size_t(e)];
          if (c) {
            if (u >= n || u == v) {
              damage("the list of vertex " + std::to_string(v) + (u >= n ? " holds " + std::to_string(u) + ", not below n" : " holds itself"));
              return;
            }
            // Both directions of an edge hash the same ordered pair. For edge 2-5, entry 5 in list
            // 2 adds h and entry 2 in list 5 subtracts it; sums wrap modulo 2^64, so the order of
            // adding does not matter.
            const uint64_t lo = std::min<uint64_t>(u, v), hi = std::max<uint64_t>(u, v);
            const uint64_t h = mix64(lo * 0x9e3779b97f4a7c15ULL + hi + 1);
            fingerprint += v < u ? h : uint64_t(0) - h;
          }
          // Edge 2-5 is delivered from list 2 as the pair 3, 6, numbered from 1, and passed over
          // in list 5.
          if (v < u) {
            ends.push_back(Vertex(v + 1));
            ends.push_back(Vertex(u + 1));
            if (ends.size() >= kBatch) {
              sink.take(sink.context, unsigned(worker), i, ends.data(), ends.size());
              ends.clear();
            }
          }
        }
        if (control.progress) control.progress->bytes.fetch_add(4 * take, std::memory_order_relaxed);
      }
      // The rest goes out before the next block is claimed, so that no batch mixes edges of two
      // blocks under one index.
      if (!ends.empty()) sink.take(sink.context, unsigned(worker), i, ends.data(), ends.size());
      ends.clear();
      if (c) {
        c->entries_crc = crc;
        c->entries_bytes = 4 * (end - offsets[0]);
        c->fingerprint = fingerprint;
      }
    }
  });
  // Asked first, because a stop also sets the failure flag and would otherwise be reported as
  // another error.
  if (control.stopped()) {
    error = "interrupted";
    return false;
  }
  if (read_failed.load()) {
    error = s.name + ": cannot read the file: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  for (const Block_check& c : checks)
    if (c.damaged) {
      error = s.name + ": damaged binary graph file: " + c.why;
      return false;
    }
  if (failed.load()) {
    error = s.name + ": the file changed while it was read";
    return false;
  }
  if (check) {
    uLong offsets_crc = crc32(0L, Z_NULL, 0), entries_crc = crc32(0L, Z_NULL, 0);
    uint64_t fingerprint = 0;
    // Combined in block order, whatever order the blocks finished in, since a crc depends on the
    // order of its parts. A block's own fingerprint need not be 0, as the two ends of an edge may
    // lie in different blocks; only the total tells.
    for (size_t i = 0; i < checks.size(); ++i) {
      const Block_check& c = checks[i];
      const uint64_t count = std::min<uint64_t>(kBlockVertices, n - uint64_t(i) * kBlockVertices);
      offsets_crc = crc32_combine(offsets_crc, c.offsets_crc, z_off_t(8 * count));
      entries_crc = crc32_combine(entries_crc, c.entries_crc, z_off_t(c.entries_bytes));
      fingerprint += c.fingerprint;
    }
    std::vector<unsigned char> tail(16, 0);
    unsigned char last[8];
    if (!read_at(fd, last, 8, b.offsets_at + 8 * n) ||
        (b.padding && !read_at(fd, tail.data(), b.padding, b.neighbors_at + 4 * b.m2))) {
      error = s.name + ": cannot read the file";
      return false;
    }
    // With n = 0 there are no blocks, and this is the only check of the offsets.
    if (le64(last) != b.m2) {
      error = s.name + ": damaged binary graph file: offsets[n] is not 2m";
      return false;
    }
    for (uint64_t i = 0; i < b.padding; ++i)
      if (tail[i] != 0) {
        error = s.name + ": damaged binary graph file: the padding after the lists is not zero";
        return false;
      }
    // The parts are joined in the order they have in the file, each with its length in bytes, as
    // crc32_combine requires.
    uLong crc = crc32_combine(offsets_crc, crc32(crc32(0L, Z_NULL, 0), last, 8), 8);
    crc = crc32_combine(crc, entries_crc, z_off_t(4 * b.m2));
    crc = crc32_combine(crc, crc32(crc32(0L, Z_NULL, 0), tail.data(), uInt(b.padding)), z_off_t(b.padding));
    crc = crc32_combine(crc, b.weights_crc, z_off_t(8 * n));
    if (uint32_t(crc) != b.checksum) {
      error = s.name + ": damaged binary graph file: bad checksum";
      return false;
    }
    // A matching checksum shows only that the bytes are those that were summed; lists that were
    // already one-sided then are found here.
    if (fingerprint != 0) {
      error = s.name + ": damaged binary graph file: the lists are not symmetric";
      return false;
    }
    // Reached only when every check has passed; a pass that failed or was stopped leaves it false,
    // so the next one checks again.
    b.checked = true;
  }
  return true;
}

// The block indices given to the sink are below this number.
size_t binary_ranges(const Edge_source& s) { return s.binary->blocks; }
// Bytes of the lists alone, which is what a complete pass adds to the progress counter.
uint64_t binary_bytes(const Edge_source& s) { return 4 * s.binary->m2; }

// Looks at the first 8 bytes only. A file that cannot be opened or is shorter than that gives
// false, not an error.
bool is_binary_graph_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[8];
  const bool yes = read_at(fd, head, 8, 0) && is_binary_graph_head(head, 8);
  close(fd);
  return yes;
}

}  // namespace stream
