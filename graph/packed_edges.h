// Packed edge ends: the edges read from a file, held until the lists are
// laid out, in about half the bytes of two 32-bit ends an edge. Files
// mostly list a vertex's edges together and their other ends ascending, so
// each edge is stored as two small differences, zigzag-coded in 7-bit
// groups: its first end less the previous edge's first end, and its second
// end less the previous edge's second end when the first end is the same
// (less its own first end otherwise). A part in which that is not smaller
// than the plain ends stays plain (Edge_part).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "graph/graph.h"

namespace packed_edges {

// The most bytes one edge takes.
constexpr size_t kMaxEdgeBytes = 10;

inline uint64_t zigzag(int64_t d) { return (uint64_t(d) << 1) ^ uint64_t(d >> 63); }
inline int64_t unzigzag(uint64_t x) { return int64_t(x >> 1) ^ -int64_t(x & 1); }

inline uint8_t* put(uint8_t* p, uint64_t x) {
  while (x >= 0x80) {
    *p++ = uint8_t(x | 0x80);
    x >>= 7;
  }
  *p++ = uint8_t(x);
  return p;
}

inline const uint8_t* get(const uint8_t* p, uint64_t& x) {
  uint64_t value = *p & 0x7f;
  for (unsigned shift = 7; *p++ & 0x80; shift += 7) value |= uint64_t(*p & 0x7f) << shift;
  x = value;
  return p;
}

// Writes edges one after the other; a part starts from a fresh one.
struct Packer {
  Vertex u = 0, v = 0;  // the previous edge
  uint8_t* add(uint8_t* p, Vertex a, Vertex b) {
    p = put(p, zigzag(int64_t(a) - int64_t(u)));
    p = put(p, zigzag(int64_t(b) - int64_t(a == u ? v : a)));
    u = a;
    v = b;
    return p;
  }
};

// Reads them back in order.
struct Unpacker {
  Vertex u = 0, v = 0;
  const uint8_t* next(const uint8_t* p, Vertex& a, Vertex& b) {
    uint64_t x;
    p = get(p, x);
    a = Vertex(int64_t(u) + unzigzag(x));
    p = get(p, x);
    b = Vertex(int64_t(a == u ? v : a) + unzigzag(x));
    u = a;
    v = b;
    return p;
  }
};

}  // namespace packed_edges
