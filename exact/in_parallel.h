// The loops over a whole graph outside the search (the kernel and its
// CSR), on several threads: chunks of an index range taken from one
// counter, so that uneven chunks (lists of very different lengths) even
// out. A thread that cannot be started leaves its share to the others.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace exact {

// fn(begin, end) over [0, count) in chunks of `chunk`, on up to `threads`
// threads (this one among them).
template <class Fn>
void in_parallel(unsigned threads, uint64_t count, uint64_t chunk, Fn&& fn) {
  std::atomic<uint64_t> next{0};
  auto body = [&] {
    for (;;) {
      const uint64_t begin = next.fetch_add(chunk);
      if (begin >= count) return;
      fn(begin, std::min(count, begin + chunk));
    }
  };
  std::vector<std::thread> pool;
  const uint64_t chunks = (count + chunk - 1) / chunk;
  for (unsigned t = 1; t < threads && t < chunks; ++t) {
    try {
      pool.emplace_back(body);
    } catch (const std::system_error&) {
      break;
    }
  }
  body();
  for (std::thread& t : pool) t.join();
}

}  // namespace exact
