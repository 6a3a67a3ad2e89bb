// The buoyancy modes of a layer (kogmat.cpp, kogmodes) and the mechanical columns of its matrix
// (kogmat) with AVX2.
//
// The four mechanical modes (gamma, q) = (g1, q1), (-g1, q1), (g2, q2), (-g2, q2) have the same
// formulas, so they run side by side, one mode per lane (structure of arrays: the real parts of
// the four modes in one register, the imaginary parts in another). Each lane performs the scalar
// code's operations in its order, with the operations of the compiler's complex arithmetic under
// -fcx-fortran-rules (carith.hpp):
// - a product a*b is (ar br - ai bi, ar bi + ai br);
// - a complex times a real d is (ar d, ai d), plus a real d is (ar + d, ai);
// - a quotient by a divisor prepared with Smith's method is carith.hpp's vdiv; the divisors
//   k + gamma and -gamma - k of the four modes are prepared per lane, as CDivisor does (both
//   branches formed, each lane keeping the one its divisor selects).
// The columns E = p e of the layer matrix (two complex numbers per register) are the products of
// carith.hpp's vmul. So every value is the bits of the scalar code, whatever the instruction set.
//
// Compiled with -mavx2 only (CMakeLists.txt), never with fused multiply-add, and called only
// where the processor has AVX2. Like cinv_lanes_avx2.cpp it includes nothing but the intrinsics
// and avx2_pairs.hpp and keeps every function but the two entry points internal, so no AVX2 code
// can stand in for a function of the rest of the library; complex values are (re, im) pairs of
// doubles.
#if defined(__AVX2__)
#include <immintrin.h>

#include "kernels/avx2_pairs.hpp"

namespace tirax {

namespace {

typedef double V __attribute__((vector_size(32)));
typedef long I __attribute__((vector_size(32)));

inline V splat(double x) { return V{x, x, x, x}; }
inline V vabs(V x) { return (V)((I)x & I{0x7fffffffffffffffL, 0x7fffffffffffffffL,
                                       0x7fffffffffffffffL, 0x7fffffffffffffffL}); }

// Four complex numbers, one per lane.
struct C4 {
  V r, i;
};
inline C4 mul(const C4& a, const C4& b) { return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }
// a * (complex scalar b), b the left or the right factor alike (the product is symmetric).
inline C4 mul(const C4& a, double br, double bi) {
  const V r = splat(br), i = splat(bi);
  return {a.r * r - a.i * i, a.r * i + a.i * r};
}
inline C4 scale(const C4& a, double d) { return {a.r * splat(d), a.i * splat(d)}; }
inline C4 sub(const C4& a, const C4& b) { return {a.r - b.r, a.i - b.i}; }
inline C4 add(const C4& a, const C4& b) { return {a.r + b.r, a.i + b.i}; }
// a / b with b prepared by Smith's method (one divisor for every lane).
inline C4 div(const C4& a, bool im_larger, double ratio, double denom) {
  const V q = splat(ratio), d = splat(denom);
  if (im_larger) return {(a.r * q + a.i) / d, (a.i * q - a.r) / d};
  return {(a.i * q + a.r) / d, (a.i - a.r * q) / d};
}

// Stores the four lanes of `a` as four complex numbers at out + 12 m (m = lane): the mode
// vectors p[m][r] with r fixed.
inline void store_lanes(const C4& a, double* out) {
  const __m256d lo = _mm256_unpacklo_pd((__m256d)a.r, (__m256d)a.i);  // lanes 0, 2
  const __m256d hi = _mm256_unpackhi_pd((__m256d)a.r, (__m256d)a.i);  // lanes 1, 3
  _mm_storeu_pd(out, _mm256_castpd256_pd128(lo));
  _mm_storeu_pd(out + 12, _mm256_castpd256_pd128(hi));
  _mm_storeu_pd(out + 24, _mm256_extractf128_pd(lo, 1));
  _mm_storeu_pd(out + 36, _mm256_extractf128_pd(hi, 1));
}

}  // namespace

// The mode vectors and exponent divisors of kogmodes. s holds, as doubles: k, k^2, c = rho g' k,
// 4 pi G rho, then the complex M, L, la, mu, g1, g2, q1, q2 (re, im), then mk2 = M k^2 prepared
// as a divisor (im_larger as 0 or 1, ratio, denom). Writes p[m][r] (m = 0..3, r = 0..5) at
// p + 12 m + 2 r, and the divisor of mode m at den + 3 m (im_larger as 0 or 1, ratio, denom).
// With kd (k/delta, re, im) given, also dp13 = kd (p1 - p3) and dp42 = kd (p4 - p2), six
// complex numbers each.
void modes_avx2(const double* s, double* p, double* den, const double* kd, double* dp13,
                double* dp42) {
  const double k = s[0], k2 = s[1], c = s[2], gp4 = s[3];
  const double Mr = s[4], Mi = s[5], Lr = s[6], Li = s[7], lar = s[8], lai = s[9];
  const double mur = s[10], mui = s[11];
  const C4 gam{V{s[12], -s[12], s[14], -s[14]}, V{s[13], -s[13], s[15], -s[15]}};
  const C4 q{V{s[16], s[16], s[18], s[18]}, V{s[17], s[17], s[19], s[19]}};
  const bool mk2_iml = s[20] != 0.0;
  const double mk2_ratio = s[21], mk2_denom = s[22];

  // den[m] = k + gamma (growing modes) or -gamma - k (decaying modes): (gamma_r +- k, gamma_i)
  {
    const V br = gam.r + V{k, -k, k, -k}, bi = gam.i;
    const I iml = vabs(br) < vabs(bi);
    const V num = iml ? br : bi, dd = iml ? bi : br;
    const V ratio = num / dd;
    const V denom = num * ratio + dd;
    for (int m = 0; m < 4; ++m) {
      den[3 * m] = iml[m] != 0 ? 1.0 : 0.0;
      den[3 * m + 1] = ratio[m];
      den[3 * m + 2] = denom[m];
    }
  }

  // u = q (k^2 L - mu q)/(M k^2), v = q (k L gamma + c)/(M k^2)
  const C4 a = sub(C4{splat(Lr * k2), splat(Li * k2)}, mul(q, mur, mui));
  const C4 u = div(mul(q, a), mk2_iml, mk2_ratio, mk2_denom);
  C4 b = mul(gam, Lr * k, Li * k);
  b.r = b.r + splat(c);
  const C4 v = div(mul(q, b), mk2_iml, mk2_ratio, mk2_denom);
  // sigma = M gamma u - k la v, tau = mu (gamma v + k u)
  const C4 sg = sub(mul(mul(gam, Mr, Mi), u), mul(v, lar * k, lai * k));
  const C4 ta = mul(add(mul(gam, v), scale(u, k)), mur, mui);
  // Phi = -4piG rho (mu gamma q + c k)/(M k^2), Q = gamma Phi - 4piG rho u
  C4 w = mul(mul(gam, mur, mui), q);
  w.r = w.r + splat(c * k);
  const C4 ph = div(scale(w, -gp4), mk2_iml, mk2_ratio, mk2_denom);
  const C4 qq = sub(mul(gam, ph), scale(u, gp4));
  store_lanes(u, p);
  store_lanes(sg, p + 2);
  store_lanes(v, p + 4);
  store_lanes(ta, p + 6);
  store_lanes(ph, p + 8);
  store_lanes(qq, p + 10);

  if (kd) {
    // (p1 - p3) in lane 0 and (p4 - p2) in lane 3 of each row minus its lanes swapped in pairs
    // (2, 3, 0, 1), times k/delta
    const C4* rows[6] = {&u, &sg, &v, &ta, &ph, &qq};
    for (int r = 0; r < 6; ++r) {
      const C4& a = *rows[r];
      const I swap = {2, 3, 0, 1};
      const C4 d{a.r - __builtin_shuffle(a.r, swap), a.i - __builtin_shuffle(a.i, swap)};
      const C4 x = mul(d, kd[0], kd[1]);
      dp13[2 * r] = x.r[0];
      dp13[2 * r + 1] = x.i[0];
      dp42[2 * r] = x.r[3];
      dp42[2 * r + 1] = x.i[3];
    }
  }
}

// Columns 0..3 of E (e, column-major, 6 complex numbers per column) from the mode vectors p (as
// modes_avx2 writes them) and the factors f (complex): without divided differences column m is
// p[m] f[m] (f = e1..e4); with them (f = e1, e2, e3, D3, D4) columns 0 and 1 are p[0] e1 and
// p[1] e2, column 2 is dp13 e3 + p[0] D3 and column 3 is dp42 e2 + p[3] D4.
void mode_columns_avx2(const double* p, const double* dp13, const double* dp42, const double* f,
                       bool divided, double* e) {
  auto column = [](const double* a, const Fac4& fa, double* out) {
    for (int r = 0; r < 12; r += 4) _mm256_storeu_pd(out + r, mul4(_mm256_loadu_pd(a + r), fa));
  };
  const Fac4 f1 = fac4(f), f2 = fac4(f + 2), f3 = fac4(f + 4);
  column(p, f1, e);
  column(p + 12, f2, e + 12);
  if (!divided) {
    column(p + 24, f3, e + 24);
    column(p + 36, fac4(f + 6), e + 36);
    return;
  }
  const Fac4 d3 = fac4(f + 6), d4 = fac4(f + 8);
  for (int r = 0; r < 12; r += 4) {
    _mm256_storeu_pd(e + 24 + r, _mm256_add_pd(mul4(_mm256_loadu_pd(dp13 + r), f3),
                                               mul4(_mm256_loadu_pd(p + r), d3)));
    _mm256_storeu_pd(e + 36 + r, _mm256_add_pd(mul4(_mm256_loadu_pd(dp42 + r), f2),
                                               mul4(_mm256_loadu_pd(p + 36 + r), d4)));
  }
}

}  // namespace tirax

#endif  // __AVX2__
