// The hot loops of a node's bound walk rows of the subproblem's bit matrix,
// `words` 64-bit words each, again and again. Each hot function is a
// template on the row width: compiled for a fixed width of 1 to 16 words
// (chosen per call from the subproblem's), its loops over words unroll and
// keep their rows in registers; wider rows take the generic loops (width 0).
// On x86-64 the MaxSAT-style step is compiled for the baseline and again
// with AVX2, BMI1/2 and POPCNT (one instruction for a & ~b, b & (b - 1), a
// trailing-zero count), and a run takes the second copy where the
// processor has them and the setting `wide_instructions` is on. Both
// copies take the same steps, so a search has the same nodes either way.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MWC_ROW_WIDE 1
#define MWC_ROW_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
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

// Whether this processor runs the wide copies.
bool wide_instructions_available();

}  // namespace exact
