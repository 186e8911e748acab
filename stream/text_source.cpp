// The solver's text format read in passes. The problem line and the vertex
// lines are read once, by the graph reader itself (load_graph with
// header_only), so a file it refuses is refused with the same message. The
// edge lines are read again on every pass: a plain file in pieces of whole
// lines that threads parse side by side with pread, as the reader does;
// a gzip file, or one whose edge lines are not all of the plain form
// "T U V", serially with the token reader, whose messages name the same
// line a whole reading names. The first pass settles which of the two a
// file gets; a later pass that finds the file other than before fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "graph/edge_lines.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/tokens.h"
#include "stream/source.h"

namespace stream {

namespace {

constexpr uint64_t kPieceBytes = uint64_t(1) << 21;
constexpr size_t kBatch = size_t(1) << 15;  // ends handed over at a time

using edge_lines::is_blank;
using edge_lines::kLineMargin;
using edge_lines::read_at;

struct Piece_count {
  uint64_t groups = 0, loops = 0, newlines = 0;
  bool stopped = false;  // a line not of the plain form, or a read that failed
};

}  // namespace

struct Text_file {
  Edge_source* self = nullptr;
  std::string path, name;
  bool gzip = false;
  uint64_t size = 0;        // of a plain file
  int64_t mtime_ns = 0;
  int64_t announced = -1;
  bool first_done = false;
  bool serial = false;      // the edge lines are read token by token
  uint64_t edge_start = 0;  // byte where the pieces begin (plain files)
  uint64_t start_line = 0;  // its line
  uint64_t last_line = 0;   // of the file, after the first pass
  size_t piece_count = 0;

  Vertex n = 0;

  bool pass(const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error) {
    if (!first_done) {
      if (!gzip && !serial) {
        std::string why;
        const int got = parallel_pass(sink, threads, control, why, true);
        if (got < 0) {
          error = why;
          return false;
        }
        if (got == 0) {
          // a line the pieces do not read: every pass goes token by token,
          // this one again from the start
          serial = true;
          self->again = true;
          error.clear();
          return false;
        }
      } else {
        serial = true;
        if (!serial_pass(sink, control, error, true)) return false;
      }
      first_done = true;
      const uint64_t groups = counted_groups;
      if (announced >= 0 && uint64_t(announced) != groups)
        self->warning = name + ": the problem line announces " + std::to_string(announced) + " edges, but the file has " +
                  std::to_string(groups) + " edge lines";
      return true;
    }
    if (!unchanged()) {
      error = name + ": the file changed while it was read";
      return false;
    }
    if (serial) return serial_pass(sink, control, error, false);
    std::string why;
    const int got = parallel_pass(sink, threads, control, why, false);
    if (got > 0) return true;
    error = got < 0 ? why : name + ": the file changed while it was read";
    return false;
  }

  uint64_t counted_groups = 0;

  bool unchanged() const {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return uint64_t(st.st_size) == size && int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == mtime_ns;
  }

  // Moves the reader past the problem line and the vertex lines (read and
  // checked before), to the first edge group.
  bool skip_header(Token_reader& in) {
    Token t;
    for (;;) {
      if (!in.next_in_line(t)) {
        if (in.at_end()) return false;
        continue;
      }
      in.skip_line();
      if (t.text == "p") break;
    }
    for (uint64_t i = 0; i < 3 * uint64_t(n); ++i)
      if (!in.next(t)) return false;
    return true;
  }

  // 1 when every piece read its lines, 0 when one met a line it does not
  // read, -1 with `error` for a fault (or a stop).
  int parallel_pass(const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error,
                    bool first) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = name + ": " + std::strerror(errno);
      return -1;
    }
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    if (first) {
      Token_reader in;
      if (!in.open(path) || !skip_header(in)) return 0;
      const uint64_t here = in.bytes_consumed();
      char rest[kLineMargin];
      const uint64_t look = std::min<uint64_t>(sizeof rest, size - here);
      if (!read_at(fd, rest, look, here)) return 0;
      uint64_t start = UINT64_MAX;
      for (uint64_t i = 0; i < look && start == UINT64_MAX; ++i) {
        if (rest[i] == '\n') start = here + i + 1;
        else if (!is_blank(rest[i])) return 0;
      }
      if (start == UINT64_MAX) return 0;  // the rest of the file is one line: the token reader reads it
      edge_start = start;
      start_line = in.line() + 1;
      piece_count = size_t((size - start + kPieceBytes - 1) / kPieceBytes);
    }
    std::vector<Piece_count> counts(piece_count);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const unsigned workers = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(piece_count, 1))));
    run_parallel(workers, workers, [&](size_t worker) {
      std::vector<char> buffer(size_t(kPieceBytes + kLineMargin + 1));
      std::vector<Vertex> ends;
      ends.reserve(kBatch);
      for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < piece_count;) {
        if (control.stopped()) {
          failed = true;
          return;
        }
        const uint64_t begin = edge_start + uint64_t(i) * kPieceBytes;
        const uint64_t end = std::min(size, begin + kPieceBytes);
        parse_piece(fd, begin, end, i == 0, counts[i], buffer.data(), ends, [&](const Vertex* e, size_t c) {
          sink.take(sink.context, unsigned(worker), i, e, c);
        });
        if (counts[i].stopped) failed = true;
        if (control.progress) control.progress->bytes.fetch_add(end - begin, std::memory_order_relaxed);
      }
    });
    if (control.stopped()) {
      error = "interrupted";
      return -1;
    }
    if (failed.load()) return 0;
    if (first) {
      uint64_t groups = 0, loops = 0, newlines = 0;
      for (const Piece_count& c : counts) {
        groups += c.groups;
        loops += c.loops;
        newlines += c.newlines;
      }
      counted_groups = groups;
      self->loops_dropped = loops;
      self->last_line = start_line + newlines;
    }
    return 1;
  }

  template <class Flush>
  void parse_piece(int fd, uint64_t begin, uint64_t end, bool first, Piece_count& piece, char* b,
                   std::vector<Vertex>& ends, Flush&& flush) {
    ends.clear();
    edge_lines::Piece_bytes r;
    const edge_lines::Piece_read got = edge_lines::read_piece(fd, begin, end, size, first, b, r);
    if (got == edge_lines::Piece_read::failed) piece.stopped = true;
    if (got != edge_lines::Piece_read::lines) return;
    const char* const stopped = edge_lines::scan(r.p, r.e, r.last_start, r.at_eof, n, piece, [&](Vertex u, Vertex v) {
      ends.push_back(u);
      ends.push_back(v);
      if (ends.size() >= kBatch) {
        flush(ends.data(), ends.size());
        ends.clear();
      }
    });
    if (stopped) {
      piece.stopped = true;
      ends.clear();
      return;
    }
    if (!ends.empty()) flush(ends.data(), ends.size());
    ends.clear();
  }

  // The edge groups token by token, as the graph reader's strict reading
  // takes them, with its messages.
  bool serial_pass(const Edge_sink& sink, const Pass_control& control, std::string& error, bool first) {
    Token_reader in;
    if (!in.open(path)) {
      error = name + ": " + std::strerror(errno);
      return false;
    }
    if (!skip_header(in)) {
      error = name + ": the file changed while it was read";
      return false;
    }
    std::vector<Vertex> ends;
    ends.reserve(kBatch);
    uint64_t groups = 0, loops = 0;
    auto fail = [&](uint64_t line, const std::string& what) {
      error = name + ":" + std::to_string(line) + ": " + what;
      return false;
    };
    for (;; ++groups) {
      if ((groups & 0xffff) == 0) {
        if (control.stopped()) {
          error = "interrupted";
          return false;
        }
        if (control.progress) control.progress->bytes.store(in.bytes_consumed(), std::memory_order_relaxed);
      }
      char simple_tag;
      int64_t u = 0, v = 0;
      uint64_t line;
      Token tag;
      if (in.next_simple_group(simple_tag, u, v, line)) {
        if (simple_tag == 'v') return fail(line, "vertex line among the edge lines");
      } else {
        if (!in.next(tag)) break;
        if (tag.text == "v") return fail(tag.line, "vertex line among the edge lines");
        line = tag.line;
        Token tu, tv;
        const int got_u = in.next_int(tu, u);
        const int got_v = got_u == 1 ? in.next_int(tv, v) : 0;
        if (got_v != 1) {
          const Token& bad = got_u != 1 ? tu : tv;
          if ((got_u == 1 ? got_v : got_u) == 0) return fail(line, "edge line cut short by the end of the file");
          return fail(bad.line, "vertex number " + quote(bad.text) + " of an edge line is not a number");
        }
      }
      if (u < 1 || u > int64_t(n))
        return fail(line, "vertex number " + std::to_string(u) + " outside 1.." + std::to_string(n));
      if (v < 1 || v > int64_t(n))
        return fail(line, "vertex number " + std::to_string(v) + " outside 1.." + std::to_string(n));
      if (u == v) {
        ++loops;
        continue;
      }
      ends.push_back(Vertex(u));
      ends.push_back(Vertex(v));
      if (ends.size() >= kBatch) {
        sink.take(sink.context, 0, 0, ends.data(), ends.size());
        ends.clear();
      }
    }
    if (!in.read_error().empty()) {
      error = in.read_error() == "interrupted" ? "interrupted" : name + ": " + in.read_error();
      return false;
    }
    if (!ends.empty()) sink.take(sink.context, 0, 0, ends.data(), ends.size());
    if (first) {
      counted_groups = groups;
      self->loops_dropped = loops;
      self->last_line = in.line();
    }
    return true;
  }
};

Open_result open_text_source(const std::string& path) {
  Open_result out;
  auto source = std::make_unique<Edge_source>();
  source->text.reset(new Text_file());
  Text_file* s = source->text.get();
  s->self = source.get();
  s->path = path;
  s->name = source->name = escaped_name(path);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    out.cannot_open = true;
    out.error = std::strerror(errno);
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.cannot_open = true;
    out.error = std::strerror(EISDIR);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.error = s->name + ": a graph read in passes must be a regular file";
    return out;
  }
  s->size = uint64_t(st.st_size);
  s->mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  Graph unused;
  Load_options header;
  header.strict = true;
  header.header_only = &source->weights;
  const Load_report r = load_graph(path, unused, header);
  if (r.status == Load_status::cannot_open) {
    out.cannot_open = true;
    out.error = r.error;
    return out;
  }
  if (r.status != Load_status::ok) {
    out.error = r.error;
    out.looks_like = int(r.looks_like);
    return out;
  }
  s->n = source->n = Vertex(source->weights.size() - 1);
  s->announced = r.announced_edges;
  {
    unsigned char head[2] = {0, 0};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      s->gzip = read(fd, head, 2) == 2 && head[0] == 0x1f && head[1] == 0x8b;
      ::close(fd);
    }
  }
  out.source = std::move(source);
  return out;
}

void Text_file_delete::operator()(Text_file* p) const { delete p; }

bool text_pass(Edge_source& s, const Edge_sink& sink, unsigned threads, const Pass_control& control, std::string& error) {
  s.text->self = &s;
  return s.text->pass(sink, threads, control, error);
}

size_t text_ranges(const Edge_source& s) { return s.text->serial ? 1 : s.text->piece_count; }
uint64_t text_bytes(const Edge_source& s) { return s.text->gzip ? 0 : s.text->size; }

}  // namespace stream
