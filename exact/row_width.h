// The hot loops of a node's bound walk rows of the subproblem's bit matrix,
// `words` 64-bit words each, again and again. Each hot function is a
// template on the row width: compiled for a fixed width of 1 to 16 words
// (chosen per call from the subproblem's), its loops over words unroll and
// keep their rows in registers; wider rows take the generic loops (width 0).
// On x86-64 each is compiled for the baseline and again with AVX2, BMI1/2
// and POPCNT (one instruction for a & ~b, b & (b - 1), a trailing-zero
// count; the colouring's class scan four classes at a time), the
// colouring a third time with AVX-512F too (its scan eight classes at a
// time), and a run takes the widest copies the processor has, up to the
// setting `wide_instructions`. Every copy takes the same steps, so a search
// has the same nodes whichever runs.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MWC_ROW_WIDE 1
#define MWC_ROW_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define MWC_ROW_WIDE512_TARGET __attribute__((target("avx512f,avx2,bmi,bmi2,popcnt")))
#endif

// `return F<width, ISA>(args)` for the width of `words` (0: wider than 16).
#define MWC_BY_ROW_WIDTH(words, F, ISA, ...) \
  switch (words) {                     \
    case 1: return F<1, ISA>(__VA_ARGS__);  \
    case 2: return F<2, ISA>(__VA_ARGS__);  \
    case 3: return F<3, ISA>(__VA_ARGS__);  \
    case 4: return F<4, ISA>(__VA_ARGS__);  \
    case 5: return F<5, ISA>(__VA_ARGS__);  \
    case 6: return F<6, ISA>(__VA_ARGS__);  \
    case 7: return F<7, ISA>(__VA_ARGS__);  \
    case 8: return F<8, ISA>(__VA_ARGS__);  \
    case 9: return F<9, ISA>(__VA_ARGS__);  \
    case 10: return F<10, ISA>(__VA_ARGS__); \
    case 11: return F<11, ISA>(__VA_ARGS__); \
    case 12: return F<12, ISA>(__VA_ARGS__); \
    case 13: return F<13, ISA>(__VA_ARGS__); \
    case 14: return F<14, ISA>(__VA_ARGS__); \
    case 15: return F<15, ISA>(__VA_ARGS__); \
    case 16: return F<16, ISA>(__VA_ARGS__); \
    default: return F<0, ISA>(__VA_ARGS__);  \
  }

namespace exact {

// The row width a copy for width N runs with: N, or the subproblem's.
template <uint32_t N>
constexpr uint32_t row_width(uint32_t words) {
  return N ? N : words;
}

// The instructions the copies run with: baseline x86-64 (or another
// processor), AVX2 with BMI1/2 and POPCNT, or those and AVX-512F.
enum class Row_isa : uint8_t { plain, avx2, avx512 };

// The widest of them this processor has, and at most `most` (0, 1, 2).
Row_isa row_isa_available(uint32_t most = 2);

}  // namespace exact
