// The four-lane (AVX2) instantiation of the lane-parallel 6x6 inverse. This file alone is
// compiled with -mavx2 (CMakeLists.txt), and only called where the processor has AVX2
// (cinv_lanes.cpp). It includes nothing but the intrinsics and the template, and every function
// it compiles has internal linkage, so no AVX2 code can stand in for a function of the rest of
// the library.
#if defined(__AVX2__)
#include <immintrin.h>

#include "kernels/cinv_lanes_impl.hpp"
#include "kernels/psv_lanes_impl.hpp"
#include "kernels/mativ_lanes_impl.hpp"

namespace tirax {

namespace {

struct Avx2 {
  typedef double V __attribute__((vector_size(32)));
  typedef long I __attribute__((vector_size(32)));
  static constexpr int W = 4;
  static V sqrt(V x) { return (V)_mm256_sqrt_pd((__m256d)x); }
  static bool any(I m) { return _mm256_movemask_pd((__m256d)m) != 0; }
  static V set1(double x) { return (V)_mm256_set1_pd(x); }
  static I set1_i(long x) { return (I)_mm256_set1_epi64x(x); }
  // The 36 entries of four matrices ((re, im) pairs, column-major) to lanes, two entries at a
  // time: the 4x4 blocks (re, im, re', im') of the four matrices transposed.
  static void to_lanes(const double* const* m, V* re, V* im) {
    for (int e = 0; e < 36; e += 2) {
      const __m256d a0 = _mm256_loadu_pd(m[0] + 2 * e), a1 = _mm256_loadu_pd(m[1] + 2 * e);
      const __m256d a2 = _mm256_loadu_pd(m[2] + 2 * e), a3 = _mm256_loadu_pd(m[3] + 2 * e);
      const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
      const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
      re[e] = (V)_mm256_permute2f128_pd(t0, t2, 0x20);
      re[e + 1] = (V)_mm256_permute2f128_pd(t0, t2, 0x31);
      im[e] = (V)_mm256_permute2f128_pd(t1, t3, 0x20);
      im[e + 1] = (V)_mm256_permute2f128_pd(t1, t3, 0x31);
    }
  }
  // The reverse: lane l of (re, im) to matrix l (the first `count` entries, a multiple of 2).
  static void from_lanes(const V* re, const V* im, double* const* m, int count = 36) {
    for (int e = 0; e < count; e += 2) {
      const __m256d u0 = _mm256_unpacklo_pd((__m256d)re[e], (__m256d)im[e]);
      const __m256d u1 = _mm256_unpackhi_pd((__m256d)re[e], (__m256d)im[e]);
      const __m256d u2 = _mm256_unpacklo_pd((__m256d)re[e + 1], (__m256d)im[e + 1]);
      const __m256d u3 = _mm256_unpackhi_pd((__m256d)re[e + 1], (__m256d)im[e + 1]);
      _mm256_storeu_pd(m[0] + 2 * e, _mm256_permute2f128_pd(u0, u2, 0x20));
      _mm256_storeu_pd(m[1] + 2 * e, _mm256_permute2f128_pd(u1, u3, 0x20));
      _mm256_storeu_pd(m[2] + 2 * e, _mm256_permute2f128_pd(u0, u2, 0x31));
      _mm256_storeu_pd(m[3] + 2 * e, _mm256_permute2f128_pd(u1, u3, 0x31));
    }
  }
};

}  // namespace

void cinv6_lanes_avx2(double* const* m, int* ok, int count) { CinvLanes<Avx2>::run(m, ok, count); }

// The propagation step and the source-level solution of psv_lanes.hpp, lane blocks as there.
void prop_step_lanes_avx2(const double* const* a, const double* const* b, double* y, double* yr,
                         const double* eps, int grow, bool rescale_yr) {
  PsvLanes<Avx2>::step(a, b, y, yr, eps, grow, rescale_yr);
}
unsigned solve_source_level_lanes_avx2(const double* yup, const double* ylo, double* x) {
  return PsvLanes<Avx2>::solve(yup, ylo, x);
}

// The gravity-free layer inverses of psv_lanes.hpp: ei[j] as (re, im) pairs, la and mu likewise.
void kogmativ_nograv_lanes_avx2(int n, double* const* ei, const double* k, const double* z,
                              const double* la, const double* mu, const double* rho,
                              double fourpig) {
  MativLanes<Avx2>::run(n, ei, k, z, la, mu, rho, fourpig);
}
// The gravity-free layer matrices of psv_lanes.hpp, e[j] as (re, im) pairs.
void kogmat_nograv_lanes_avx2(int n, double* const* e, const double* k, const double* z,
                          const double* la, const double* mu, const double* rho, double fourpig) {
  MativLanes<Avx2>::run_matrix(n, e, k, z, la, mu, rho, fourpig);
}

}  // namespace tirax

#endif  // __AVX2__
