// Whether a graph file is likely to fit in memory when loaded whole: a
// rough need from the file's own figures against the memory the system
// has for this process. mwc-exact reads a file that does not fit in
// passes (exact/bounded.h).
#pragma once

#include <cstdint>
#include <string>

namespace stream {

struct Memory_need {
  uint64_t need = 0;       // bytes the in-memory run would take, about; 0 when unknown
  uint64_t available = 0;  // bytes the system can give, 0 when unknown
};

// need: the binary graph file 26 bytes an edge and 100 a vertex (from its
// header); a text file twice its size (an edge line of about 13 bytes
// becomes 26 bytes of the store and the kernel), a gzip file 16 times.
// available: MemAvailable of /proc/meminfo, or the cgroup's memory.max
// or the process's data limit (RLIMIT_DATA) when lower.
Memory_need memory_need(const std::string& path);

}  // namespace stream
