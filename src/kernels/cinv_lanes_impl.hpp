#pragma once
// The inverse of several 6x6 complex matrices at once, one matrix per SIMD lane (structure of
// arrays: lane l of every register belongs to matrix l). Included by the translation units that
// instantiate it for one instruction set (cinv_lanes.cpp: two lanes, SSE2; cinv_lanes_avx2.cpp:
// four lanes, AVX2); T supplies the vector types and the square root.
//
// Every lane gets exactly the operations of cdgemp (cmatrix.cpp) with eps = 0 and the identity
// as right-hand sides, in the same order, each rounded on its own:
// - products (ar + i ai)(br + i bi) as (ar br + ai (-bi), ai br + ar bi), as carith.hpp's vmul;
// - quotients by Smith's method as carith.hpp's CDivisor and vdiv: both branches are evaluated
//   and each lane keeps the one its own divisor selects;
// - the pivot of each lane is chosen by its own comparisons, rows are interchanged by selecting
//   per lane, and the forward substitution skips, per lane, the products that cdgemp skips (the
//   leading zeros of each permuted right-hand side).
// Lanes never mix, so the result of a lane is the bits cdgemp gives for its matrix. A lane whose
// matrix is singular in cdgemp's sense (a zero row, a zero pivot) carries on with meaningless
// values and is reported; its neighbours are not affected. Nothing here may be compiled with
// fused multiply-add (see CMakeLists.txt).
//
// Header-only on purpose and without includes of its own: every function is a member of a class
// template whose argument is local to the including translation unit, so that code compiled for
// AVX2 is never shared with (or chosen by the linker for) code compiled without it.

namespace tirax {

template <class T>
struct CinvLanes {
  using V = typename T::V;  // W doubles
  using I = typename T::I;  // W 64-bit integers (masks and row indices)
  static constexpr int W = T::W;
  static constexpr int N = 6;

  // x in every lane: by the instruction set's broadcast where it has one.
  static V splat(double x) {
    if constexpr (requires { T::set1(x); }) {
      return T::set1(x);
    } else {
      V v;
      for (int l = 0; l < W; ++l) v[l] = x;
      return v;
    }
  }
  static I splat_i(long x) {
    if constexpr (requires { T::set1_i(x); }) {
      return T::set1_i(x);
    } else {
      I v;
      for (int l = 0; l < W; ++l) v[l] = x;
      return v;
    }
  }
  static V vabs(V x) { return (V)((I)x & splat_i(0x7fffffffffffffffL)); }
  // Rows a and b of the ncols columns of (re, im) (N rows each, column-major) interchanged in
  // the lanes sw (moves only).
  static void swap_rows(I sw, V* re, V* im, int ncols, int a, int b) {
    for (int k = 0; k < ncols; ++k) {
      const V ar = re[N * k + a], ai = im[N * k + a];
      const V br = re[N * k + b], bi = im[N * k + b];
      re[N * k + a] = sw ? br : ar;
      im[N * k + a] = sw ? bi : ai;
      re[N * k + b] = sw ? ar : br;
      im[N * k + b] = sw ? ai : bi;
    }
  }

  // A product factor b: (br, -bi, bi).
  struct Fac {
    V br, nbi, bi;
  };
  static Fac fac(V br, V bi) { return {br, -bi, bi}; }
  static void mul(V ar, V ai, const Fac& f, V& pr, V& pi) {
    pr = ar * f.br + ai * f.nbi;
    pi = ai * f.br + ar * f.bi;
  }

  // A divisor b prepared by Smith's method: if |br| < |bi| ratio = br/bi, denom = br ratio + bi,
  // otherwise ratio = bi/br, denom = bi ratio + br.
  struct Div {
    I iml;
    V ratio, denom;
  };
  static Div divisor(V br, V bi) {
    Div d;
    d.iml = vabs(br) < vabs(bi);
    const V num = d.iml ? br : bi, den = d.iml ? bi : br;
    d.ratio = num / den;
    d.denom = num * d.ratio + den;
    return d;
  }
  // a/b: ((ar ratio + ai), (ai ratio - ar))/denom if |br| < |bi|, otherwise
  // ((ai ratio + ar), (ai - ar ratio))/denom.
  static void div(V ar, V ai, const Div& d, V& qr, V& qi) {
    const V x = d.iml ? ar : ai, y = d.iml ? ai : ar;
    const V tr = x * d.ratio + y;
    const V t1 = ai * d.ratio - ar;
    const V t2 = ai - ar * d.ratio;
    const V ti = d.iml ? t1 : t2;
    qr = tr / d.denom;
    qi = ti / d.denom;
  }

  // Factorises the W matrices held in (re, im) (entry (r, c) of lane l at re[N*c + r][l]) in
  // place into cdgemp's LU factors with implicit scaling and partial pivoting: ipiv[j] = the row
  // interchanged with row j at column j. The result is the lanes where cdgemp fails (all bits
  // set: a row of zeros or a zero pivot) or goes on (0).
  static I factor(V* re, V* im, I* ipiv) {
    const V zero = splat(0.0), one = splat(1.0);
    I fail = splat_i(0);

    // Implicit scaling: 1/(largest modulus) of every row; a row of zeros is singular.
    V vv[N];
    for (int i = 0; i < N; ++i) {
      V big2 = zero;
      for (int j = 0; j < N; ++j) {
        const V t = re[N * j + i] * re[N * j + i] + im[N * j + i] * im[N * j + i];
        big2 = t > big2 ? t : big2;
      }
      const V big = T::sqrt(big2);
      fail |= big <= zero;
      vv[i] = one / big;
    }

    // Crout's method, column by column.
    Fac vf[N];
    // A(i, j) minus the sum of A(i, k) * A(k, j) over k < kend (A(k, j) as the factors vf),
    // stored back and returned in sr, si.
    auto reduce = [&](int i, int j, int kend, V& sr, V& si) {
      sr = re[N * j + i];
      si = im[N * j + i];
      for (int k = 0; k < kend; ++k) {
        V pr, pi;
        mul(re[N * k + i], im[N * k + i], vf[k], pr, pi);
        sr = sr - pr;
        si = si - pi;
      }
      re[N * j + i] = sr;
      im[N * j + i] = si;
    };
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < j; ++i) {
        V sr, si;
        reduce(i, j, i, sr, si);
        vf[i] = fac(sr, si);
      }
      V big = zero, pivmod = zero;
      I imax = splat_i(j);
      for (int i = j; i < N; ++i) {
        V sr, si;
        reduce(i, j, j, sr, si);
        const V mod = T::sqrt(sr * sr + si * si);
        if (i == j) pivmod = mod;
        const V dum = vv[i] * mod;
        // ">=": among equally good candidates the last row wins.
        const I better = dum >= big;
        big = better ? dum : big;
        imax = better ? splat_i(i) : imax;
        pivmod = better ? mod : pivmod;
      }
      // Interchange rows j and imax in the lanes where they differ.
      for (int i = j + 1; i < N; ++i) {
        const I sw = imax == splat_i(i);
        if (!T::any(sw)) continue;
        swap_rows(sw, re, im, N, i, j);
        vv[i] = sw ? vv[j] : vv[i];
      }
      ipiv[j] = imax;
      fail |= pivmod <= zero;
      if (j < N - 1) {
        V rr, ri;
        div(one, zero, divisor(re[N * j + j], im[N * j + j]), rr, ri);
        const Fac f = fac(rr, ri);
        for (int i = j + 1; i < N; ++i) {
          V pr, pi;
          mul(re[N * j + i], im[N * j + i], f, pr, pi);
          re[N * j + i] = pr;
          im[N * j + i] = pi;
        }
      }
    }
    return fail;
  }

  // Inverts the W matrices held in (re, im): entry (r, c) of lane l at re[N*c + r][l]. On return
  // (re, im) hold the LU factors and (xr, xi) the inverses; the result is the lanes where
  // cdgemp succeeds (all bits set) or fails (0).
  static I invert(V* re, V* im, V* xr, V* xi) {
    I ipiv[N];
    const I fail = factor(re, im, ipiv);

    // The right-hand sides are the columns of the identity. cdgemp interchanges rows i and
    // ipiv[i] of them at step i of the forward substitution; rows below i are untouched until
    // then, so row i starts from row i of the identity permuted by all interchanges: 1 where
    // perm[i] = c, +0 elsewhere.
    I perm[N];
    for (int r = 0; r < N; ++r) perm[r] = splat_i(r);
    for (int i = 0; i < N; ++i) {
      I pi = perm[i];
      for (int r = i + 1; r < N; ++r) {
        const I sw = ipiv[i] == splat_i(r);
        const I pr = perm[r];
        perm[r] = sw ? pi : pr;
        pi = sw ? pr : pi;
      }
      perm[i] = pi;
    }
    // Forward substitution. cdgemp skips, in column c, the products with the rows above the
    // first row that is not zero. Those rows hold +0, and where every factor of L is finite the
    // skipped products are +-0: subtracting them from the running sum, which is then still its
    // starting value +0 or 1, changes no bit. So the products are skipped per lane only where L
    // holds a value that is not finite (whose product with 0 would be NaN).
    I bad = splat_i(0);
    const V inf = splat(__builtin_inf());
    for (int k = 0; k < N; ++k)
      for (int i = k + 1; i < N; ++i)
        bad |= ~((vabs(re[N * k + i]) < inf) & (vabs(im[N * k + i]) < inf));
    if (T::any(bad))
      forward<true>(re, im, perm, xr, xi);
    else
      forward<false>(re, im, perm, xr, xi);
    back<N>(re, im, xr, xi);
    return ~fail;
  }

  // Solves the W systems A X = B held in (re, im) (A) and (xr, xi) (B, M columns, entry (r, c)
  // at [N*c + r]) as cdgemp(A, B, N, M, 0.0, flag) does: on return (re, im) hold the LU factors
  // and (xr, xi) the solutions; the result is the lanes where cdgemp succeeds (all bits set) or
  // fails (0: those lanes hold meaningless values).
  template <int M>
  static I solve(V* re, V* im, V* xr, V* xi) {
    I ipiv[N];
    const I fail = factor(re, im, ipiv);
    // cdgemp interchanges rows i and ipiv[i] >= i of B at step i of the forward substitution,
    // when rows i and below are still untouched: the same as all interchanges first, in turn.
    for (int i = 0; i < N - 1; ++i)
      for (int r = i + 1; r < N; ++r) {
        const I sw = ipiv[i] == splat_i(r);
        if (!T::any(sw)) continue;
        swap_rows(sw, xr, xi, M, r, i);
      }
    // Forward substitution with the unit lower triangle. cdgemp leaves out, in column c, the
    // products with the rows above the first row whose result is not zero; those rows hold +-0,
    // and subtracting their products from a running sum that is still a -0 of B would turn it
    // into +0, so the products are left out per lane here as well: the product with row k
    // counts where some row up to k is not zero (seen, kept per row).
    const V zero = splat(0.0);
    I seen[M], act[N][M];
    for (int c = 0; c < M; ++c) seen[c] = splat_i(0);
    for (int i = 0; i < N; ++i) {
      V sr[M], si[M];
      for (int c = 0; c < M; ++c) {
        sr[c] = xr[N * c + i];
        si[c] = xi[N * c + i];
      }
      for (int k = 0; k < i; ++k) {
        const Fac f = fac(re[N * k + i], im[N * k + i]);
        for (int c = 0; c < M; ++c) {
          V pr, pi;
          mul(xr[N * c + k], xi[N * c + k], f, pr, pi);
          sr[c] = act[k][c] ? sr[c] - pr : sr[c];
          si[c] = act[k][c] ? si[c] - pi : si[c];
        }
      }
      for (int c = 0; c < M; ++c) {
        seen[c] |= (sr[c] != zero) | (si[c] != zero);
        act[i][c] = seen[c];
        xr[N * c + i] = sr[c];
        xi[N * c + i] = si[c];
      }
    }
    back<M>(re, im, xr, xi);
    return ~fail;
  }

  // Back substitution of M columns (xr, xi) with U in (re, im), each row divided by the prepared
  // diagonal entry of U.
  template <int M>
  static void back(const V* re, const V* im, V* xr, V* xi) {
    for (int i = N - 1; i >= 0; --i) {
      const Div d = divisor(re[N * i + i], im[N * i + i]);
      V sr[M], si[M];
      for (int c = 0; c < M; ++c) {
        sr[c] = xr[N * c + i];
        si[c] = xi[N * c + i];
      }
      for (int k = i + 1; k < N; ++k) {
        const Fac f = fac(re[N * k + i], im[N * k + i]);
        for (int c = 0; c < M; ++c) {
          V pr, pi;
          mul(xr[N * c + k], xi[N * c + k], f, pr, pi);
          sr[c] = sr[c] - pr;
          si[c] = si[c] - pi;
        }
      }
      for (int c = 0; c < M; ++c) div(sr[c], si[c], d, xr[N * c + i], xi[N * c + i]);
    }
  }

  // Forward substitution of the permuted identity with the unit lower triangle L in (re, im):
  // with `skip`, first[c] = the first row where column c is not zero (-1: none yet), and the
  // products with the rows above it are left out per lane, as in cdgemp.
  template <bool skip>
  static void forward(const V* re, const V* im, const I* perm, V* xr, V* xi) {
    const V zero = splat(0.0), one = splat(1.0);
    I first[N];
    for (int c = 0; c < N; ++c) first[c] = splat_i(-1);
    for (int i = 0; i < N; ++i) {
      V sr[N], si[N];
      for (int c = 0; c < N; ++c) {
        sr[c] = perm[i] == splat_i(c) ? one : zero;
        si[c] = zero;
      }
      for (int k = 0; k < i; ++k) {
        const Fac f = fac(re[N * k + i], im[N * k + i]);
        for (int c = 0; c < N; ++c) {
          V pr, pi;
          mul(xr[N * c + k], xi[N * c + k], f, pr, pi);
          if constexpr (skip) {
            const I act = (first[c] >= splat_i(0)) & (splat_i(k) >= first[c]);
            sr[c] = act ? sr[c] - pr : sr[c];
            si[c] = act ? si[c] - pi : si[c];
          } else {
            sr[c] = sr[c] - pr;
            si[c] = si[c] - pi;
          }
        }
      }
      for (int c = 0; c < N; ++c) {
        if constexpr (skip) {
          const I nz = (sr[c] != zero) | (si[c] != zero);
          first[c] = (first[c] < splat_i(0)) & nz ? splat_i(i) : first[c];
        }
        xr[N * c + i] = sr[c];
        xi[N * c + i] = si[c];
      }
    }
  }

  // Inverts the matrices m[0..count-1] (each 36 complex values as 72 doubles, (re, im)
  // interleaved, column-major) in place, W at a time; ok[s] = 1 where cdgemp succeeds, 0 where
  // it fails, and then m[s] becomes the identity.
  static void run(double* const* m, int* ok, int count) {
    double pad[2 * N * N];  // idle lanes of the last group invert the identity
    if (count % W != 0) {
      for (int e = 0; e < 2 * N * N; ++e) pad[e] = 0.0;
      for (int d = 0; d < N; ++d) pad[2 * (N + 1) * d] = 1.0;
    }
    for (int s = 0; s < count; s += W) {
      double* mat[W];
      for (int l = 0; l < W; ++l) mat[l] = s + l < count ? m[s + l] : pad;
      V re[N * N], im[N * N], xr[N * N], xi[N * N];
      // (re, im) pairs of W matrices to lanes and back: by the instruction set's own
      // transposition where it has one, else value by value (moves only, no arithmetic).
      if constexpr (requires { T::to_lanes(mat, re, im); }) {
        T::to_lanes(mat, re, im);
      } else {
        for (int e = 0; e < N * N; ++e) {
          for (int l = 0; l < W; ++l) {
            re[e][l] = mat[l][2 * e];
            im[e][l] = mat[l][2 * e + 1];
          }
        }
      }
      const I good = invert(re, im, xr, xi);
      if constexpr (requires { T::from_lanes(xr, xi, mat); }) {
        T::from_lanes(xr, xi, mat);  // idle lanes write to pad
      } else {
        for (int l = 0; l < W && s + l < count; ++l)
          if (good[l] != 0)
            for (int e = 0; e < N * N; ++e) {
              mat[l][2 * e] = xr[e][l];
              mat[l][2 * e + 1] = xi[e][l];
            }
      }
      for (int l = 0; l < W && s + l < count; ++l) {
        double* out = mat[l];
        if (good[l] != 0) {
          ok[s + l] = 1;
        } else {
          ok[s + l] = 0;
          for (int e = 0; e < 2 * N * N; ++e) out[e] = 0.0;
          for (int d = 0; d < N; ++d) out[2 * (N + 1) * d] = 1.0;
        }
      }
    }
  }
};

}  // namespace tirax
