// The eight-lane (AVX-512) instantiation of the lane-parallel 6x6 inverse. This file alone is
// compiled with -mavx512f (CMakeLists.txt), and only called where the processor has AVX-512F
// (cinv_lanes.cpp). As cinv_lanes_avx2.cpp, it includes nothing but the intrinsics and the
// template, and every function it compiles has internal linkage. AVX-512F has fused
// multiply-add instructions of its own: -ffp-contract=off keeps the compiler from using them
// (tests/kernels/no_fma_check.cmake checks the object).
#if defined(__AVX512F__)
#include <immintrin.h>

#include "kernels/cinv_lanes_impl.hpp"
#include "kernels/psv_lanes_impl.hpp"
#include "kernels/mativ_lanes_impl.hpp"

namespace tirax {

namespace {

struct Avx512 {
  typedef double V __attribute__((vector_size(64)));
  typedef long I __attribute__((vector_size(64)));
  static constexpr int W = 8;
  // (the zero-masked form with every lane set: the plain one trips a false GCC 12 warning)
  static V sqrt(V x) { return (V)_mm512_maskz_sqrt_pd(0xff, (__m512d)x); }
  static bool any(I m) { return _mm512_test_epi64_mask((__m512i)m, (__m512i)m) != 0; }
  static V set1(double x) { return (V)_mm512_set1_pd(x); }
  static I set1_i(long x) { return (I)_mm512_set1_epi64(x); }
  // The 36 entries of eight matrices ((re, im) pairs, column-major) to lanes, four entries at a
  // time: the 8x8 blocks (re, im, re', im', ...) of the eight matrices transposed.
  static void to_lanes(const double* const* m, V* re, V* im) {
    for (int e = 0; e < 36; e += 4) {
      V r[8], c[8];
      for (int l = 0; l < 8; ++l) r[l] = (V)_mm512_loadu_pd(m[l] + 2 * e);
      transpose(r, c);
      for (int j = 0; j < 4; ++j) {
        re[e + j] = c[2 * j];
        im[e + j] = c[2 * j + 1];
      }
    }
  }
  // The reverse: lane l of (re, im) to matrix l (the first `count` entries, a multiple of 4).
  static void from_lanes(const V* re, const V* im, double* const* m, int count = 36) {
    for (int e = 0; e < count; e += 4) {
      V r[8], c[8];
      for (int j = 0; j < 4; ++j) {
        r[2 * j] = re[e + j];
        r[2 * j + 1] = im[e + j];
      }
      transpose(r, c);
      for (int l = 0; l < 8; ++l) _mm512_storeu_pd(m[l] + 2 * e, (__m512d)c[l]);
    }
  }
  // c[j][l] = r[l][j] (moves only).
  static void transpose(const V* r, V* c) {
    // pairs of rows interleaved: t[2p] = (r[2p][0], r[2p+1][0], r[2p][2], r[2p+1][2], ...),
    // t[2p+1] the same with the odd entries
    V t[8], u[8];
    for (int p = 0; p < 4; ++p) {
      t[2 * p] = __builtin_shufflevector(r[2 * p], r[2 * p + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      t[2 * p + 1] = __builtin_shufflevector(r[2 * p], r[2 * p + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    // then pairs of entries: blocks 0 and 2 of two registers (lo), blocks 1 and 3 (hi)
    auto lo = [](V a, V b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13); };
    auto hi = [](V a, V b) { return __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15); };
    for (int h = 0; h < 2; ++h) {  // rows 0..3, rows 4..7
      const V* th = t + 4 * h;
      u[4 * h] = lo(th[0], th[2]);      // entries 0, 4
      u[4 * h + 1] = hi(th[0], th[2]);  // entries 2, 6
      u[4 * h + 2] = lo(th[1], th[3]);  // entries 1, 5
      u[4 * h + 3] = hi(th[1], th[3]);  // entries 3, 7
    }
    c[0] = lo(u[0], u[4]);
    c[4] = hi(u[0], u[4]);
    c[2] = lo(u[1], u[5]);
    c[6] = hi(u[1], u[5]);
    c[1] = lo(u[2], u[6]);
    c[5] = hi(u[2], u[6]);
    c[3] = lo(u[3], u[7]);
    c[7] = hi(u[3], u[7]);
  }
};

}  // namespace

void cinv6_lanes_avx512(double* const* m, int* ok, int count) {
  CinvLanes<Avx512>::run(m, ok, count);
}

// The propagation step and the source-level solution of psv_lanes.hpp, lane blocks as there.
void prop_step_lanes_avx512(const double* const* a, const double* const* b, double* y, double* yr,
                         const double* eps, int grow, bool rescale_yr) {
  PsvLanes<Avx512>::step(a, b, y, yr, eps, grow, rescale_yr);
}
unsigned solve_source_level_lanes_avx512(const double* yup, const double* ylo, double* x) {
  return PsvLanes<Avx512>::solve(yup, ylo, x);
}

// The gravity-free layer inverses of psv_lanes.hpp: ei[j] as (re, im) pairs, la and mu likewise.
void kogmativ_nograv_lanes_avx512(int n, double* const* ei, const double* k, const double* z,
                              const double* la, const double* mu, const double* rho,
                              double fourpig) {
  MativLanes<Avx512>::run(n, ei, k, z, la, mu, rho, fourpig);
}
// The gravity-free layer matrices of psv_lanes.hpp, e[j] as (re, im) pairs.
void kogmat_nograv_lanes_avx512(int n, double* const* e, const double* k, const double* z,
                          const double* la, const double* mu, const double* rho, double fourpig) {
  MativLanes<Avx512>::run_matrix(n, e, k, z, la, mu, rho, fourpig);
}

}  // namespace tirax

#endif  // __AVX512F__
