// Line reader: plain files read as they are, gzip files inflated member by
// member, into a buffer that grows for a line longer than itself.
#include "io/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {
constexpr size_t kBufferBytes = size_t(1) << 22;
constexpr size_t kRawBytes = size_t(1) << 18;  // raw bytes read at a time, for a gzip file
}

void Line_reader::fail(uint64_t line, std::string message) {
  if (failed_) return;
  failed_ = true;
  eof_ = true;
  error_ = Input_error{name_, line, std::move(message)};
}

// The raw bytes not yet used are [z.next_in, z.next_in + z.avail_in) of
// `raw`, for plain files as for gzip ones. zlib's own gz* reader is not
// used: it passes over whatever follows the last member without a word,
// which would end the file early in silence.
struct Line_reader::Source {
  int fd = -1;
  bool started = false;  // the first bytes have been looked at
  bool gzip = false;
  bool inflating = false;    // z is set up for inflate
  bool member_end = false;   // a member has just ended
  bool raw_eof = false;
  z_stream z{};
  std::vector<unsigned char> raw;

  ~Source() {
    if (inflating) inflateEnd(&z);
    if (fd >= 0) ::close(fd);
  }
};

bool Line_reader::open(const std::string& path) {
  close();
  name_ = path == "-" ? "<stdin>" : path;
  pos_ = len_ = scanned_ = 0;
  eof_ = bom_checked_ = failed_ = false;
  line_ = 0;
  error_ = Input_error();
  // the source closes its descriptor: standard input is handed a copy
  const int fd = path == "-" ? dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(0, std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // a folder opens, but reading it fails
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(0, std::string("cannot open: ") + std::strerror(EISDIR));
    return false;
  }
  source_ = new Source;
  source_->fd = fd;
  source_->raw.resize(kRawBytes);
  source_->z.next_in = source_->raw.data();
  if (buf_.size() < kBufferBytes) buf_.assign(kBufferBytes, 0);
  return true;
}

void Line_reader::close() {
  delete source_;
  source_ = nullptr;
}

// Appends raw bytes after those not yet used; false on a read error.
bool Line_reader::read_raw() {
  Source& s = *source_;
  if (poll_()) {
    fail(line_ + 1, std::string("read error: ") + std::strerror(EINTR));
    return false;
  }
  unsigned char* const base = s.raw.data();
  if (s.z.avail_in > 0 && s.z.next_in != base) std::memmove(base, s.z.next_in, s.z.avail_in);
  s.z.next_in = base;
  for (;;) {
    const ssize_t got = ::read(s.fd, base + s.z.avail_in, s.raw.size() - s.z.avail_in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fail(line_ + 1, std::string("read error: ") + std::strerror(errno));
      return false;
    }
    if (got == 0) s.raw_eof = true;
    s.z.avail_in += unsigned(got);
    return true;
  }
}

size_t Line_reader::read(char* to, size_t n) {
  if (!source_ || failed_) return 0;
  Source& s = *source_;
  if (!s.started) {
    // two bytes tell (a pipe may hand out fewer at first)
    while (!s.raw_eof && s.z.avail_in < 2)
      if (!read_raw()) return 0;
    s.started = true;
    s.gzip = s.z.avail_in >= 2 && s.z.next_in[0] == 0x1f && s.z.next_in[1] == 0x8b;
    if (s.gzip) {
      if (inflateInit2(&s.z, 15 + 16) != Z_OK) {
        fail(0, "out of memory");
        return 0;
      }
      s.inflating = true;
    }
  }
  if (s.gzip) return inflate_into(to, n);
  if (s.z.avail_in > 0) {
    const size_t k = std::min<size_t>(n, s.z.avail_in);
    std::memcpy(to, s.z.next_in, k);
    s.z.next_in += k;
    s.z.avail_in -= unsigned(k);
    return k;
  }
  while (!s.raw_eof) {
    if (poll_()) {
      fail(line_ + 1, std::string("read error: ") + std::strerror(EINTR));
      return 0;
    }
    const ssize_t got = ::read(s.fd, to, std::min<size_t>(n, SSIZE_MAX));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fail(line_ + 1, std::string("read error: ") + std::strerror(errno));
      return 0;
    }
    if (got == 0) s.raw_eof = true;
    return size_t(got);
  }
  return 0;
}

size_t Line_reader::inflate_into(char* to, size_t n) {
  Source& s = *source_;
  const unsigned ask = unsigned(std::min<size_t>(n, UINT_MAX));
  for (;;) {
    if (s.member_end) {
      // after a member: the end of the file, or the next member
      while (!s.raw_eof && s.z.avail_in < 2)
        if (!read_raw()) return 0;
      if (s.z.avail_in == 0) return 0;
      if (s.z.avail_in < 2 || s.z.next_in[0] != 0x1f || s.z.next_in[1] != 0x8b) {
        fail(0, "data after the end of the gzip stream");
        return 0;
      }
      inflateReset(&s.z);
      s.member_end = false;
    }
    if (s.z.avail_in == 0 && !s.raw_eof && !read_raw()) return 0;
    s.z.next_out = reinterpret_cast<Bytef*>(to);
    s.z.avail_out = ask;
    const int r = inflate(&s.z, Z_NO_FLUSH);
    const size_t got = ask - s.z.avail_out;
    if (r == Z_STREAM_END) s.member_end = true;
    if (r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) {
      if (got > 0) return got;
      if (r == Z_BUF_ERROR && s.raw_eof && s.z.avail_in == 0) {
        fail(0, "gzip data cut short (the file ends inside the stream)");
        return 0;
      }
      continue;
    }
    if (r == Z_MEM_ERROR) {
      fail(0, "out of memory");
    } else {
      fail(0, std::string("corrupt gzip data: ") + (s.z.msg ? s.z.msg : "not a gzip stream"));
    }
    return 0;
  }
}

bool Line_reader::next(const char*& begin, const char*& end) {
  if (failed_) return false;
  for (;;) {
    char* base = buf_.data();
    const void* nl = len_ > pos_ + scanned_ ? std::memchr(base + pos_ + scanned_, '\n', len_ - pos_ - scanned_)
                                           : nullptr;
    size_t stop;
    if (nl) {
      stop = size_t(static_cast<const char*>(nl) - base);
    } else if (eof_) {
      if (failed_ || pos_ == len_) return false;
      stop = len_;
    } else {
      // Keep the partial line, move it to the front and read more.
      const size_t rest = len_ - pos_;
      if (pos_ > 0) std::memmove(base, base + pos_, rest);
      pos_ = 0;
      len_ = rest;
      scanned_ = rest;
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
      const size_t got = read(buf_.data() + len_, buf_.size() - len_);
      if (failed_) return false;
      if (got == 0) eof_ = true;
      len_ += got;
      if (!bom_checked_ && (len_ >= 3 || eof_)) {
        bom_checked_ = true;
        if (len_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) {
          pos_ = 3;
          scanned_ = 0;
        }
      }
      continue;
    }
    begin = base + pos_;
    end = base + stop;
    if (end != begin && end[-1] == '\r') --end;
    pos_ = stop < len_ ? stop + 1 : len_;
    scanned_ = 0;
    ++line_;
    return true;
  }
}
