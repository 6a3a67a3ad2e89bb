// cdgemp (cmatrix.cpp) for order 6, eps = 0 and an even number of right-hand sides, with AVX2:
// the source-level systems of the kernels (four right-hand sides), the singularity test of the
// half-space matrix (none) and the inverses of lone layer matrices (six).
//
// Every entry gets cdgemp's operations in cdgemp's order; what changes is that independent
// entries share a 256-bit register (two complex numbers):
// - the pivot column's entries on and below the diagonal (rows i, i+1 lie next to each other in
//   a column-major matrix), and their scaling by 1/pivot;
// - the substitutions, two right-hand sides at a time (held row by row in a small buffer), each
//   side with its own first non-zero row: the products cdgemp skips above it are skipped here
//   too, per side, by keeping the sum where they are skipped.
// Products are carith.hpp's vmul, (ar br + ai (-bi), ai br + ar bi); quotients its vdiv (Smith's
// method with the divisor prepared once); moduli sqrt(re^2 + im^2); the pivot choice, the row
// interchanges and the singularity tests are cdgemp's own, in scalar code. So the results are
// cdgemp's bits. Compiled with -mavx2 only (CMakeLists.txt), never with fused multiply-add, and
// called only where the processor has AVX2; it includes nothing but the intrinsics and keeps
// every function but the entry point internal (see cinv_lanes_avx2.cpp).
#if defined(__AVX2__)
#include <immintrin.h>

namespace tirax {

namespace {

constexpr int N = 6;

// A factor b = (br, bi) of one complex number (two lanes) or of two at once (four lanes):
// (br, br), (-bi, bi).
struct Fac1 {
  __m128d re, im;
};
struct Fac2 {
  __m256d re, im;
};
inline Fac1 fac1(const double* b) {
  return {_mm_set1_pd(b[0]), _mm_set_pd(b[1], -b[1])};
}
inline Fac2 fac2(const double* b) {
  const __m256d br = _mm256_broadcast_sd(b), bi = _mm256_broadcast_sd(b + 1);
  const __m256d neg = _mm256_xor_pd(bi, _mm256_set1_pd(-0.0));  // -bi, exact (also for 0)
  return {br, _mm256_blend_pd(neg, bi, 0b1010)};
}
inline __m128d mul1(__m128d a, const Fac1& f) {
  return _mm_add_pd(_mm_mul_pd(a, f.re), _mm_mul_pd(_mm_shuffle_pd(a, a, 1), f.im));
}
inline __m256d mul2(__m256d a, const Fac2& f) {
  return _mm256_add_pd(_mm256_mul_pd(a, f.re), _mm256_mul_pd(_mm256_permute_pd(a, 0b0101), f.im));
}

// A divisor b prepared by Smith's method (carith.hpp's CDivisor).
struct Div {
  bool im_larger;
  double ratio, denom;
};
inline Div divisor(const double* b) {
  const double br = b[0], bi = b[1];
  Div d;
  d.im_larger = __builtin_fabs(br) < __builtin_fabs(bi);
  if (d.im_larger) {
    d.ratio = br / bi;
    d.denom = br * d.ratio + bi;
  } else {
    d.ratio = bi / br;
    d.denom = bi * d.ratio + br;
  }
  return d;
}
// a/b for two complex numbers a: ((ar ratio + ai), (ai ratio - ar))/denom if |br| < |bi|,
// otherwise ((ai ratio + ar), (ai - ar ratio))/denom (x - y formed as x + (-y), the same value).
inline __m256d div2(__m256d a, const Div& d) {
  const __m256d q = _mm256_set1_pd(d.ratio), sw = _mm256_permute_pd(a, 0b0101);
  const __m256d odd = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);  // negates the imaginary parts
  __m256d t;
  if (d.im_larger)
    t = _mm256_add_pd(_mm256_mul_pd(a, q), _mm256_xor_pd(sw, odd));
  else
    t = _mm256_add_pd(a, _mm256_xor_pd(_mm256_mul_pd(sw, q), odd));
  return _mm256_div_pd(t, _mm256_set1_pd(d.denom));
}

inline double cmod(const double* z) {
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(z[0] * z[0] + z[1] * z[1])));
}

// Forward and back substitution of two right-hand sides, held row by row in r (row k: the two
// complex values at r + 4 k), with the LU factors in a, the pivot rows and the prepared diagonal.
void substitute_pair(const double* a, double* r, const int* ipiv, const Div* diag) {
  auto A = [a](int i, int k) { return a + 2 * (N * k + i); };
  int first0 = -1, first1 = -1;  // first non-zero row of each permuted right-hand side
  for (int i = 0; i < N; ++i) {
    const int ip = ipiv[i];
    __m256d sum = _mm256_loadu_pd(r + 4 * ip);
    _mm256_storeu_pd(r + 4 * ip, _mm256_loadu_pd(r + 4 * i));
    for (int k = 0; k < i; ++k) {
      const bool act0 = first0 >= 0 && k >= first0, act1 = first1 >= 0 && k >= first1;
      if (!act0 && !act1) continue;
      const __m256d s = _mm256_sub_pd(sum, mul2(_mm256_loadu_pd(r + 4 * k), fac2(A(i, k))));
      if (act0 && act1)
        sum = s;
      else if (act0)
        sum = _mm256_blend_pd(sum, s, 0b0011);
      else
        sum = _mm256_blend_pd(sum, s, 0b1100);
    }
    alignas(32) double v[4];
    _mm256_store_pd(v, sum);
    if (first0 < 0 && (v[0] != 0.0 || v[1] != 0.0)) first0 = i;
    if (first1 < 0 && (v[2] != 0.0 || v[3] != 0.0)) first1 = i;
    _mm256_storeu_pd(r + 4 * i, sum);
  }
  for (int i = N - 1; i >= 0; --i) {
    __m256d sum = _mm256_loadu_pd(r + 4 * i);
    for (int k = i + 1; k < N; ++k)
      sum = _mm256_sub_pd(sum, mul2(_mm256_loadu_pd(r + 4 * k), fac2(A(i, k))));
    _mm256_storeu_pd(r + 4 * i, div2(sum, diag[i]));
  }
}

}  // namespace

// cdgemp(a, b, 6, m, 0.0, flag) for even m; returns flag.
int cdgemp6_avx2(double* a, double* b, int m) {
  auto A = [a](int i, int k) { return a + 2 * (N * k + i); };
  double vv[N];
  int ipiv[N];
  // Implicit scaling: 1/(largest modulus) of every row; a row of zeros is singular.
  for (int i = 0; i < N; ++i) {
    double big2 = 0.0;
    for (int j = 0; j < N; ++j) {
      const double* z = A(i, j);
      const double t = z[0] * z[0] + z[1] * z[1];
      if (t > big2) big2 = t;
    }
    const double big = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(big2)));
    if (big <= 0.0) return 0;
    vv[i] = 1.0 / big;
  }

  // Crout's method, column by column.
  Fac1 vf[N];
  Fac2 vf2[N];
  for (int j = 0; j < N; ++j) {
    // above the diagonal: one after the other (each uses the ones before)
    for (int i = 0; i < j; ++i) {
      __m128d sum = _mm_loadu_pd(A(i, j));
      for (int k = 0; k < i; ++k) sum = _mm_sub_pd(sum, mul1(_mm_loadu_pd(A(i, k)), vf[k]));
      _mm_storeu_pd(A(i, j), sum);
      vf[i] = fac1(A(i, j));
      vf2[i] = fac2(A(i, j));
    }
    // on and below the diagonal: two rows at a time
    int i = j;
    for (; i + 1 < N; i += 2) {
      __m256d sum = _mm256_loadu_pd(A(i, j));
      for (int k = 0; k < j; ++k) sum = _mm256_sub_pd(sum, mul2(_mm256_loadu_pd(A(i, k)), vf2[k]));
      _mm256_storeu_pd(A(i, j), sum);
    }
    if (i < N) {
      __m128d sum = _mm_loadu_pd(A(i, j));
      for (int k = 0; k < j; ++k) sum = _mm_sub_pd(sum, mul1(_mm_loadu_pd(A(i, k)), vf[k]));
      _mm_storeu_pd(A(i, j), sum);
    }
    double big = 0.0, pivmod = 0.0;
    int imax = j;
    for (i = j; i < N; ++i) {
      // ">=": among equally good candidates the last row wins.
      const double mod = cmod(A(i, j));
      if (i == j) pivmod = mod;
      const double dum = vv[i] * mod;
      if (dum >= big) {
        big = dum;
        imax = i;
        pivmod = mod;
      }
    }
    if (imax != j) {
      for (int k = 0; k < N; ++k) {
        const __m128d x = _mm_loadu_pd(A(imax, k)), y = _mm_loadu_pd(A(j, k));
        _mm_storeu_pd(A(imax, k), y);
        _mm_storeu_pd(A(j, k), x);
      }
      vv[imax] = vv[j];
    }
    ipiv[j] = imax;
    if (pivmod <= 0.0) return 0;
    if (j < N - 1) {
      // 1/pivot as (1 + 0i)/pivot
      const Div d = divisor(A(j, j));
      double rr, ri;
      if (d.im_larger) {
        rr = (1.0 * d.ratio + 0.0) / d.denom;
        ri = (0.0 * d.ratio - 1.0) / d.denom;
      } else {
        rr = (0.0 * d.ratio + 1.0) / d.denom;
        ri = (0.0 - 1.0 * d.ratio) / d.denom;
      }
      const double rec[2] = {rr, ri};
      const Fac1 f1 = fac1(rec);
      const Fac2 f2 = fac2(rec);
      for (i = j + 1; i + 1 < N; i += 2) _mm256_storeu_pd(A(i, j), mul2(_mm256_loadu_pd(A(i, j)), f2));
      if (i < N) _mm_storeu_pd(A(i, j), mul1(_mm_loadu_pd(A(i, j)), f1));
    }
  }

  if (m > 0) {
    Div diag[N];  // the diagonal of U divides every column: prepared once
    for (int d = 0; d < N; ++d) diag[d] = divisor(A(d, d));
    for (int c = 0; c + 1 < m; c += 2) {
      // columns c, c+1 of b row by row: (B(k, c), B(k, c + 1)) at r + 4 k
      double r[4 * N];
      for (int k = 0; k < N; ++k) {
        _mm_storeu_pd(r + 4 * k, _mm_loadu_pd(b + 2 * (N * c + k)));
        _mm_storeu_pd(r + 4 * k + 2, _mm_loadu_pd(b + 2 * (N * (c + 1) + k)));
      }
      substitute_pair(a, r, ipiv, diag);
      for (int k = 0; k < N; ++k) {
        _mm_storeu_pd(b + 2 * (N * c + k), _mm_loadu_pd(r + 4 * k));
        _mm_storeu_pd(b + 2 * (N * (c + 1) + k), _mm_loadu_pd(r + 4 * k + 2));
      }
    }
  }
  return 1;
}

}  // namespace tirax

#endif  // __AVX2__
