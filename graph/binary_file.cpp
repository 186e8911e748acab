// The binary graph file: reading, checking, loading into the store, writing.
//
// Loading does no parsing. A regular file is read with pread straight into
// the store's arrays (the lists into its lists, the weights into its
// weights), in pieces on the loading threads, each piece checked, moved to
// the store's numbering (one up: the file numbers vertices from 0, the
// store from 1) and summed into the checksum while it is in the cache; the
// neighbor weights are summed on the way. Nothing is mapped, so a file cut
// short by another process meanwhile is a read that comes up short, an
// error, never a signal. Standard input and other streams are read whole
// first and loaded from memory the same way.
//
// Then the lists are proven symmetric with multiplicity, which also gives
// the reverse entries where they are asked for. Lists flagged ascending and
// loaded without reverse entries are summed instead: a keyed hash of each
// entry's edge on the streaming pass, signed by which end holds it
// (Edge_sum: symmetric lists always pass, others with a chance of 2^-64),
// the merge run only to name the fault of lists that fail. Otherwise lists
// flagged ascending are merged: walking the vertices u upwards, each entry
// v > u of N(u) must be the next entry of N(v) not yet met (a cursor per
// v), and each cursor must end where N(v) passes v; each thread owns the
// cursors of a range of v.
// Lists in any order are paired by sorting the entries by the vertex they
// name, a counting sort by slices of the lists side by side, lined up with
// each list sorted by (neighbor, position): that pairs the k-th occurrence
// of v in N(u) with the k-th occurrence of u in N(v), which is the pairing
// that loading the edges in file order gives. No pass allocates per entry.
#include "graph/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "io/crc32.h"
#include "io/mix.h"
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
void put_u32(unsigned char* p, uint32_t x) { std::memcpy(p, &x, 4); }
void put_u64(unsigned char* p, uint64_t x) { std::memcpy(p, &x, 8); }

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


// Reads [at, at + bytes) of `fd` into `to`: 0 when it did, -1 when the file
// ended before, else the errno of the failed read.
int read_at(int fd, uint64_t at, void* to, size_t bytes) {
  unsigned char* p = static_cast<unsigned char*>(to);
  while (bytes > 0) {
    const ssize_t got = pread(fd, p, std::min<size_t>(bytes, size_t(1) << 30), off_t(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno ? errno : EIO;
    }
    if (got == 0) return -1;
    p += got;
    at += uint64_t(got);
    bytes -= size_t(got);
  }
  return 0;
}

// What read_at's fault means, for a file of `size` bytes when opened.
std::string read_fault(int fault, uint64_t size) {
  if (fault < 0)
    return "binary graph file cut short while it was read: it had " + std::to_string(size) +
           " bytes when it was opened";
  return std::string("read error: ") + std::strerror(fault);
}

// A key for the edge hashes of one load, drawn afresh each time, so that
// no file can be made to cancel the symmetry sum (see Edge_sum). When the
// system has no random device, the clock and an address stand in: weaker
// against a file made on purpose, as good against a damaged one.
uint64_t fresh_key() {
  uint64_t key = 0;
  try {
    std::random_device device;
    key = uint64_t(device()) << 32 ^ device();
  } catch (...) {
  }
  if (key == 0) {
    key = mix64(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                uint64_t(reinterpret_cast<uintptr_t>(&key)));
  }
  return key;
}

// The symmetry of lists with multiplicity, summed as the lists stream by:
// entry x of N(v) adds h(min, max) to `up` when x > v and to `down` when
// x < v. For each pair a < b, the lists then give
// (times N(a) holds b - times N(b) holds a) * h(a, b) to up - down, so
// symmetric lists give up == down exactly. h is keyed by two 64-bit keys
// drawn for the load: the file is made before the key is drawn, so for
// lists that are not symmetric some pair has a nonzero factor c (|c| <
// 2^32) that does not depend on the key, and with h taken as a random
// function, up == down asks c * h(a, b) to equal one value that the other
// pairs' hashes fix: at most one of the 2^64 values of h(a, b), a chance of
// 2^-64. The sums are exact: the low and the high 32 bits of the hashes
// are summed apart, each in 64 bits, where at most 2^32 terms below 2^32
// never wrap, so no multiple of 2^64 can stand in for 0. A sum that
// differs proves the lists asymmetric; the exact check then names the
// fault. Vertices are in the store's numbering here.
struct Edge_sum {
  uint64_t up_low = 0, up_high = 0, down_low = 0, down_high = 0;
  void add(const Edge_sum& o) {
    up_low += o.up_low;
    up_high += o.up_high;
    down_low += o.down_low;
    down_high += o.down_high;
  }
  bool balanced() const {
    using U128 = unsigned __int128;
    return (U128(up_high) << 32) + up_low == (U128(down_high) << 32) + down_low;
  }
};

inline uint64_t edge_hash(uint64_t lo, uint64_t hi, uint64_t key0, uint64_t key1) {
  return mix64(mix64((lo << 32 | hi) ^ key0) ^ key1);
}

// The edge hashes of the lists of vertices (a, b] of the store into `sum`.
void hash_lists(const Vertex* adj, const uint32_t* begin, uint64_t a, uint64_t b, uint64_t key0, uint64_t key1,
                Edge_sum& sum) {
  Edge_sum s;
  for (uint64_t v = a + 1; v <= b; ++v)
    for (uint32_t p = begin[v]; p < begin[v + 1]; ++p) {
      const uint64_t x = adj[p];
      const uint64_t h = edge_hash(std::min(x, v), std::max(x, v), key0, key1);
      if (x > v) {
        s.up_low += h & 0xffffffffu;
        s.up_high += h >> 32;
      } else {
        s.down_low += h & 0xffffffffu;
        s.down_high += h >> 32;
      }
    }
  sum.add(s);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// hash_lists eight entries at a time, on processors with the 512-bit
// vector instructions (the same hashes, the same sums). (GCC 12 takes the
// intrinsics' unset first values for uninitialised variables.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512dq,avx512vl"))) void hash_lists_wide(const Vertex* adj, const uint32_t* begin,
                                                                           uint64_t a, uint64_t b, uint64_t key0,
                                                                           uint64_t key1, Edge_sum& sum) {
  const __m512i k0 = _mm512_set1_epi64(int64_t(key0)), k1 = _mm512_set1_epi64(int64_t(key1));
  const __m512i c1 = _mm512_set1_epi64(int64_t(0x7fb5d329728ea185ULL));
  const __m512i c2 = _mm512_set1_epi64(int64_t(0x81dadef4bc2dd44dULL));
  const __m512i low32 = _mm512_set1_epi64(0xffffffff);
  __m512i up_low = _mm512_setzero_si512(), up_high = up_low, down_low = up_low, down_high = up_low;
  for (uint64_t v = a + 1; v <= b; ++v) {
    const __m512i vv = _mm512_set1_epi64(int64_t(v));
    const uint32_t e = begin[v + 1];
    for (uint32_t p = begin[v]; p < e; p += 8) {
      const __mmask8 in = e - p >= 8 ? __mmask8(0xff) : __mmask8((1u << (e - p)) - 1);
      const __m512i x = _mm512_cvtepu32_epi64(_mm256_maskz_loadu_epi32(in, adj + p));
      const __m512i pair =
          _mm512_or_si512(_mm512_slli_epi64(_mm512_min_epu64(x, vv), 32), _mm512_max_epu64(x, vv));
      // mix64 twice, lane by lane, each time after a key
      __m512i h = _mm512_xor_si512(pair, k0);
      for (int round = 0; round < 2; ++round) {
        h = _mm512_xor_si512(h, _mm512_srli_epi64(h, 31));
        h = _mm512_mullo_epi64(h, c1);
        h = _mm512_xor_si512(h, _mm512_srli_epi64(h, 27));
        h = _mm512_mullo_epi64(h, c2);
        h = _mm512_xor_si512(h, _mm512_srli_epi64(h, 33));
        if (round == 0) h = _mm512_xor_si512(h, k1);
      }
      const __mmask8 up = _mm512_mask_cmpgt_epu64_mask(in, x, vv), down = __mmask8(in & ~up);
      const __m512i hl = _mm512_and_si512(h, low32), hh = _mm512_srli_epi64(h, 32);
      up_low = _mm512_mask_add_epi64(up_low, up, up_low, hl);
      up_high = _mm512_mask_add_epi64(up_high, up, up_high, hh);
      down_low = _mm512_mask_add_epi64(down_low, down, down_low, hl);
      down_high = _mm512_mask_add_epi64(down_high, down, down_high, hh);
    }
  }
  Edge_sum s;
  s.up_low = uint64_t(_mm512_reduce_add_epi64(up_low));
  s.up_high = uint64_t(_mm512_reduce_add_epi64(up_high));
  s.down_low = uint64_t(_mm512_reduce_add_epi64(down_low));
  s.down_high = uint64_t(_mm512_reduce_add_epi64(down_high));
  sum.add(s);
}
#pragma GCC diagnostic pop

bool wide_hashes() { return __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"); }
#else
bool wide_hashes() { return false; }
#endif

}  // namespace

Binary_header_status decode_binary_header(const unsigned char* h, uint64_t file_size, Binary_header& header,
                                          std::string& why) {
  auto damaged = [&why](const std::string& what) {
    why = what;
    return Binary_header_status::damaged;
  };
  if (file_size < kBinaryHeaderBytes)
    return damaged("binary graph file cut short: " + std::to_string(file_size) + " bytes, less than its header of 64");
  if (!is_binary_graph_head(h, kBinaryHeaderBytes)) return damaged("not a binary graph file: no magic number at its start");
  const uint32_t version = get_u32(h + 8), header_bytes = get_u32(h + 12);
  if (version != kBinaryVersion)
    return damaged("binary graph file of version " + std::to_string(version) + "; this program reads version 1");
  if (header_bytes != kBinaryHeaderBytes)
    return damaged("damaged binary graph file: header size " + std::to_string(header_bytes) + ", not 64");
  header.n = get_u64(h + 16);
  header.m = get_u64(h + 24);
  header.declared_edges = get_u64(h + 32);
  header.flags = get_u64(h + 40);
  header.checksum = get_u32(h + 48);
  header.loops_dropped = get_u64(h + 52);
  const uint64_t n = header.n, m = header.m;
  if (n >= (uint64_t(1) << 31))
    return damaged("damaged binary graph file: vertex count " + std::to_string(n) + " is not below 2^31");
  if (header.flags & ~kBinarySortedFlag)
    return damaged("damaged binary graph file: unknown flags " + hex(header.flags) + " (only bit 0 is defined)");
  if (get_u32(h + 60) != 0) return damaged("damaged binary graph file: nonzero reserved bytes 60..63");
  // 64 + 8 (n + 1) + 8 m + 8 n, without wrapping: n < 2^31 and m checked
  const uint64_t limit = (UINT64_MAX - 64 - 16 * (n + 1)) / 8;
  const std::string counts = "(n = " + std::to_string(n) + ", m = " + std::to_string(m) + ")";
  if (m > limit) return damaged("damaged binary graph file: its counts " + counts + " give a size beyond 2^64 bytes");
  const uint64_t expected = binary_file_bytes(n, m);
  if (file_size < expected)
    return damaged("binary graph file cut short: " + std::to_string(file_size) + " bytes, where its counts " + counts +
                   " give " + std::to_string(expected));
  if (file_size > expected) {
    why = "damaged binary graph file: " + std::to_string(file_size) + " bytes, more than the " +
          std::to_string(expected) + " its counts " + counts + " give";
    return Binary_header_status::longer_than_counts;
  }
  return Binary_header_status::ok;
}

void encode_binary_header(const Binary_header& header, unsigned char* h) {
  std::memset(h, 0, kBinaryHeaderBytes);
  std::memcpy(h, kBinaryMagic, sizeof kBinaryMagic);
  put_u32(h + 8, kBinaryVersion);
  put_u32(h + 12, uint32_t(kBinaryHeaderBytes));
  put_u64(h + 16, header.n);
  put_u64(h + 24, header.m);
  put_u64(h + 32, header.declared_edges);
  put_u64(h + 40, header.flags);
  put_u32(h + 48, header.checksum);
  put_u64(h + 52, header.loops_dropped);
}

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
  std::free(const_cast<unsigned char*>(data_));
  data_ = nullptr;
  size_ = 0;
  if (fd_ >= 0 && fd_ != STDIN_FILENO) ::close(fd_);
  fd_ = -1;
  offsets_ = nullptr;
  neighbors_ = nullptr;
  weights_ = nullptr;
  std::vector<uint64_t>().swap(offsets_read_);
  std::vector<int64_t>().swap(weights_read_);
}

int Binary_graph_file::open_fd(const std::string& path, std::string& error) {
  release();
  name_ = escaped_name(path);
  copy_error_ = 0;
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) error = std::strerror(errno);
  return fd;
}

Binary_graph_file::Status Binary_graph_file::open_for_lists(const std::string& path, std::string& error) {
  const bool standard_input = path == "-";
  const int fd = open_fd(path, error);
  if (fd < 0) return Status::cannot_open;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (!standard_input) ::close(fd);
    return open(path, error);
  }
  fd_ = fd;
  size_ = size_t(st.st_size);
  auto bad = [&](const std::string& what) {
    fail(what, error);
    return Status::bad_file;
  };
  unsigned char head[kBinaryHeaderBytes] = {};
  const int fault = read_at(fd, 0, head, size_t(std::min<uint64_t>(size_, kBinaryHeaderBytes)));
  std::string why;
  if (fault != 0) return bad(read_fault(fault, size_));
  if (decode_binary_header(head, size_, header_, why) != Binary_header_status::ok)
    return bad(why);
  const uint64_t n = header_.n, m = header_.m;
  if (n > kMaxVertexCount) return bad("vertex count " + std::to_string(n) + " is too large to allocate");
  offsets_read_.resize(size_t(n) + 1);
  weights_read_.resize(size_t(n));
  // the checksum in parts, each read a piece at a time into a buffer of its
  // own; the offsets and the weights beside them
  constexpr uint64_t kPart = uint64_t(1) << 23, kPiece = uint64_t(1) << 20;
  const uint64_t body = size_ - kBinaryHeaderBytes;
  const size_t parts = size_t((body + kPart - 1) / kPart);
  std::vector<uint32_t> crc(parts, 0);
  std::vector<int> faults(parts + 2, 0);
  run_parallel(parts + 2, body > kPart ? loading_threads() : 1, [&](size_t i) {
    if (i == parts) {
      faults[i] = read_at(fd, kBinaryHeaderBytes, offsets_read_.data(), size_t(8 * (n + 1)));
      return;
    }
    if (i == parts + 1) {
      faults[i] = read_at(fd, kBinaryHeaderBytes + 8 * (n + 1) + 8 * m, weights_read_.data(), size_t(8 * n));
      return;
    }
    std::vector<unsigned char> buf(kPiece);
    const uint64_t from = kBinaryHeaderBytes + i * kPart, to = std::min<uint64_t>(from + kPart, size_);
    for (uint64_t at = from; at < to; at += kPiece) {
      const size_t bytes = size_t(std::min(kPiece, to - at));
      if ((faults[i] = read_at(fd, at, buf.data(), bytes)) != 0) return;
      crc[i] = crc32_update(crc[i], buf.data(), bytes);
    }
  });
  for (int f : faults)
    if (f != 0) return bad(read_fault(f, size_));
  uint32_t sum = parts ? crc[0] : 0;
  for (size_t i = 1; i < parts; ++i) sum = crc32_join(sum, crc[i], std::min(kPart, body - i * kPart));
  if (sum != header_.checksum)
    return bad("damaged binary graph file: checksum " + hex(sum) + " of its contents, " + hex(header_.checksum) +
               " in its header");
  offsets_ = offsets_read_.data();
  weights_ = weights_read_.data();
  return check_offsets(error) ? Status::ok : Status::bad_file;
}

bool Binary_graph_file::list(uint64_t v, std::vector<uint32_t>& out, std::string& error) const {
  const uint64_t b = offsets_[v], e = offsets_[v + 1];
  out.resize(size_t(e - b));
  if (neighbors_) {
    std::copy(neighbors_ + b, neighbors_ + e, out.begin());
    return true;
  }
  const int fault = read_at(fd_, kBinaryHeaderBytes + 8 * (header_.n + 1) + 4 * b, out.data(), size_t(4 * (e - b)));
  if (fault == 0) return true;
  error = name_ + ": " + read_fault(fault, size_);
  return false;
}

bool Binary_graph_file::fail(const std::string& what, std::string& error) const {
  error = name_ + ": " + what;
  return false;
}

Binary_graph_file::Status Binary_graph_file::open(const std::string& path, std::string& error, std::FILE* copy,
                                                  bool check_contents) {
  const bool standard_input = path == "-";
  const int fd = open_fd(path, error);
  if (fd < 0) return Status::cannot_open;
  struct stat st;
  Status status;
  // (a regular standard input is read from its start, as is_binary_graph_file looked there)
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    status = read_regular(fd, uint64_t(st.st_size), error);
    if (status == Status::ok && copy && std::fwrite(data_, 1, size_, copy) != size_) copy_error_ = errno ? errno : EIO;
  } else {
    status = read_whole(
        nullptr, 0,
        [fd](unsigned char* to, size_t bytes) -> ssize_t {
          for (;;) {
            const ssize_t got = ::read(fd, to, bytes);
            if (got >= 0 || errno != EINTR) return got;
          }
        },
        copy, error);
  }
  if (!standard_input) ::close(fd);
  if (status != Status::ok) return status;
  return check(error, check_contents) ? Status::ok : Status::bad_file;
}

Binary_graph_file::Status Binary_graph_file::read_regular(int fd, uint64_t size, std::string& error) {
  // Read into memory of its own with pread, in parts side by side, never
  // mapped: a file cut short by another process meanwhile reads short,
  // which is an error here, where the pages of a mapping would be gone.
  unsigned char* buf = static_cast<unsigned char*>(std::malloc(size_t(std::max<uint64_t>(size, 1))));
  if (!buf) {
    error = name_ + ": out of memory while loading the graph";
    return Status::bad_file;
  }
  constexpr uint64_t kPart = uint64_t(1) << 23;
  const size_t parts = size_t((size + kPart - 1) / kPart);
  std::vector<int> got(parts, 0);
  run_parallel(parts, parts > 1 ? loading_threads() : 1, [&](size_t i) {
    const uint64_t from = i * kPart;
    got[i] = read_at(fd, from, buf + from, size_t(std::min(kPart, size - from)));
  });
  for (int g : got) {
    if (g == 0) continue;
    std::free(buf);
    error = name_ + ": " + read_fault(g, size);
    return Status::bad_file;
  }
  data_ = buf;
  size_ = size_t(size);
  return Status::ok;
}


template <class More>
Binary_graph_file::Status Binary_graph_file::read_whole(const unsigned char* head, size_t head_bytes, More&& more,
                                                        std::FILE* copy, std::string& error) {
  // The buffer grows with the bytes that come, never with a count the
  // file claims.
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
                                                         std::FILE* copy, bool check_contents) {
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
  return check(error, check_contents) ? Status::ok : Status::bad_file;
}

bool Binary_graph_file::check(std::string& error, bool check_contents) {
  std::string why;
  if (decode_binary_header(data_, size_, header_, why) != Binary_header_status::ok) return fail(why, error);
  if (!check_contents) return true;
  const uint64_t n = header_.n, m = header_.m;
  const uint32_t sum = parallel_crc(data_ + kBinaryHeaderBytes, size_ - kBinaryHeaderBytes);
  if (sum != header_.checksum)
    return fail("damaged binary graph file: checksum " + hex(sum) + " of its contents, " + hex(header_.checksum) +
                    " in its header",
                error);
  offsets_ = reinterpret_cast<const uint64_t*>(data_ + kBinaryHeaderBytes);
  neighbors_ = reinterpret_cast<const uint32_t*>(offsets_ + n + 1);
  weights_ = reinterpret_cast<const int64_t*>(data_ + kBinaryHeaderBytes + 8 * (n + 1) + 8 * m);
  return check_offsets(error);
}

bool Binary_graph_file::check_offsets(std::string& error) const {
  const uint64_t n = header_.n, m = header_.m;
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

const Fault* lowest(const std::vector<Fault>& faults) {
  const Fault* first = nullptr;
  for (const Fault& f : faults)
    if (!f.what.empty() && (!first || f.vertex < first->vertex)) first = &f;
  return first;
}

// Vertex ranges of about equal numbers of list entries: range r is
// [bounds[r], bounds[r + 1]) of the file's (0-based) vertices, whose list
// v starts at starts[v] (n + 1 values, never decreasing).
template <class T>
std::vector<uint64_t> balanced_ranges(const T* starts, uint64_t n, size_t ranges) {
  std::vector<uint64_t> bounds(ranges + 1, n);
  bounds[0] = 0;
  const uint64_t entries = starts[n];
  for (size_t r = 1; r < ranges; ++r) {
    const uint64_t at = entries / ranges * r;
    bounds[r] = uint64_t(std::lower_bound(starts, starts + n, at) - starts);
  }
  for (size_t r = 1; r <= ranges; ++r) bounds[r] = std::max(bounds[r], bounds[r - 1]);
  return bounds;
}

// Where a loading reads the file: the file itself, with pread at the
// places of its sections, or the whole file in memory (a stream, read
// whole before).
struct Byte_source {
  int fd = -1;
  const unsigned char* data = nullptr;
  uint64_t size = 0;
  // read_at's result
  int read(uint64_t at, void* to, size_t bytes) const {
    if (!data) return read_at(fd, at, to, bytes);
    std::memcpy(to, data + at, bytes);
    return 0;
  }
};

// Loads the sections of a file whose header has been checked against its
// size straight into the store's arrays: the weights into its weights, the
// lists into its lists, the offsets through a small buffer into the list
// starts and lengths. Each piece is checked, moved to the store's numbering
// (one up) and summed into the checksum while it is in the cache, by the
// loading threads side by side, the neighbor weights summed on the way.
// Then the lists are proven symmetric: lists flagged ascending by the sum
// of their edge hashes (no reverse positions asked) or by a merge
// (pair_ascending), other lists by sorting the entries by the vertex they
// name (pair_entries).
struct Loader {
  const Byte_source& src;
  const Binary_header& h;
  const std::string& name;
  Graph& graph;
  Load_report& report;
  bool reverse_positions;
  unsigned threads = 1;
  // Lists loaded without reverse positions: their symmetry summed on the
  // streaming pass (Edge_sum), the merge or the pairing run only to name
  // the fault of lists that fail it.
  bool summed = false;
  bool wide = false;  // hash_lists_wide rather than hash_lists
  uint64_t key0 = 0, key1 = 0;
  // Lists in any order, summed: a bit per vertex for each thread at work,
  // the neighbors met in the list at hand (so its repeats), taken by a
  // task for its range and given back after.
  struct Seen {
    std::vector<uint64_t> bits;
    std::atomic<bool> taken{false};
  };
  std::unique_ptr<Seen[]> seen;

  std::atomic<int> read_fault_seen{0};  // read_at's first fault
  // ascending lists: the entries below their own vertex, by blocks of
  // 2^kBlockShift vertices (store numbering), for the split of the merge
  static constexpr unsigned kBlockShift = 10;
  std::vector<uint64_t> lower_in_block;

  static constexpr uint64_t kVertexChunk = uint64_t(1) << 16;  // offsets and weights a piece
  static constexpr uint32_t kEntryBlock = uint32_t(1) << 16;   // list entries a read

  Loader(const Byte_source& s, const Binary_header& header, const std::string& shown, Graph& g, Load_report& r,
         bool reverse)
      : src(s), h(header), name(shown), graph(g), report(r), reverse_positions(reverse) {}

  uint64_t neighbors_at() const { return kBinaryHeaderBytes + 8 * (h.n + 1); }
  uint64_t weights_at() const { return neighbors_at() + 8 * h.m; }

  bool fail(const std::string& what) {
    report.status = Load_status::bad_file;
    report.error = name + ": " + what;
    return false;
  }
  bool damaged(const std::string& what) { return fail("damaged binary graph file: " + what); }
  static std::string asymmetry(Vertex u, Vertex v) {
    return "the lists are not symmetric: vertex " + std::to_string(u - 1) + " lists " + std::to_string(v - 1) +
           " a different number of times than " + std::to_string(v - 1) + " lists " + std::to_string(u - 1);
  }
  // The fault at the lowest vertex, if any.
  bool first_fault(const std::vector<Fault>& faults) {
    const Fault* first = lowest(faults);
    return first ? damaged(first->what) : true;
  }
  // Reads [at, at + bytes) of the file into `to`; false (the fault kept)
  // when it cannot.
  bool read(uint64_t at, void* to, size_t bytes) {
    const int fault = src.read(at, to, bytes);
    if (fault == 0) return true;
    int none = 0;
    read_fault_seen.compare_exchange_strong(none, fault);
    return false;
  }

  bool run() {
    const uint64_t n = h.n, entries = 2 * h.m;
    const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    if (n > kMaxVertexCount || n > phys / kBytesPerVertex)
      return fail("vertex count " + std::to_string(n) + " is too large to allocate");
    if (h.m > kMaxEdges)
      return fail(std::to_string(h.m) + " edges: more than the 2^31 - 1 that the graph store holds");
    const size_t slots = size_t(n) + 1;
    threads = entries >= (uint64_t(1) << 20) || n >= (uint64_t(1) << 18) ? loading_threads() : 1;
    const bool sorted = (h.flags & kBinarySortedFlag) != 0;
    summed = !reverse_positions;
    if (summed) {
      key0 = fresh_key();
      key1 = fresh_key();
      wide = wide_hashes();
    }
    if (summed && !sorted) seen.reset(new Seen[threads]);

    graph = Graph();
    graph.n = Vertex(n);
    // The per-vertex arrays each on a thread of its own: the first writes
    // of fresh memory, the kernel clearing its pages, are most of their cost.
    auto lay_out = [](auto& array, size_t size) {
      reserve_huge(array, size);
      array.resize(size);
    };
    run_parallel(7, threads, [&](size_t task) {
      switch (task) {
        case 0: lay_out(graph.vertex_weight, slots); break;
        case 1: lay_out(graph.vertex_neighbor_weight, slots); break;
        case 2: lay_out(graph.adj_begin, slots + 1); break;
        case 3: lay_out(graph.adj_len, slots); break;
        case 4: lay_out(graph.adj_len_loaded, slots); break;
        case 5: graph.remaining_vertex.fill(graph.n); break;
        default: lay_out(graph.has_repeated, slots);
      }
    });
    reserve_huge(graph.adj, entries);
    graph.adj.resize(entries);

    // The offsets and the weights, by chunks of vertices.
    const size_t chunks = size_t((slots + kVertexChunk - 1) / kVertexChunk);
    std::vector<uint32_t> crc_offsets(chunks, 0), crc_weights(chunks, 0);
    std::vector<Fault> offset_faults(chunks), weight_faults(chunks);
    std::vector<Weight> part_total(chunks, 0);
    uint64_t first_offset = 0, last_offset = 0;
    std::atomic<size_t> next_chunk{0};
    run_parallel(std::min<size_t>(threads, chunks), threads, [&](size_t) {
      std::vector<uint64_t> buf(kVertexChunk + 1);
      for (size_t c; (c = next_chunk.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
        const uint64_t a = c * kVertexChunk, e = std::min<uint64_t>(a + kVertexChunk, slots);
        const uint64_t from = a == 0 ? 0 : a - 1;  // with the offset before, to check the order
        if (!read(kBinaryHeaderBytes + 8 * from, buf.data(), size_t(8 * (e - from)))) return;
        auto off = [&](uint64_t i) { return buf[i - from]; };  // offsets[i], i in [from, e)
        crc_offsets[c] = crc32_update(0, buf.data() + (a - from), size_t(8 * (e - a)));
        uint32_t* begin = graph.adj_begin.data();
        uint32_t* len = graph.adj_len.data();
        uint32_t* loaded = graph.adj_len_loaded.data();
        for (uint64_t i = a; i < e; ++i) {
          // offsets beyond 2m show as a decrease or as a last offset other
          // than 2m: their cut to 32 bits is never used
          begin[i + 1] = uint32_t(off(i));
          if (i == 0) continue;
          if (off(i) < off(i - 1))
            offset_faults[c].note(i, "offsets[" + std::to_string(i) + "] = " + std::to_string(off(i)) +
                                         " is below offsets[" + std::to_string(i - 1) + "] = " +
                                         std::to_string(off(i - 1)));
          len[i] = loaded[i] = uint32_t(off(i) - off(i - 1));
        }
        if (a == 0) first_offset = off(0);
        if (e == slots) last_offset = off(n);
        const uint64_t we = std::min<uint64_t>(e, n);  // the weights of vertices [a, we)
        if (we <= a) continue;
        Weight* w = graph.vertex_weight.data() + 1;
        if (!read(weights_at() + 8 * a, w + a, size_t(8 * (we - a)))) return;
        crc_weights[c] = crc32_update(0, w + a, size_t(8 * (we - a)));
        Weight sum = 0;
        for (uint64_t v = a; v < we; ++v) {
          const Weight x = w[v];
          if (x < 0 || x >= kMaxWeightSum) {
            weight_faults[c].note(v, "weight " + std::to_string(x) + " of vertex " + std::to_string(v) +
                                         " is outside 0..2^61 - 1");
            break;
          }
          // each term below 2^61, the sum held at 2^61 + 1 at most: no wrap
          sum += x;
          if (sum > kMaxWeightSum) sum = kMaxWeightSum + 1;
        }
        part_total[c] = sum;
      }
    });
    graph.adj_begin[0] = 0;
    const bool offsets_sound = first_offset == 0 && !lowest(offset_faults) && last_offset == entries;
    const bool weights_sound = !lowest(weight_faults);
    Weight total = 0;
    bool total_fits = true;
    for (Weight t : part_total) {
      total += t;
      total_fits = total_fits && total <= kMaxWeightSum;
      total = std::min(total, kMaxWeightSum + 1);
    }

    // The lists, by ranges of about equal entries (when the offsets can say
    // where they are; else only summed, for the checksum's verdict first).
    const size_t ranges = threads == 1 ? 1 : size_t(threads) * 8;
    std::vector<uint64_t> bounds;
    if (offsets_sound) bounds = balanced_ranges(graph.adj_begin.data() + 1, n, ranges);
    if (sorted && !summed) lower_in_block.assign(size_t(n >> kBlockShift) + 1, 0);
    std::vector<uint32_t> crc_lists(ranges, 0);
    std::vector<Edge_sum> sums(ranges);
    std::vector<uint64_t> list_bytes(ranges, 0);
    std::vector<Fault> entry_faults(ranges);
    std::atomic<bool> fits{true};
    run_parallel(ranges, threads, [&](size_t r) {
      Vertex* adj = graph.adj.data();
      uint64_t at = entries * r / ranges, stop = entries * (r + 1) / ranges;
      if (offsets_sound) {
        at = graph.adj_begin[bounds[r] + 1];
        stop = graph.adj_begin[bounds[r + 1] + 1];
      }
      list_bytes[r] = 4 * (stop - at);
      uint32_t crc = 0;
      uint64_t loaded = at;
      auto load = [&]() {
        const uint64_t to = std::min<uint64_t>(loaded + kEntryBlock, stop);
        if (!read(neighbors_at() + 4 * loaded, adj + loaded, size_t(4 * (to - loaded)))) return false;
        crc = crc32_update(crc, adj + loaded, size_t(4 * (to - loaded)));
        loaded = to;
        return true;
      };
      if (offsets_sound && weights_sound && total_fits) {
        if (summed && sorted)
          scan_lists<true, true>(bounds[r], bounds[r + 1], loaded, load, entry_faults[r], fits, sums[r]);
        else if (summed)
          scan_lists<false, true>(bounds[r], bounds[r + 1], loaded, load, entry_faults[r], fits, sums[r]);
        else if (sorted)
          scan_lists<true, false>(bounds[r], bounds[r + 1], loaded, load, entry_faults[r], fits, sums[r]);
        else
          scan_lists<false, false>(bounds[r], bounds[r + 1], loaded, load, entry_faults[r], fits, sums[r]);
      }
      while (loaded < stop)
        if (read_fault_seen.load(std::memory_order_relaxed) != 0 || !load()) return;
      crc_lists[r] = crc;
    });

    if (read_fault_seen.load() != 0) return fail(read_fault(read_fault_seen.load(), src.size));
    uint32_t crc = 0;
    for (size_t c = 0; c < chunks; ++c)
      crc = crc32_join(crc, crc_offsets[c], 8 * (std::min<uint64_t>((c + 1) * kVertexChunk, slots) - c * kVertexChunk));
    for (size_t r = 0; r < ranges; ++r) crc = crc32_join(crc, crc_lists[r], list_bytes[r]);
    for (size_t c = 0; c < chunks; ++c) {
      const uint64_t a = c * kVertexChunk, we = std::min<uint64_t>(a + kVertexChunk, n);
      if (we > a) crc = crc32_join(crc, crc_weights[c], 8 * (we - a));
    }
    if (crc != h.checksum)
      return damaged("checksum " + hex(crc) + " of its contents, " + hex(h.checksum) + " in its header");
    if (first_offset != 0) return damaged("offsets[0] is " + std::to_string(first_offset) + ", not 0");
    if (!first_fault(offset_faults)) return false;
    if (last_offset != entries)
      return damaged("offsets[n] is " + std::to_string(last_offset) + ", not 2m = " + std::to_string(entries));
    if (!first_fault(weight_faults)) return false;
    if (!total_fits) return fail("the vertex weights add up to more than 2^61");
    if (!first_fault(entry_faults)) return false;

    if (summed) {
      Edge_sum all;
      for (const Edge_sum& part : sums) all.add(part);
      if (!all.balanced()) {
        // not symmetric: the merge or the pairing names the fault
        summed = false;
        if (!sorted) return !pair_entries(bounds) ? false : damaged("the lists are not symmetric");
        lower_in_block.assign(size_t(n >> kBlockShift) + 1, 0);
        for (Vertex v = 1; v <= graph.n; ++v) {
          const Vertex* l = graph.list(v);
          lower_in_block[v >> kBlockShift] += uint64_t(std::lower_bound(l, l + graph.adj_len[v], v) - l);
        }
        return !pair_ascending() ? false : damaged("the lists are not symmetric");
      }
    } else if (sorted ? !pair_ascending() : !pair_entries(bounds)) {
      return false;
    }
    if (!fits) return fail("a vertex and its neighbors weigh more than 2^61 together");
    if (!reverse_positions) Entry_array().swap(graph.twin);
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

  // The lists of the file's vertices [a, b), whose entries load() reads a
  // block at a time up to `loaded`: each entry checked and moved up by one,
  // the neighbor weights summed, with kSummed the edge hashes too. Stops at
  // the first fault (the rest is then only read, for the checksum). Called
  // only when the weights add up to at most 2^61: lists flagged ascending
  // (kSorted) then repeat no neighbor, if sound, so w(v) + nw(v) is at most
  // that total and needs no check (a list that is not sound is a fault, its
  // sum not used). Lists in any order, summed, have their repeats found by
  // a bit per vertex (the pairing that finds them otherwise does not run).
  template <bool kSorted, bool kSummed, class Load>
  void scan_lists(uint64_t a, uint64_t b, const uint64_t& loaded, Load&& load, Fault& fault,
                  std::atomic<bool>& fits, Edge_sum& edges) {
    const uint64_t n = graph.n;
    Vertex* adj = graph.adj.data();
    const uint32_t* begin = graph.adj_begin.data();
    const Weight* w = graph.vertex_weight.data();
    Weight* nw = graph.vertex_neighbor_weight.data();
    // the edge hashes of the lists (hashed, v] as checked, a few thousand
    // entries at a time, while they are in the cache
    uint64_t hashed = a;
    auto hash_to = [&](uint64_t v) {
#ifndef NDEBUG
      Edge_sum wide_sum, plain_sum;
      if (wide) hash_lists_wide(adj, begin, hashed, v, key0, key1, wide_sum);
      hash_lists(adj, begin, hashed, v, key0, key1, plain_sum);
      assert(!wide || (wide_sum.up_low == plain_sum.up_low && wide_sum.up_high == plain_sum.up_high &&
                       wide_sum.down_low == plain_sum.down_low && wide_sum.down_high == plain_sum.down_high));
#endif
      if (wide) hash_lists_wide(adj, begin, hashed, v, key0, key1, edges);
      else hash_lists(adj, begin, hashed, v, key0, key1, edges);
      hashed = v;
    };
    uint64_t* seen_bits = nullptr;
    Seen* mine = nullptr;
    if constexpr (kSummed && !kSorted) {
      for (unsigned t = 0; !mine; t = (t + 1) % threads)
        if (!seen[t].taken.exchange(true, std::memory_order_acquire)) mine = &seen[t];
      if (mine->bits.empty()) mine->bits.assign(size_t(n / 64 + 1), 0);
      seen_bits = mine->bits.data();
    }
    struct Give_back {
      Seen* s;
      ~Give_back() {
        if (s) s->taken.store(false, std::memory_order_release);
      }
    } give_back{mine};
    uint64_t lower = 0;  // of the vertices in the block of `block`
    uint64_t block = (a + 1) >> kBlockShift;
    auto count_lower = [&](uint64_t next_block) {
      if (kSorted && !kSummed && lower) __atomic_fetch_add(&lower_in_block[block], lower, __ATOMIC_RELAXED);
      lower = 0;
      block = next_block;
    };
    for (uint64_t v = a; v < b; ++v) {
      const uint32_t lb = begin[v + 1], le = begin[v + 2];
      if (((v + 1) >> kBlockShift) != block) count_lower((v + 1) >> kBlockShift);
      while (loaded < le)
        if (!load()) return;
      // the checks of the whole list folded into `bad`, without branches;
      // a list found bad is walked again for the fault to name
      uint32_t bad = 0;
      int64_t before = -1;  // the entry before, for kSorted
      uint64_t sum = 0;     // kSorted: at most 2^61 when the list is sound
      uint64_t repeated = 0;
      const Weight limit = kMaxWeightSum - w[v + 1];
      for (uint32_t p = lb; p < le; ++p) {
        const uint32_t x = adj[p];
        const bool outside = x >= n;
        bad |= uint32_t(outside) | uint32_t(x == v);
        if constexpr (kSorted) {
          bad |= uint32_t(int64_t(x) <= before);
          before = x;
        }
        adj[p] = x + 1;
        // a weight is looked up a few hundred entries before it is summed
        if (p + 256 < loaded) __builtin_prefetch(&w[std::min<uint64_t>(adj[p + 256], n - 1) + 1]);
        sum += uint64_t(w[outside ? 1 : x + 1]);
        if constexpr (!kSorted) {
          if (Weight(sum) > limit) {
            fits.store(false, std::memory_order_relaxed);
            sum = uint64_t(limit);
          }
        }
        if constexpr (kSummed && !kSorted) {
          const uint32_t y = outside ? 0 : x;
          const uint64_t bit = uint64_t(1) << (y & 63);
          repeated |= seen_bits[y >> 6] & bit;
          seen_bits[y >> 6] |= bit;
        }
        if constexpr (kSorted && !kSummed) lower += x < v;
      }
      if constexpr (kSummed && !kSorted) {
        for (uint32_t p = lb; p < le; ++p) {
          const uint32_t x = adj[p] - 1;
          seen_bits[(x >= n ? 0 : x) >> 6] = 0;
        }
        graph.has_repeated[v + 1] = repeated != 0;
      }
      if (bad) {
        note_entry_fault(v, lb, le, kSorted, fault);
        return;
      }
      nw[v + 1] = Weight(sum);
      if constexpr (kSummed) {
        if (le - begin[hashed + 1] >= 8192) hash_to(v + 1);
      }
    }
    count_lower(block);
    if constexpr (kSummed) hash_to(b);
  }

  // The first fault of the list [lb, le) of vertex v (0-based), whose
  // entries are in the store's numbering already.
  void note_entry_fault(uint64_t v, uint32_t lb, uint32_t le, bool sorted, Fault& fault) const {
    const uint64_t n = graph.n;
    const Vertex* adj = graph.adj.data();
    for (uint32_t p = lb; p < le; ++p) {
      const uint32_t x = adj[p] - 1;
      if (x >= n || x == v) {
        fault.note(v, x == v ? "the list of vertex " + std::to_string(v) + " holds the vertex itself (a loop)"
                             : "the list of vertex " + std::to_string(v) + " holds " + std::to_string(x) +
                                   ", not a vertex (0.." + std::to_string(n - 1) + ")");
        return;
      }
      if (sorted && p > lb && adj[p - 1] > x) {
        fault.note(v, "flagged sorted, but the list of vertex " + std::to_string(v) +
                          " is not ascending or repeats an entry");
        return;
      }
    }
  }

  // Ascending lists without repeats, merged: walking the vertices u
  // upwards, each entry v > u of N(u) must be the next entry of N(v) not yet
  // met, with a cursor per v, and every cursor must end where N(v) passes
  // v. Each list is walked in order, never searched at random. Side by
  // side, each thread owns the cursors of a range of v and walks the parts
  // of the lists of lower vertices that fall in its range. The walk finds
  // each reverse entry as well.
  // Ranges of owned vertices [owned[r] + 1, owned[r + 1] + 1) for the
  // merge, of about equal work: the owned vertices' lower entries, and a
  // walk (about half as much a list) through every list below the range's
  // end.
  std::vector<uint64_t> merge_ranges() const {
    const uint64_t n = graph.n;
    const size_t blocks = lower_in_block.size();
    std::vector<uint64_t> ends(blocks + 1, 0);  // lower entries of blocks < b
    for (size_t b = 0; b < blocks; ++b) ends[b + 1] = ends[b] + lower_in_block[b];
    auto lists_below = [&](size_t b) { return std::min<uint64_t>(n, uint64_t(b) << kBlockShift); };
    // the cost of blocks [b, e), in halves of a lower entry
    auto cost = [&](size_t b, size_t e) { return 2 * (ends[e] - ends[b]) + lists_below(e); };
    // the fewest ranges of cost at most `limit`, greedily
    auto split = [&](uint64_t limit, std::vector<size_t>& cut) {
      cut.assign(1, 0);
      while (cut.back() < blocks && cut.size() <= threads) {
        size_t e = cut.back() + 1;
        while (e < blocks && cost(cut.back(), e + 1) <= limit) ++e;
        cut.push_back(e);
      }
      return cut.back() == blocks && cut.size() <= size_t(threads) + 1;
    };
    uint64_t lo = 0, hi = cost(0, blocks);
    std::vector<size_t> cut;
    while (lo < hi) {
      const uint64_t mid = lo + (hi - lo) / 2;
      if (split(mid, cut)) hi = mid;
      else lo = mid + 1;
    }
    split(hi, cut);
    std::vector<uint64_t> owned(size_t(threads) + 1, n);
    owned[0] = 0;
    for (size_t r = 1; r + 1 < cut.size(); ++r) owned[r] = std::min<uint64_t>(n, (uint64_t(cut[r]) << kBlockShift) - 1);
    for (size_t r = 1; r <= threads; ++r) owned[r] = std::max(owned[r], owned[r - 1]);
    return owned;
  }

  bool pair_ascending() {
    const Vertex n = graph.n;
    const size_t entries = graph.adj.size();
    if (reverse_positions) {
      reserve_huge(graph.twin, entries);
      graph.twin.resize(entries);
    }
    std::vector<uint32_t, Default_init_allocator<uint32_t>> cursor;
    reserve_huge(cursor, size_t(n) + 1);
    cursor.resize(size_t(n) + 1);
    const std::vector<uint64_t> owned = merge_ranges();
    if (merge(owned, cursor.data())) return true;
    // the fault met first in one walk of the whole, as the message must not
    // depend on the threads
    return owned.size() > 2 && merge({0, n}, cursor.data());
  }

  // The merge of pair_ascending, range r of owned vertices on a thread.
  bool merge(const std::vector<uint64_t>& owned, uint32_t* cur) {
    const Vertex* adj = graph.adj.data();
    const uint32_t* begin = graph.adj_begin.data();
    uint32_t* twin = graph.twin.data();
    const size_t ranges = owned.size() - 1;
    std::vector<Fault> faults(ranges);
    run_parallel(ranges, threads, [&](size_t r) {
      const Vertex lo = Vertex(owned[r] + 1), hi = Vertex(owned[r + 1] + 1);  // owns [lo, hi)
      for (Vertex v = lo; v < hi; ++v) cur[v] = begin[v];
      struct Met {
        uint32_t p;
        Vertex u, v;
      };
      constexpr uint32_t kQueue = 32;
      Met queue[kQueue];
      uint32_t oldest = 0, waiting = 0;
      bool sound = true;
      auto settle = [&](const Met& m) {
        const uint32_t c = cur[m.v];
        if (c >= begin[m.v + 1] || adj[c] != m.u) {
          faults[r].note(std::min(m.u, m.v) - 1, asymmetry(m.u, m.v));
          return sound = false;
        }
        cur[m.v] = c + 1;
        if (twin) {
          twin[m.p] = c;
          twin[c] = m.p;
        }
        return true;
      };
      for (Vertex u = 1; u + 1 < hi && sound; ++u) {
        const uint32_t b = begin[u], e = begin[u + 1];
        const Vertex from = std::max<Vertex>(lo, u + 1);
        // the entries in [from, hi): counted without branches in a short
        // list, searched for in a long one
        uint32_t p = b, stop = b;
        if (e - b <= 64) {
          for (uint32_t i = b; i < e; ++i) {
            p += adj[i] < from;
            stop += adj[i] < hi;
          }
        } else {
          p = uint32_t(std::lower_bound(adj + b, adj + e, from) - adj);
          stop = uint32_t(std::lower_bound(adj + p, adj + e, hi) - adj);
        }
        for (; p < stop; ++p) {
          // in two steps: the cursor of an entry as it comes, the place it
          // names half the queue later
          const Met m{p, u, adj[p]};
          __builtin_prefetch(cur + m.v);
          if (waiting >= kQueue / 2) __builtin_prefetch(adj + cur[queue[(oldest + waiting - kQueue / 2) % kQueue].v]);
          if (waiting < kQueue) {
            queue[(oldest + waiting++) % kQueue] = m;
            continue;
          }
          if (!settle(queue[oldest])) break;
          queue[oldest] = m;
          oldest = (oldest + 1) % kQueue;
        }
      }
      for (; waiting > 0 && sound; --waiting, oldest = (oldest + 1) % kQueue) settle(queue[oldest]);
      if (!sound) return;
      for (Vertex v = lo; v < hi; ++v) {
        const uint32_t c = cur[v];
        if (c < begin[v + 1] && adj[c] < v) {
          faults[r].note(adj[c] - 1, asymmetry(v, adj[c]));
          return;
        }
      }
    });
    return first_fault(faults);
  }

  // Lists in any order: the reverse entries (twin) and the repeat flags,
  // the lists proven symmetric with multiplicity. Every entry goes to the
  // bucket of the vertex it names, slice by slice and in a slice in list
  // order, so in ascending order of position (so of the list it comes
  // from); the bucket of u takes the place of N(u) in `twin`, and must fill
  // it exactly. Then N(u) sorted by (neighbor, position) lines up with u's
  // bucket: the i-th of the one is the reverse of the i-th of the other,
  // k-th occurrence with k-th occurrence, which is the pairing that loading
  // the edges in file order gives, and the lists are symmetric exactly when
  // each bucket entry comes from the list of the neighbor it is lined up
  // with.
  bool pair_entries(const std::vector<uint64_t>& bounds) {
    const Vertex n = graph.n;
    const size_t slots = size_t(n) + 1;
    const size_t entries = graph.adj.size();
    const uint32_t* begin = graph.adj_begin.data();
    // slices of about equal entries, at most one a thread and no more than
    // entries per vertex, so that a count per slice and vertex takes no
    // more room than the entries
    const size_t slices = std::max<size_t>(1, std::min<size_t>(threads, entries / slots));
    const std::vector<uint64_t> cut = balanced_ranges(begin + 1, n, slices);
    std::vector<uint32_t, Default_init_allocator<uint32_t>> count;
    reserve_huge(count, slices * slots);
    count.resize(slices * slots);
    run_parallel(slices, threads, [&](size_t r) {
      const Vertex* adj = graph.adj.data();
      uint32_t* c = count.data() + r * slots;
      std::memset(c, 0, slots * sizeof *c);
      for (uint32_t p = begin[cut[r] + 1]; p < begin[cut[r + 1] + 1]; ++p) ++c[adj[p]];
    });
    reserve_huge(graph.twin, entries);
    graph.twin.resize(entries);
    // the counts become where each slice's entries go in each bucket
    std::vector<Fault> faults(std::max<size_t>(threads, bounds.size()));
    run_parallel(threads, threads, [&](size_t r) {
      const Vertex lo = Vertex(1 + uint64_t(n) * r / threads), hi = Vertex(1 + uint64_t(n) * (r + 1) / threads);
      for (Vertex x = lo; x < hi; ++x) {
        uint64_t at = begin[x];
        for (size_t k = 0; k < slices; ++k) {
          uint32_t& c = count[k * slots + x];
          const uint32_t here = c;
          c = uint32_t(std::min<uint64_t>(at, UINT32_MAX));
          at += here;
        }
        if (at != begin[x + 1]) {
          faults[r].note(x - 1, "the lists are not symmetric: vertex " + std::to_string(x - 1) + " is named in " +
                                    (at > begin[x + 1] ? "more" : "fewer") + " lists than its own list has entries");
          return;
        }
      }
    });
    if (!first_fault(faults)) return false;
    run_parallel(slices, threads, [&](size_t r) {
      uint32_t* c = count.data() + r * slots;
      const Vertex* adj = graph.adj.data();
      uint32_t* twin = graph.twin.data();
      for (uint32_t p = begin[cut[r] + 1]; p < begin[cut[r + 1] + 1]; ++p) twin[c[adj[p]]++] = p;
    });
    std::vector<uint32_t, Default_init_allocator<uint32_t>>().swap(count);
    graph.has_repeated.assign(slots, 0);

    // What the last pass looks up of a neighbor, in one place.
    struct Span {
      uint32_t begin, end;
    };
    std::vector<Span, Default_init_allocator<Span>> span;
    reserve_huge(span, slots);
    span.resize(slots);
    run_parallel(threads, threads, [&](size_t r) {
      for (size_t v = slots * r / threads; v < slots * (r + 1) / threads; ++v) span[v] = {begin[v], begin[v + 1]};
    });
    faults.assign(bounds.size() - 1, Fault());
    run_parallel(bounds.size() - 1, threads, [&](size_t r) {
      const Vertex* adj = graph.adj.data();
      const Span* at = span.data();
      uint32_t* twin = graph.twin.data();
      std::vector<uint64_t> order;   // (neighbor << 32 | position) of N(u)
      std::vector<uint32_t> bucket;  // u's bucket, while twin is rewritten
      for (Vertex u = Vertex(bounds[r] + 1); u <= Vertex(bounds[r + 1]); ++u) {
        const uint32_t b = begin[u], e = begin[u + 1];
        order.clear();
        for (uint32_t p = b; p < e; ++p) order.push_back(uint64_t(adj[p]) << 32 | p);
        std::sort(order.begin(), order.end());
        bucket.assign(twin + b, twin + e);
        for (uint32_t i = 0; i < e - b; ++i) {
          const Vertex v = Vertex(order[i] >> 32);
          const uint32_t q = bucket[i];  // in N(v) when symmetric
          if (q < at[v].begin || q >= at[v].end) {
            faults[r].note(u - 1, asymmetry(u, v));
            return;
          }
          twin[uint32_t(order[i])] = q;
          if (i > 0 && Vertex(order[i - 1] >> 32) == v) graph.has_repeated[u] = 1;
        }
      }
    });
    return first_fault(faults);
  }
};

// The store from the file at `src`, whose header `h` has been checked
// against its size.
Load_report load_sections(const Byte_source& src, const Binary_header& h, const std::string& name, Graph& graph,
                          const Load_options& options) {
  Load_report report;
  Loader loader(src, h, name, graph, report, options.reverse_positions);
  if (!loader.run()) {
    graph = Graph();
    return report;
  }
  if (options.progress) options.progress(options.progress_context, src.size, src.size);
  report.loops_dropped = h.loops_dropped;
  report.declared_edges = h.declared_edges;
  const uint64_t lines = h.m + h.loops_dropped;  // the edge lines of the source
  if (h.declared_edges != 0 && h.declared_edges != lines)
    report.warning = name + ": the problem line announces " + std::to_string(h.declared_edges) +
                     " edges, but the file has " + std::to_string(lines) + " edge lines";
  return report;
}

// The store from a file read whole into memory (standard input, a copy).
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
  Byte_source src;
  src.data = file.data();
  src.size = file.size();
  report = load_sections(src, file.header(), file.name(), graph, options);
  if (file.copy_error()) report.copy_error = std::strerror(file.copy_error());
  return report;
}

Load_report out_of_memory(const std::string& path, Graph& graph) {
  graph = Graph();
  Load_report report;
  report.status = Load_status::bad_file;
  report.error = escaped_name(path) + ": out of memory while loading the graph";
  return report;
}

// A regular file, read with pread straight into the store.
Load_report load_regular(int fd, uint64_t size, const std::string& path, Graph& graph, const Load_options& options) {
  const std::string name = escaped_name(path);
  Load_report report;
  unsigned char head[kBinaryHeaderBytes] = {};
  const int fault = read_at(fd, 0, head, size_t(std::min<uint64_t>(size, kBinaryHeaderBytes)));
  Binary_header header;
  std::string why;
  if (fault != 0) why = read_fault(fault, size);
  else if (decode_binary_header(head, size, header, why) == Binary_header_status::ok) {
    Byte_source src;
    src.fd = fd;
    src.size = size;
    return load_sections(src, header, name, graph, options);
  }
  report.status = Load_status::bad_file;
  report.error = name + ": " + why;
  return report;
}

}  // namespace

Load_report load_binary_graph(const std::string& path, Graph& graph, const Load_options& options) {
  try {
    if (!options.copy) {
      // a regular file is read into the store as it stands; anything else
      // is read whole first
      const bool standard_input = path == "-";
      const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        Load_report report;
        report.status = Load_status::cannot_open;
        report.error = std::strerror(errno);
        return report;
      }
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct Closer {
          int fd;
          ~Closer() {
            if (fd != STDIN_FILENO) ::close(fd);
          }
        } closer{fd};
        return load_regular(fd, uint64_t(st.st_size), path, graph, options);
      }
      if (!standard_input) ::close(fd);
    }
    Binary_graph_file file;
    std::string error;
    const Binary_graph_file::Status opened = file.open(path, error, options.copy, false);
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
    const Binary_graph_file::Status opened =
        file.open_stream(path, head, head_bytes, rest, error, options.copy, false);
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
  Binary_header header;
  header.n = g.n;
  header.m = entries / 2;
  header.declared_edges = source.declared_edges;
  header.flags = sorted ? kBinarySortedFlag : 0;
  header.checksum = crc;
  header.loops_dropped = source.loops_dropped;
  unsigned char h[kBinaryHeaderBytes];
  encode_binary_header(header, h);
  out.write(reinterpret_cast<const char*>(h), sizeof h);
  emit_sections(g, [&](const unsigned char* p, size_t bytes) { out.write(reinterpret_cast<const char*>(p), bytes); });
  if (!out.ok()) {
    // commit() gives the message with its reason
    return out.commit(error);
  }
  return true;
}
