// CRC-32 with zlib's crc32() and crc32_combine() when zlib is there (long
// buffers folded with the carry-less multiply first, where the processor
// has it: several times zlib's speed); else a table-driven loop of its own
// and the join by the polynomial algebra of the CRC (multiplying by
// x^(8 * bytes) modulo the generator), which gives the same values.
#include "io/crc32.h"

#ifdef MWC_HAVE_ZLIB
#include <zlib.h>
#endif

#include <climits>

#ifdef MWC_HAVE_ZLIB

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <cstring>

namespace {

// Long buffers are folded with the carry-less multiply where the processor
// has it, 64 bytes a step, down to 16 bytes whose CRC (with what is left
// over) zlib finishes. The message M, read as a polynomial whose first bit
// is the highest term, has the CRC of any R with R = M modulo the
// generator P (the CRC is M x^32 mod P, the start and end inversions
// aside). A 16-byte block S whose start is e bits before the start of a
// block D counts, in D's place, as S x^e = S_hi x^(e + 64) + S_lo x^e,
// and as the same reduced mod P: two carry-less products of 64 by 32 bits
// added to D (e = 512 for four blocks side by side, 128 for one). Each
// lane holds its 64 bits reflected (the first bit lowest), and a
// carry-less product of two reflected values has the term of degree k at
// bit 126 - k: one below where the 128-bit lane wants it, so a half moved
// up by f bits is multiplied by x^(f - 1) mod P.

// x^e mod P, P = x^32 + 0x04c11db7, reflected into the top 32 bits of 64.
constexpr uint64_t shift_constant(unsigned e) {
  uint64_t r = 1;
  for (unsigned i = 0; i < e; ++i) {
    r <<= 1;
    if (r >> 32) r ^= 0x104c11db7ULL;
  }
  uint64_t reflected = 0;
  for (unsigned d = 0; d < 32; ++d)
    if (r >> d & 1) reflected |= uint64_t(1) << (63 - d);
  return reflected;
}

// S moved up by `bits` (the lane pair's constants) and added to `next`.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i s, __m128i constants, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(s, constants, 0x00),
                                     _mm_clmulepi64_si128(s, constants, 0x11)),
                       next);
}

__attribute__((target("pclmul,sse2"))) uint32_t crc32_folded(uint32_t crc, const unsigned char* p, size_t bytes) {
  // bytes >= 64
  const __m128i by512 = _mm_set_epi64x(int64_t(shift_constant(511)), int64_t(shift_constant(575)));
  const __m128i by128 = _mm_set_epi64x(int64_t(shift_constant(127)), int64_t(shift_constant(191)));
  auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  // a start from `crc` is its inversion added to the first four bytes
  __m128i a0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(~crc)));
  __m128i a1 = load(p + 16), a2 = load(p + 32), a3 = load(p + 48);
  p += 64;
  bytes -= 64;
  for (; bytes >= 64; p += 64, bytes -= 64) {
    a0 = fold(a0, by512, load(p));
    a1 = fold(a1, by512, load(p + 16));
    a2 = fold(a2, by512, load(p + 32));
    a3 = fold(a3, by512, load(p + 48));
  }
  __m128i s = fold(fold(fold(a0, by128, a1), by128, a2), by128, a3);
  for (; bytes >= 16; p += 16, bytes -= 16) s = fold(s, by128, load(p));
  unsigned char rest[32];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), s);
  std::memcpy(rest + 16, p, bytes);
  // the CRC of `rest` from a start of 0, with the end inversion: zlib's
  // from a start of ~0
  return uint32_t(crc32(0xffffffffUL, rest, uInt(16 + bytes)));
}

bool has_carryless_multiply() { return __builtin_cpu_supports("pclmul"); }

}  // namespace

#define MWC_CRC32_FOLDED 1
#endif

uint32_t crc32_update(uint32_t crc, const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
#ifdef MWC_CRC32_FOLDED
  if (bytes >= 256 && has_carryless_multiply()) return crc32_folded(crc, p, bytes);
#endif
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
