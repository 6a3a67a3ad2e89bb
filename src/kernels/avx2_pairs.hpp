#pragma once
// Two complex numbers per 256-bit register, (re, im, re, im): products by one complex factor with
// the operations of carith.hpp's vmul, a*b = (ar br + ai (-bi), ai br + ar bi).
//
// For the files compiled with -mavx2 only (src/kernels/*_avx2.cpp). Everything here lives in an
// unnamed namespace: each of those files gets its own copy, so no code compiled for AVX2 can
// stand in for a function of the rest of the library.
#include <immintrin.h>

namespace tirax {
namespace {

// A factor b = (br, bi) for two complex numbers at once: (br, br, br, br) and (-bi, bi, -bi, bi).
struct Fac4 {
  __m256d re, im;
};
inline Fac4 fac4(const double* b) {
  const __m256d br = _mm256_broadcast_sd(b), bi = _mm256_broadcast_sd(b + 1);
  const __m256d neg = _mm256_xor_pd(bi, _mm256_set1_pd(-0.0));  // -bi, exact (also for 0)
  return {br, _mm256_blend_pd(neg, bi, 0b1010)};
}
// a*b for the two complex numbers in a: a*bre + swap(a)*bim.
inline __m256d mul4(__m256d a, const Fac4& f) {
  return _mm256_add_pd(_mm256_mul_pd(a, f.re), _mm256_mul_pd(_mm256_permute_pd(a, 0b0101), f.im));
}

}  // namespace
}  // namespace tirax
