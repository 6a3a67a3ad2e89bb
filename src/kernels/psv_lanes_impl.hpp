#pragma once
// The P-SV propagation step and the source-level solution for W wavenumbers at once, one
// wavenumber per SIMD lane (psv_lanes.hpp). Included after cinv_lanes_impl.hpp by the
// translation units that instantiate it for one instruction set (cinv_lanes_avx2.cpp: four
// lanes, cinv_lanes_avx512.cpp: eight); T supplies the vector types as for CinvLanes, and the
// complex arithmetic is CinvLanes' own (products with Fac, Smith's quotient with per-lane
// selection, the pivoted elimination).
//
// Every lane performs the operations of prop_step and solve_source_level (kogpsv.cpp) in their
// order, each rounded on its own:
// - every sum of products starts from +0 and adds the terms in increasing order;
// - the products that prop_step leaves out where the factor is exactly 0 (y in t = b y, the
//   inverse in the snapshot's change of basis) are left out per lane. Where the matrix entries
//   are finite such a product is +-0 and adding it to a sum that started from +0 changes no bit,
//   so the lanes only select per lane when some lane has both a zero factor and a matrix entry
//   that is not finite;
// - the 3x3 inverse by cofactors, each cofactor S(r,c) F(r',c') - S(r'',c'') F(r''',c''') with
//   the first operand as the multiplied value and the second as the factor, the determinant
//   (c00 S00 + c01 S01) + c02 S02, every entry divided by the one prepared divisor;
// - y = a Y', where the dominant rows of Y' (the identity) add the column of a itself.
// Lanes never mix: each is the bits of the one-wavenumber routines for its own inputs.
//
// Header-only and without includes of its own, for the reason given in cinv_lanes_impl.hpp.

namespace tirax {

template <class T>
struct PsvLanes {
  using C = CinvLanes<T>;
  using V = typename C::V;
  using I = typename C::I;
  using Fac = typename C::Fac;
  static constexpr int W = T::W;

  static V load(const double* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(double* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
  // Lane block of n entries to (re, im) vectors and back.
  static void block_in(const double* blk, int n, V* re, V* im) {
    for (int e = 0; e < n; ++e) {
      re[e] = load(blk + 2 * e * W);
      im[e] = load(blk + (2 * e + 1) * W);
    }
  }
  static void block_out(const V* re, const V* im, int n, double* blk) {
    for (int e = 0; e < n; ++e) {
      store(blk + 2 * e * W, re[e]);
      store(blk + (2 * e + 1) * W, im[e]);
    }
  }
  // W matrices of 36 entries ((re, im) pairs, column-major) to lanes.
  static void matrix_in(const double* const* m, V* re, V* im) {
    if constexpr (requires { T::to_lanes(m, re, im); }) {
      T::to_lanes(m, re, im);
    } else {
      for (int e = 0; e < 36; ++e)
        for (int l = 0; l < W; ++l) {
          re[e][l] = m[l][2 * e];
          im[e][l] = m[l][2 * e + 1];
        }
    }
  }

  // Lanes where some entry of (re, im) is not finite (all bits set): x - x is NaN exactly for
  // an infinite or NaN x, else 0, and a sum of such terms is NaN if one of them is (a test
  // only: nothing of it reaches a result).
  static I not_finite(const V* re, const V* im, int n) {
    const V zero = C::splat(0.0);
    V acc_r = zero, acc_i = zero;
    for (int e = 0; e < n; ++e) {
      acc_r = acc_r + (re[e] - re[e]);
      acc_i = acc_i + (im[e] - im[e]);
    }
    return (acc_r != acc_r) | (acc_i != acc_i);
  }
  // Lanes where an entry of (re, im) is exactly 0 (both parts +-0).
  static I any_zero(const V* re, const V* im, int n) {
    const V zero = C::splat(0.0);
    I z = C::splat_i(0);
    for (int e = 0; e < n; ++e) z |= (re[e] == zero) & (im[e] == zero);
    return z;
  }

  // c (6 x 3) = a (6 x K) * b (K x 3), column-major, every entry summed from +0 over k in
  // increasing order. With `skip` the products with an entry of b that is exactly 0 are left
  // out per lane.
  template <int K, bool skip>
  static void matmul(const V* ar, const V* ai, const V* br, const V* bi, V* cr, V* ci) {
    const V zero = C::splat(0.0);
    for (int col = 0; col < 3; ++col) {
      V sr[6], si[6];
      for (int r = 0; r < 6; ++r) sr[r] = si[r] = zero;
      for (int k = 0; k < K; ++k) {
        const V fr = br[K * col + k], fi = bi[K * col + k];
        const Fac f = C::fac(fr, fi);
        I keep;
        if constexpr (skip) keep = ~((fr == zero) & (fi == zero));
        for (int r = 0; r < 6; ++r) {
          V pr, pi;
          C::mul(ar[6 * k + r], ai[6 * k + r], f, pr, pi);
          if constexpr (skip) {
            sr[r] = keep ? sr[r] + pr : sr[r];
            si[r] = keep ? si[r] + pi : si[r];
          } else {
            sr[r] = sr[r] + pr;
            si[r] = si[r] + pi;
          }
        }
      }
      for (int r = 0; r < 6; ++r) {
        cr[6 * col + r] = sr[r];
        ci[6 * col + r] = si[r];
      }
    }
  }
  template <int K>
  static void matmul(bool skip, const V* ar, const V* ai, const V* br, const V* bi, V* cr,
                     V* ci) {
    if (skip)
      matmul<K, true>(ar, ai, br, bi, cr, ci);
    else
      matmul<K, false>(ar, ai, br, bi, cr, ci);
  }

  // The inverse of the 3x3 matrices (sr, si) (column-major) by cofactors into (xr, xi).
  static void cinv3(const V* sr, const V* si, V* xr, V* xi) {
    auto cof = [&](int r0, int c0, int r1, int c1, int r2, int c2, int r3, int c3, V& qr, V& qi) {
      V pr, pi, ur, ui;
      C::mul(sr[3 * c0 + r0], si[3 * c0 + r0], C::fac(sr[3 * c1 + r1], si[3 * c1 + r1]), pr, pi);
      C::mul(sr[3 * c2 + r2], si[3 * c2 + r2], C::fac(sr[3 * c3 + r3], si[3 * c3 + r3]), ur, ui);
      qr = pr - ur;
      qi = pi - ui;
    };
    // cofactors C(r, c), in the order of the transposed result
    V cr[9], ci[9];
    cof(1, 1, 2, 2, 1, 2, 2, 1, cr[0], ci[0]);  // c00
    cof(1, 2, 2, 0, 1, 0, 2, 2, cr[1], ci[1]);  // c01
    cof(1, 0, 2, 1, 1, 1, 2, 0, cr[2], ci[2]);  // c02
    cof(0, 2, 2, 1, 0, 1, 2, 2, cr[3], ci[3]);  // c10
    cof(0, 0, 2, 2, 0, 2, 2, 0, cr[4], ci[4]);  // c11
    cof(0, 1, 2, 0, 0, 0, 2, 1, cr[5], ci[5]);  // c12
    cof(0, 1, 1, 2, 0, 2, 1, 1, cr[6], ci[6]);  // c20
    cof(0, 2, 1, 0, 0, 0, 1, 2, cr[7], ci[7]);  // c21
    cof(0, 0, 1, 1, 0, 1, 1, 0, cr[8], ci[8]);  // c22
    // det = (c00 S00 + c01 S01) + c02 S02
    V d0r, d0i, d1r, d1i, d2r, d2i;
    C::mul(cr[0], ci[0], C::fac(sr[0], si[0]), d0r, d0i);
    C::mul(cr[1], ci[1], C::fac(sr[3], si[3]), d1r, d1i);
    C::mul(cr[2], ci[2], C::fac(sr[6], si[6]), d2r, d2i);
    const typename C::Div d = C::divisor((d0r + d1r) + d2r, (d0i + d1i) + d2i);
    for (int e = 0; e < 9; ++e) C::div(cr[e], ci[e], d, xr[e], xi[e]);
  }

  // prop_step for W lanes (see prop_step in kogpsv.hpp); a and b point to W matrices each.
  template <int grow>
  static void step(const double* const* a, const double* const* b, double* y, double* yr,
                   const double* eps, bool rescale_yr) {
    V yre[18], yim[18];
    block_in(y, 18, yre, yim);
    // t = b y, the modal amplitudes
    V tr[18], ti[18];
    {
      V br[36], bi[36];
      matrix_in(b, br, bi);
      const I zero_y = any_zero(yre, yim, 18);
      const bool skip = T::any(zero_y) && T::any(zero_y & not_finite(br, bi, 36));
      matmul<6>(skip, br, bi, yre, yim, tr, ti);
    }
    // S = the dominant rows, and its inverse
    V sr[9], si[9], xr[9], xi[9];
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) {
        sr[3 * c + r] = tr[6 * c + 2 * r + grow];
        si[3 * c + r] = ti[6 * c + 2 * r + grow];
      }
    cinv3(sr, si, xr, xi);
    const V e = load(eps);
    if (rescale_yr) {
      V rre[18], rim[18], wr[18], wi[18];
      block_in(yr, 18, rre, rim);
      const I zero_x = any_zero(xr, xi, 9);
      const bool skip = T::any(zero_x) && T::any(zero_x & not_finite(rre, rim, 18));
      matmul<3>(skip, rre, rim, xr, xi, wr, wi);
      for (int i = 0; i < 18; ++i) {
        wr[i] = wr[i] * e;
        wi[i] = wi[i] * e;
      }
      block_out(wr, wi, 18, yr);
    }
    // damped rows of Y' = T S^-1, times eps^2: d[c][j] is row 2j + damp of column c
    const V e2 = e * e;
    constexpr int damp = 1 - grow;
    const V zero = C::splat(0.0);
    Fac d[3][3];
    for (int c = 0; c < 3; ++c) {
      const Fac f0 = C::fac(xr[3 * c], xi[3 * c]);
      const Fac f1 = C::fac(xr[3 * c + 1], xi[3 * c + 1]);
      const Fac f2 = C::fac(xr[3 * c + 2], xi[3 * c + 2]);
      for (int j = 0; j < 3; ++j) {
        const int row = 2 * j + damp;
        V sumr = zero, sumi = zero, pr, pi;
        C::mul(tr[row], ti[row], f0, pr, pi);
        sumr = sumr + pr;
        sumi = sumi + pi;
        C::mul(tr[6 + row], ti[6 + row], f1, pr, pi);
        sumr = sumr + pr;
        sumi = sumi + pi;
        C::mul(tr[12 + row], ti[12 + row], f2, pr, pi);
        sumr = sumr + pr;
        sumi = sumi + pi;
        d[c][j] = C::fac(sumr * e2, sumi * e2);
      }
    }
    // y = a Y'
    V ar[36], ai[36];
    matrix_in(a, ar, ai);
    for (int c = 0; c < 3; ++c) {
      V sumr[6], sumi[6];
      for (int r = 0; r < 6; ++r) sumr[r] = sumi[r] = zero;
      for (int k = 0; k < 6; ++k) {
        if ((k & 1) == grow) {
          if (k >> 1 == c)
            for (int r = 0; r < 6; ++r) {
              sumr[r] = sumr[r] + ar[6 * k + r];
              sumi[r] = sumi[r] + ai[6 * k + r];
            }
        } else {
          for (int r = 0; r < 6; ++r) {
            V pr, pi;
            C::mul(ar[6 * k + r], ai[6 * k + r], d[c][k >> 1], pr, pi);
            sumr[r] = sumr[r] + pr;
            sumi[r] = sumi[r] + pi;
          }
        }
      }
      for (int r = 0; r < 6; ++r) {
        yre[6 * c + r] = sumr[r];
        yim[6 * c + r] = sumi[r];
      }
    }
    block_out(yre, yim, 18, y);
  }

  static void step(const double* const* a, const double* const* b, double* y, double* yr,
                   const double* eps, int grow, bool rescale_yr) {
    if (grow == 0)
      step<0>(a, b, y, yr, eps, rescale_yr);
    else
      step<1>(a, b, y, yr, eps, rescale_yr);
  }

  // solve_source_level for W lanes: the system [yup | -ylo] x = jump with NSRC = 4 right-hand
  // sides; bit l of the result is set where lane l's system is regular.
  static unsigned solve(const double* yup, const double* ylo, double* x) {
    V re[36], im[36], xr[24], xi[24];
    block_in(yup, 18, re, im);
    block_in(ylo, 18, re + 18, im + 18);
    for (int e = 18; e < 36; ++e) {
      re[e] = -re[e];
      im[e] = -im[e];
    }
    block_in(x, 24, xr, xi);
    const I good = C::template solve<4>(re, im, xr, xi);
    block_out(xr, xi, 24, x);
    unsigned ok = 0;
    for (int l = 0; l < W; ++l)
      if (good[l] != 0) ok |= 1u << l;
    return ok;
  }
};

}  // namespace tirax
