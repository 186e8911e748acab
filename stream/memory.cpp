// The rough memory need of a graph file and the memory available; see memory.h.
#include "stream/memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stream/source.h"

namespace stream {

namespace {

// Goes from the top byte down, so the result does not depend on the machine's byte order: bytes 2,
// 1 and six zeros give 1 * 256 + 2 = 258.
uint64_t le64(const unsigned char* p) {
  uint64_t x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  return x;
}

// The lowest figure found wins. Zero means none yet, so the first one found is taken as it is.
uint64_t available_bytes() {
  uint64_t available = 0;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "MemAvailable:", 13) == 0) available = std::strtoull(line + 13, nullptr, 10) * 1024;
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen("/sys/fs/cgroup/memory.max", "r")) {
    char line[64];
    // Without a limit the file says "max", which the digit test passes over.
    if (std::fgets(line, sizeof line, f) && line[0] >= '0' && line[0] <= '9') {
      const uint64_t cap = std::strtoull(line, nullptr, 10);
      if (available == 0 || cap < available) available = cap;
    }
    std::fclose(f);
  }
  // A data limit set for this process (ulimit -d) bounds what it may
  // allocate, whatever the system has free.
  struct rlimit data;
  if (getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY) {
    const uint64_t cap = uint64_t(data.rlim_cur);
    if (available == 0 || cap < available) available = cap;
  }
  return available;
}

}  // namespace

Memory_need memory_need(const std::string& path) {
  Memory_need m;
  m.available = available_bytes();
  struct stat st;
  // A pipe has no size to go by, and opening one could block.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return m;
  const uint64_t size = uint64_t(st.st_size);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return m;
  unsigned char head[64];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  close(fd);
  if (got >= 32 && is_binary_graph_file(path)) {
    // 1000 edges and 100 vertices give 26000 + 10000 = 36000 bytes.
    m.need = 26 * le64(head + 24) + 100 * le64(head + 16);
  } else if (got >= 2 && head[0] == 0x1f && head[1] == 0x8b) {
    m.need = 16 * size;
  } else {
    m.need = 2 * size;
  }
  return m;
}

}  // namespace stream
