// CRC-32 with zlib's crc32() and crc32_combine() when zlib is there; else
// a table-driven loop of its own and the join by the polynomial algebra of
// the CRC (multiplying by x^(8 * bytes) modulo the generator), which gives
// the same values.
#include "io/crc32.h"

#ifdef MWC_HAVE_ZLIB
#include <zlib.h>
#endif

#include <climits>

#ifdef MWC_HAVE_ZLIB

uint32_t crc32_update(uint32_t crc, const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // zlib takes a uInt length
  while (bytes > 0) {
    const uInt part = bytes > UINT_MAX / 2 ? UINT_MAX / 2 : uInt(bytes);
    crc = uint32_t(crc32(uLong(crc), p, part));
    p += part;
    bytes -= part;
  }
  return crc;
}

uint32_t crc32_join(uint32_t crc_a, uint32_t crc_b, uint64_t bytes_b) {
  return uint32_t(crc32_combine(uLong(crc_a), uLong(crc_b), z_off_t(bytes_b)));
}

#else

namespace {

constexpr uint32_t kPoly = 0xedb88320u;  // reflected

struct Table {
  uint32_t t[256];
  constexpr Table() : t() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ kPoly : c >> 1;
      t[i] = c;
    }
  }
};
constexpr Table kTable;

// a * b modulo the generator, both reflected polynomials
uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t m = 0x80000000u, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = b & 1 ? (b >> 1) ^ kPoly : b >> 1;
  }
  return p;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (size_t i = 0; i < bytes; ++i) crc = kTable.t[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint32_t crc32_join(uint32_t crc_a, uint32_t crc_b, uint64_t bytes_b) {
  // x^(8 * bytes_b) by repeated squaring of x^8 (0x00800000 reflected is x^8)
  uint32_t power = 0x80000000u;  // x^0
  uint32_t square = 0x00800000u; // x^8
  for (uint64_t k = bytes_b; k; k >>= 1) {
    if (k & 1) power = multiply(power, square);
    square = multiply(square, square);
  }
  return multiply(power, crc_a) ^ crc_b;
}

#endif
