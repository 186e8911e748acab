// Fuzz target: every reader of the table of formats (formats/format_table.h),
// as mwc-convert and read_graph() use them; a new row is fuzzed with no
// change here. A text format goes through its reader and the settling, and
// beyond "no crash" is held to the memory rule: the most bytes allocated at
// once while reading stays under a constant plus a multiple of the bytes
// read (the text after gzip), whatever the counts in a header, the size of
// the vertex numbers or the length of a line. A format read as it stands
// goes through read_graph(): a store that holds together, or one error
// line. The accounting lives in this binary only: the sanitizers'
// allocation hooks when built with AddressSanitizer, a replaced operator
// new otherwise.
//
// Input: byte 0 chooses the reading (bits 0-1 and, above them, bits 5-7 the
// row of the table, modulo the number of rows: 0 edgelist, 1 mtx, 2 metis,
// 3 dimacs, 4 solver, ...; bit 2 renumbering; bits 3-4 the weights:
// automatic, own, unit, file); the rest is the graph file, and with
// weights from a file, what follows the first "\n~\n" in it is the weights
// file.
#include <malloc.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "formats/format_table.h"
#include "formats/settled.h"
#include "graph/graph.h"
#include "io/numbers.h"
#include "tools/fuzz/fuzz_util.h"
#include "tools/fuzz/store_check.h"

using fuzz::check;

namespace {

// Bytes allocated and not yet freed, and the most of them since the last
// reset.
std::atomic<size_t> live{0}, peak{0};

void allocated(size_t n) {
  const size_t now = live.fetch_add(n, std::memory_order_relaxed) + n;
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}
void freed(size_t n) { live.fetch_sub(n, std::memory_order_relaxed); }

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define MWC_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MWC_FUZZ_ASAN 1
#endif
#endif

#ifdef MWC_FUZZ_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {
void on_malloc(const volatile void*, size_t n) { allocated(n); }
void on_free(const volatile void* p) {
  if (p) freed(__sanitizer_get_allocated_size(p));
}
void start_counting() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  check(installed, "cannot install the allocation hooks");
}
}  // namespace
#else
// Without the sanitizers: every operator new and delete of the binary.
namespace {
void* counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  allocated(malloc_usable_size(p));
  return p;
}
void uncounted(void* p) noexcept {
  if (!p) return;
  freed(malloc_usable_size(p));
  std::free(p);
}
void start_counting() {}
}  // namespace
void* operator new(size_t n) { return counted(n); }
void* operator new[](size_t n) { return counted(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }
#endif

namespace {

// The rule: the reading window and zlib's buffers, small tables, and then
// at most this many bytes of memory for each byte read.
constexpr size_t kConstantBytes = size_t(8) << 20;
constexpr size_t kBytesPerByte = 128;

// The bytes of the file as the readers see them (gzip unpacked).
size_t text_bytes(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return 0;
  size_t total = 0;
  char buf[1 << 14];
  for (int got; (got = gzread(f, buf, sizeof buf)) > 0;) total += size_t(got);
  gzclose(f);
  return total;
}

const std::string& weights_path() {
  static const std::string path = [] {
    std::string p = fuzz::scratch_path() + ".weights";
    static std::string removed_at_exit;
    removed_at_exit = p;
    std::atexit([] { std::remove(removed_at_exit.c_str()); });
    return p;
  }();
  return path;
}

void check_settled(const Settled_graph& s) {
  check(s.n <= kMaxVertexCount, "more vertices than the limit");
  for (size_t i = 0; i < s.edge_count(); ++i) {
    const uint64_t u = s.edge_u(i), v = s.edge_v(i);
    check(u >= 1 && u < v && v <= s.n, "an edge outside 1..n or not U < V");
    check(i == 0 || s.edge_keys[i - 1] < s.edge_keys[i], "edges not ascending or repeated");
  }
  if (s.weights == Weight_source::own || s.weights == Weight_source::file) {
    check(s.weight.empty() ? s.weights == Weight_source::file : s.weight.size() == s.n + 1,
          "weights not one per vertex");
    for (size_t i = 1; i < s.listed.size(); ++i)
      check(s.listed[i - 1].first < s.listed[i].first, "listed weights out of order");
    int64_t total = 0;
    for (uint64_t v = 1; v <= s.n && v <= 100000; ++v) {
      const int64_t w = s.weight_of(v);
      check(w >= 0 && w <= kMaxWeightSum - total, "weights outside 0..2^61 or adding up beyond it");
      total += w;
    }
  }
  if (s.renumbered) {
    check(s.named.size() <= s.n, "more named ids than vertices");
    // the declared ids no line names: ascending, none of them named
    uint64_t last = 0;
    for (uint64_t v = s.named.size() + 1; v <= s.n && v <= s.named.size() + 1000; ++v) {
      const uint64_t id = s.input_id_of(v);
      check(id > last && id <= s.n, "unnamed ids not ascending within 1..n");
      for (uint64_t named : s.named) check(named != id, "an unnamed id that a line names");
      last = id;
    }
  }
}

// A format read into the store as it stands: a store that holds together,
// or one error line naming the file.
void check_read_as_it_stands(const Format_row& row, const std::string& path, const Weight_option& weights) {
  Graph g;
  std::string error, warning;
  if (read_graph(path, format_of(row), weights, g, error, &warning)) {
    fuzz::check_store(g);
    check(warning.empty() || fuzz::one_line(warning), "warning is not one line");
    return;
  }
  check(fuzz::one_line(error), "error is not one line");
  check(error.find(escaped_name(path)) != std::string::npos, "error does not name the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const Weight_source kWeights[] = {Weight_source::automatic, Weight_source::own, Weight_source::unit,
                                           Weight_source::file};
  const Format_rows rows = format_rows();
  const size_t row_count = size_t(rows.end() - rows.begin());
  const Format_row& row = rows.begin()[((data[0] & 3) | (data[0] >> 5) << 2) % row_count];
  Settle_options options;
  options.format = format_of(row);
  options.renumber = (data[0] >> 2) & 1;
  options.weights.source = kWeights[(data[0] >> 3) & 3];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t weights_bytes = 0;
  if (options.weights.source == Weight_source::file) {
    const size_t cut = text.find("\n~\n");
    const std::string weights = cut == std::string::npos ? std::string() : text.substr(cut + 3);
    if (cut != std::string::npos) text.resize(cut + 1);
    std::FILE* f = std::fopen(weights_path().c_str(), "wb");
    check(f != nullptr, "cannot create the weights scratch file");
    check(weights.empty() || std::fwrite(weights.data(), 1, weights.size(), f) == weights.size(),
          "cannot write the weights scratch file");
    std::fclose(f);
    options.weights.path = weights_path();
    weights_bytes = text_bytes(weights_path());
  }
  const std::string& path = fuzz::write_scratch(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const size_t bytes = text_bytes(path) + weights_bytes;

  if (!is_settled(row)) {
    check_read_as_it_stands(row, path, options.weights);
    return 0;
  }

  start_counting();
  bool ok;
  Input_error error;
  size_t held;
  {
    Settled_graph s;
    const size_t base = live.load();
    peak.store(base);
    ok = read_settled(path, options, s, error);
    held = peak.load() - base;
    if (ok) check_settled(s);
  }
  if (held > kConstantBytes + kBytesPerByte * bytes) {
    std::fprintf(stderr, "reading %zu bytes held %zu bytes at once\n", bytes, held);
    fuzz::fail("memory beyond the constant plus a multiple of the bytes read");
  }
  if (!ok) {
    const std::string line = error.text();
    check(fuzz::one_line(line), "error is not one line");
    check(error.file == path || error.file == weights_path(), "error does not name the file");
  }
  return 0;
}
