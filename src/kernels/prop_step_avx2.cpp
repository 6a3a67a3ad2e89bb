// The propagation step (kogpsv.cpp, prop_step) with AVX2: the products of a 6-row matrix with a
// column run on two rows at once (two complex numbers per 256-bit register), each entry with the
// operations of the two-lane code, (ar br + ai (-bi), ai br + ar bi), summed in the same order,
// so the bits are the same. Compiled with -mavx2 only (CMakeLists.txt), never with fused
// multiply-add, and called only where the processor has AVX2. Like cinv_lanes_avx2.cpp it
// includes nothing but the intrinsics and avx2_pairs.hpp and keeps every function internal, so
// no AVX2 code can stand in for a function of the rest of the library; complex values are
// (re, im) pairs of doubles.
#if defined(__AVX2__)
#include <immintrin.h>

#include "kernels/avx2_pairs.hpp"

namespace tirax {

void cinv3_pairs(const double* s, double* si);  // kogpsv.cpp: cinv3

namespace {

// Six sums of complex values (a 6-row column) in three registers.
struct Acc {
  __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd();
  void mac(const double* ak, const Fac4& f) {
    s0 = _mm256_add_pd(s0, mul4(_mm256_loadu_pd(ak), f));
    s1 = _mm256_add_pd(s1, mul4(_mm256_loadu_pd(ak + 4), f));
    s2 = _mm256_add_pd(s2, mul4(_mm256_loadu_pd(ak + 8), f));
  }
  void add(const double* ak) {
    s0 = _mm256_add_pd(s0, _mm256_loadu_pd(ak));
    s1 = _mm256_add_pd(s1, _mm256_loadu_pd(ak + 4));
    s2 = _mm256_add_pd(s2, _mm256_loadu_pd(ak + 8));
  }
  void store(double* c) const {
    _mm256_storeu_pd(c, s0);
    _mm256_storeu_pd(c + 4, s1);
    _mm256_storeu_pd(c + 8, s2);
  }
};

// c (6 x C) = a (6 x K) * b (K x C): entries summed over k in increasing order from +0, the
// products with entries of b that are exactly 0 skipped (as vmatmul in kogpsv.cpp).
template <int K, int C>
inline void matmul(const double* a, const double* b, double* c) {
  for (int col = 0; col < C; ++col) {
    Acc sum;
    for (int k = 0; k < K; ++k) {
      const double* bk = b + 2 * (K * col + k);
      if (bk[0] == 0.0 && bk[1] == 0.0) continue;
      sum.mac(a + 12 * k, fac4(bk));
    }
    sum.store(c + 12 * col);
  }
}

// The two-lane operations of carith.hpp on one complex number.
inline __m128d mul2(__m128d a, const double* b) {
  const __m128d br = _mm_set1_pd(b[0]);
  const __m128d bim = _mm_set_pd(b[1], -b[1]);
  return _mm_add_pd(_mm_mul_pd(a, br), _mm_mul_pd(_mm_shuffle_pd(a, a, 1), bim));
}

}  // namespace

void prop_step_avx2(const double* a, const double* b, double* y, double* yr, double eps, int grow,
                    bool rescale_yr) {
  double t[36], s[18], si[18];
  matmul<6, 3>(b, y, t);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      s[2 * (3 * c + r)] = t[2 * (6 * c + 2 * r + grow)];
      s[2 * (3 * c + r) + 1] = t[2 * (6 * c + 2 * r + grow) + 1];
    }
  cinv3_pairs(s, si);
  if (rescale_yr) {
    double w[36];
    matmul<3, 3>(yr, si, w);
    const __m256d e4 = _mm256_set1_pd(eps);
    for (int i = 0; i < 36; i += 4)
      _mm256_storeu_pd(yr + i, _mm256_mul_pd(_mm256_loadu_pd(w + i), e4));
  }
  const double eps2 = eps * eps;
  const int damp = 1 - grow;
  // damped rows of Y' = T S^-1, times eps^2: d[c][j] is row 2j + damp of column c
  double d[3][3][2];
  const __m128d e2 = _mm_set1_pd(eps2);
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      const int row = 2 * j + damp;
      __m128d sum = _mm_setzero_pd();
      sum = _mm_add_pd(sum, mul2(_mm_loadu_pd(t + 2 * row), si + 2 * (3 * c)));
      sum = _mm_add_pd(sum, mul2(_mm_loadu_pd(t + 2 * (6 + row)), si + 2 * (3 * c + 1)));
      sum = _mm_add_pd(sum, mul2(_mm_loadu_pd(t + 2 * (12 + row)), si + 2 * (3 * c + 2)));
      _mm_storeu_pd(d[c][j], _mm_mul_pd(sum, e2));
    }
  // y = a * Y'
  for (int c = 0; c < 3; ++c) {
    Acc sum;
    for (int k = 0; k < 6; ++k) {
      if ((k & 1) == grow) {
        if (k >> 1 == c) sum.add(a + 12 * k);
      } else {
        sum.mac(a + 12 * k, fac4(d[c][k >> 1]));
      }
    }
    sum.store(y + 12 * c);
  }
}

// The receiver values of the four source types (kogpsv.cpp, receiver_values): column j of out
// (6 rows) is the sum over c = 0..2 of column c of the snapshot times x[6 j + c] (side 0: upper,
// yrup with x[6 j + 0..2]; side 1: lower, yrlo with x[6 j + 3..5]), or the mean of the two
// (side 2): each sum from +0 in increasing c, the mean (upper + lower)/2, as the two-lane code.
void receiver_values_avx2(const double* yrup, const double* yrlo, const double* x, int side,
                          double* out) {
  auto sum = [](const double* yr, const double* xj) {
    Acc acc;
    for (int c = 0; c < 3; ++c) acc.mac(yr + 12 * c, fac4(xj + 2 * c));
    return acc;
  };
  const __m256d two = _mm256_set1_pd(2.0);
  for (int j = 0; j < 4; ++j) {
    const double* xj = x + 12 * j;
    double* o = out + 12 * j;
    if (side == 0) {
      sum(yrup, xj).store(o);
    } else if (side == 1) {
      sum(yrlo, xj + 6).store(o);
    } else {
      const Acc up = sum(yrup, xj), lo = sum(yrlo, xj + 6);
      _mm256_storeu_pd(o, _mm256_div_pd(_mm256_add_pd(up.s0, lo.s0), two));
      _mm256_storeu_pd(o + 4, _mm256_div_pd(_mm256_add_pd(up.s1, lo.s1), two));
      _mm256_storeu_pd(o + 8, _mm256_div_pd(_mm256_add_pd(up.s2, lo.s2), two));
    }
  }
}

}  // namespace tirax

#endif  // __AVX2__
