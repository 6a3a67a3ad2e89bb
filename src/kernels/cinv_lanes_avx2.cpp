// The four-lane (AVX2) instantiation of the lane-parallel 6x6 inverse. This file alone is
// compiled with -mavx2 (CMakeLists.txt), and only called where the processor has AVX2
// (cinv_lanes.cpp). It includes nothing but the intrinsics and the template, and every function
// it compiles has internal linkage, so no AVX2 code can stand in for a function of the rest of
// the library.
#if defined(__AVX2__)
#include <immintrin.h>

#include "kernels/cinv_lanes_impl.hpp"

namespace tirax {

namespace {

struct Avx2 {
  typedef double V __attribute__((vector_size(32)));
  typedef long I __attribute__((vector_size(32)));
  static constexpr int W = 4;
  static V sqrt(V x) { return (V)_mm256_sqrt_pd((__m256d)x); }
  static bool any(I m) { return _mm256_movemask_pd((__m256d)m) != 0; }
};

}  // namespace

void cinv6_lanes_avx2(double* const* m, int* ok, int count) { CinvLanes<Avx2>::run(m, ok, count); }

}  // namespace tirax

#endif  // __AVX2__
