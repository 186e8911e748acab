// gzip decompression with zlib's inflate, fed from a stdio stream in large
// reads. Without zlib (MWC_HAVE_ZLIB undefined) the stream reports at once
// that this build cannot read it.
#include "io/gzip_stream.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#ifdef MWC_HAVE_ZLIB
#include <zlib.h>

namespace {
constexpr size_t kInputBytes = size_t(1) << 18;
}

struct Gzip_stream::State {
  std::FILE* file;
  z_stream z;
  std::vector<unsigned char> in;
  bool file_ended = false;
  bool in_member = false;  // inside a member; between members otherwise
  bool done = false;
};

Gzip_stream::Gzip_stream(std::FILE* file, const unsigned char* head, size_t head_bytes) {
  state_ = new State{file, z_stream(), std::vector<unsigned char>(kInputBytes), false, false, false};
  std::memcpy(state_->in.data(), head, head_bytes);
  z_stream& z = state_->z;
  z.next_in = state_->in.data();
  z.avail_in = unsigned(head_bytes);
  // 16 + 15: a gzip header and trailer around the deflate data, a window of 32 KiB
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    error_ = "cannot start gzip decompression: out of memory";
    delete state_;
    state_ = nullptr;
  }
}

Gzip_stream::~Gzip_stream() {
  if (state_) inflateEnd(&state_->z);
  delete state_;
}

size_t Gzip_stream::read(char* to, size_t n) {
  if (!state_ || !error_.empty() || state_->done || n == 0) return 0;
  State& s = *state_;
  z_stream& z = s.z;
  const unsigned ask = unsigned(n < size_t(UINT_MAX) ? n : size_t(UINT_MAX));
  z.next_out = reinterpret_cast<unsigned char*>(to);
  z.avail_out = ask;
  // Reads more of the file behind what is left of the input; false when
  // nothing more came.
  auto fill = [&] {
    if (s.file_ended) return false;
    if (z.avail_in > 0) std::memmove(s.in.data(), z.next_in, z.avail_in);
    z.next_in = s.in.data();
    errno = 0;
    const size_t got = std::fread(s.in.data() + z.avail_in, 1, s.in.size() - z.avail_in, s.file);
    if (got == 0) {
      s.file_ended = true;
      if (std::ferror(s.file)) error_ = std::string("read error: ") + std::strerror(errno ? errno : EIO);
      return false;
    }
    z.avail_in += unsigned(got);
    return true;
  };
  while (z.avail_out == ask && error_.empty()) {
    if (!s.in_member) {
      // the first member, or one after another: its magic bytes, or the end
      while (z.avail_in < 2 && fill()) {
      }
      if (!error_.empty()) break;
      if (z.avail_in == 0) {
        s.done = true;
        break;
      }
      if (z.avail_in < 2 || z.next_in[0] != 0x1f || z.next_in[1] != 0x8b) {
        error_ = "bytes after the end of the gzip data that are not gzip data";
        break;
      }
      inflateReset(&z);
      s.in_member = true;
    }
    if (z.avail_in == 0 && !fill()) {
      if (error_.empty()) error_ = "gzip data cut short (the file ends inside the stream)";
      break;
    }
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      s.in_member = false;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      error_ = std::string("corrupt gzip data: ") + (z.msg ? z.msg : r == Z_MEM_ERROR ? "out of memory" : "bad data");
    }
  }
  return size_t(ask - z.avail_out);
}

#else  // no zlib

struct Gzip_stream::State {};

Gzip_stream::Gzip_stream(std::FILE*, const unsigned char*, size_t) {
  error_ =
      "the file is gzip-compressed, and this build was made without zlib: decompress it first "
      "(gzip -dc FILE.gz > FILE), or rebuild with zlib (Debian: zlib1g-dev)";
}

Gzip_stream::~Gzip_stream() = default;

size_t Gzip_stream::read(char*, size_t) { return 0; }

#endif
