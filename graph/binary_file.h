// The binary graph file (docs/binary-format.md): a header, the offsets of
// the lists, the lists and the weights, read into the store without parsing.
// Loading one gives the store that loading its text source gives (the same
// lists in the same order, the same reverse entries), and writing a store
// as loaded gives a file that loads back to that store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/reader.h"
#include "io/output_file.h"

constexpr size_t kBinaryHeaderBytes = 64;
constexpr unsigned char kBinaryMagic[8] = {0x89, 'M', 'W', 'C', 'G', 0x0D, 0x0A, 0x1A};
constexpr uint32_t kBinaryVersion = 1;
constexpr uint64_t kBinarySortedFlag = 1;  // every list ascending, no repeats

// Whether the first bytes of a file are the magic number.
bool is_binary_graph_head(const void* head, size_t bytes);
// Whether `path` is a regular file whose first bytes are the magic number
// ("-": standard input, when it is a regular file). A pipe, a FIFO or a
// device is never opened here: the graph reader tells a binary file among
// them by the first bytes it reads (load_binary_stream).
bool is_binary_graph_file(const std::string& path);

struct Binary_header {
  uint64_t n = 0, m = 0;
  uint64_t declared_edges = 0;  // of the source file, 0 when it gave none
  uint64_t flags = 0;
  uint64_t loops_dropped = 0;   // of the source file
  uint32_t checksum = 0;
};

// The size of a file whose header gives `n` and `m` (n < 2^31, m small
// enough that it does not wrap: decode_binary_header checks both).
inline uint64_t binary_file_bytes(uint64_t n, uint64_t m) { return kBinaryHeaderBytes + 8 * (n + 1) + 8 * m + 8 * n; }

// Decodes the header at `head` of a file of `file_size` bytes (`head`
// holds its first min(file_size, 64) bytes) and checks it: the magic, the
// version, the header size, n, the flags, the reserved bytes, and the size
// the counts give against `file_size`. Not ok: `why` is the fault, one
// line without the file's name; longer_than_counts is a file otherwise
// sound that has bytes after its weights.
enum class Binary_header_status { ok, longer_than_counts, damaged };
Binary_header_status decode_binary_header(const unsigned char* head, uint64_t file_size, Binary_header& header,
                                          std::string& why);
// The 64 bytes of the header that `header` describes.
void encode_binary_header(const Binary_header& header, unsigned char* head);

// A binary graph file read into memory of its own (never mapped, so that a
// file cut short by another process meanwhile is an error, not a signal),
// its size, header, checksum and the bounds of its offsets checked; the
// lists themselves are the reader's to check (load_binary_graph does).
// Vertices are 0-based here.
class Binary_graph_file {
 public:
  Binary_graph_file() = default;
  ~Binary_graph_file();
  Binary_graph_file(const Binary_graph_file&) = delete;
  Binary_graph_file& operator=(const Binary_graph_file&) = delete;

  enum class Status { ok, cannot_open, bad_file };
  // Opens `path` ("-": standard input). The file's bytes also go to `copy`
  // when set. cannot_open sets `error` to the reason (errno's text);
  // bad_file to one line "NAME: what". check_contents false checks the
  // header and the size only, for a reader that checks the rest itself.
  Status open(const std::string& path, std::string& error, std::FILE* copy = nullptr, bool check_contents = true);
  // The same for a file read only once, whose first `head_bytes` bytes
  // (`head`) have been read already and whose rest comes from `rest`.
  Status open_stream(const std::string& path, const unsigned char* head, size_t head_bytes, std::FILE* rest,
                     std::string& error, std::FILE* copy = nullptr, bool check_contents = true);
  // Opens `path` for reading a few lists: a regular file has its header,
  // offsets and weights read into memory and the checksum of the whole
  // summed in parts side by side, its lists left in the file for list();
  // anything else is opened as open() opens it.
  Status open_for_lists(const std::string& path, std::string& error);
  // The list of vertex v (0-based) into `out`. False, with `error` set to
  // one line "NAME: what", when it cannot be read (the file was cut short
  // after it was opened, or a read failed).
  bool list(uint64_t v, std::vector<uint32_t>& out, std::string& error) const;

  const Binary_header& header() const { return header_; }
  const uint64_t* offsets() const { return offsets_; }
  const int64_t* weights() const { return weights_; }
  const unsigned char* data() const { return data_; }  // the whole file (not for open_for_lists)
  const std::string& name() const { return name_; }  // as messages show it
  size_t size() const { return size_; }
  // Why a write to the copy failed (errno), 0 when none did.
  int copy_error() const { return copy_error_; }

 private:
  bool fail(const std::string& what, std::string& error) const;
  bool check(std::string& error, bool check_contents);
  bool check_offsets(std::string& error) const;
  Status read_regular(int fd, uint64_t size, std::string& error);
  // Forgets what was open and opens `path` ("-": standard input): its
  // descriptor, or -1 with the system's reason in `error`.
  int open_fd(const std::string& path, std::string& error);
  // Reads what `more` gives (bytes into a buffer, 0 at the end, -1 on an
  // error with errno set) after `head`, into memory.
  template <class More>
  Status read_whole(const unsigned char* head, size_t head_bytes, More&& more, std::FILE* copy, std::string& error);
  void release();
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  Binary_header header_;
  const uint64_t* offsets_ = nullptr;
  const uint32_t* neighbors_ = nullptr;
  const int64_t* weights_ = nullptr;
  std::string name_;
  int copy_error_ = 0;
  // open_for_lists: the file, its offsets and weights
  int fd_ = -1;
  std::vector<uint64_t> offsets_read_;
  std::vector<int64_t> weights_read_;
};

// Loads the binary graph file at `path` into `graph` (which it replaces),
// every fault of the file an error of `report` (bad_file, "NAME: what"),
// the source's loops and its declared edge count (for the warning the text
// reader gives) from the header; with reverse positions unless
// options.reverse_positions is false. A regular file is read with pread
// straight into the store's arrays.
Load_report load_binary_graph(const std::string& path, Graph& graph, const Load_options& options = Load_options());
// The same for a file read only once: see Binary_graph_file::open_stream.
Load_report load_binary_stream(const std::string& path, const unsigned char* head, size_t head_bytes,
                               std::FILE* rest, Graph& graph, const Load_options& options = Load_options());

// What a binary file keeps of its source besides the graph.
struct Binary_source {
  uint64_t declared_edges = 0;  // 0: none given
  uint64_t loops_dropped = 0;
};

// Writes `graph`, a store as loaded (no vertex removed), to `out`, every
// write checked; the caller commits `out`. False with `error` set when a
// weight is 2^61 (the file holds less) or a write failed.
bool write_binary_graph(const Graph& graph, const Binary_source& source, Output_file& out, std::string& error);
