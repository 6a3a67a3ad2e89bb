#pragma once
// An independent solution of the layered boundary-value problem, in long double:
//  - layer propagators are matrix exponentials exp(A h) of the layer equations (Taylor series
//    with scaling and squaring, on a diagonally balanced A so that all entries are O(k));
//  - the half-space condition keeps the invariant subspace of A whose solutions decay with
//    depth, found with the matrix sign function (Newton iteration), not from eigenvectors;
//  - the surface conditions, and the source as a jump of the state vector from just below to
//    just above the source depth, are imposed directly in one linear system.
// Nothing here uses the kernel routines of the library.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "kernels/ode_fixture.hpp"

namespace tirax::testing {

using LD = long double;
using CL = std::complex<LD>;

// Column-major N x C matrix.
template <int R, int C>
using MatL = std::array<CL, R * C>;

template <int R, int K, int C>
MatL<R, C> mul(const MatL<R, K>& a, const MatL<K, C>& b) {
  MatL<R, C> c{};
  for (int j = 0; j < C; ++j)
    for (int k = 0; k < K; ++k)
      for (int i = 0; i < R; ++i) c[R * j + i] += a[R * k + i] * b[K * j + k];
  return c;
}

template <int N>
MatL<N, N> eye() {
  MatL<N, N> e{};
  for (int i = 0; i < N; ++i) e[(N + 1) * i] = 1;
  return e;
}

// Solves a x = b by Gauss elimination with partial pivoting (largest modulus).
template <int N, int C>
MatL<N, C> solve(MatL<N, N> a, MatL<N, C> b) {
  for (int j = 0; j < N; ++j) {
    int p = j;
    for (int i = j + 1; i < N; ++i)
      if (std::abs(a[N * j + i]) > std::abs(a[N * j + p])) p = i;
    for (int c = 0; c < N; ++c) std::swap(a[N * c + j], a[N * c + p]);
    for (int c = 0; c < C; ++c) std::swap(b[N * c + j], b[N * c + p]);
    for (int i = j + 1; i < N; ++i) {
      const CL f = a[N * j + i] / a[N * j + j];
      for (int c = j; c < N; ++c) a[N * c + i] -= f * a[N * c + j];
      for (int c = 0; c < C; ++c) b[N * c + i] -= f * b[N * c + j];
    }
  }
  for (int c = 0; c < C; ++c)
    for (int i = N - 1; i >= 0; --i) {
      CL s = b[N * c + i];
      for (int k = i + 1; k < N; ++k) s -= a[N * k + i] * b[N * c + k];
      b[N * c + i] = s / a[N * i + i];
    }
  return b;
}

template <int N>
LD norm1(const MatL<N, N>& a) {
  LD m = 0;
  for (int c = 0; c < N; ++c) {
    LD s = 0;
    for (int r = 0; r < N; ++r) s += std::abs(a[N * c + r]);
    m = std::max(m, s);
  }
  return m;
}

// exp(a) by a Taylor series on a / 2^s (norm below 1/4) and s squarings.
template <int N>
MatL<N, N> expm(MatL<N, N> a) {
  int s = 0;
  LD nrm = norm1<N>(a);
  while (nrm > 0.25L) {
    nrm /= 2;
    ++s;
  }
  const LD f = std::ldexp(LD(1), -s);
  for (CL& v : a) v *= f;
  MatL<N, N> sum = eye<N>(), term = eye<N>();
  for (int n = 1; n <= 40; ++n) {
    term = mul<N, N, N>(term, a);
    for (CL& v : term) v /= LD(n);
    for (int i = 0; i < N * N; ++i) sum[i] += term[i];
  }
  for (int i = 0; i < s; ++i) sum = mul<N, N, N>(sum, sum);
  return sum;
}

// One homogeneous layer of the problem: A in physical units and a diagonal balancing d, so
// that exp(A h) = D exp(D^-1 A D h) D^-1 is formed on a matrix with entries of order k.
template <int N>
struct Layer {
  LD top, bot;  // depths [m]; bot = infinity for the half-space
  MatL<N, N> a;
  std::array<LD, N> d;

  MatL<N, N> balanced() const {
    MatL<N, N> b;
    for (int c = 0; c < N; ++c)
      for (int r = 0; r < N; ++r) b[N * c + r] = a[N * c + r] * d[c] / d[r];
    return b;
  }
  MatL<N, N> propagator(LD h) const {
    MatL<N, N> b = balanced();
    for (CL& v : b) v *= h;
    MatL<N, N> e = expm<N>(b);
    for (int c = 0; c < N; ++c)
      for (int r = 0; r < N; ++r) e[N * c + r] *= d[r] / d[c];
    return e;
  }
};

// Orthonormal basis (in balanced units, mapped back with d) of the subspace of solutions of the
// half-space that decay with depth: range of (I - sign(A))/2.
template <int N>
MatL<N, N / 2> decaying_basis(const Layer<N>& hs, LD k) {
  constexpr int M = N / 2;
  MatL<N, N> z = hs.balanced();
  for (CL& v : z) v /= k;
  for (int it = 0; it < 100; ++it) {
    const MatL<N, N> zi = solve<N, N>(z, eye<N>());
    MatL<N, N> zn;
    LD diff = 0, size = 0;
    for (int i = 0; i < N * N; ++i) {
      zn[i] = (z[i] + zi[i]) / LD(2);
      diff = std::max(diff, std::abs(zn[i] - z[i]));
      size = std::max(size, std::abs(zn[i]));
    }
    z = zn;
    if (diff <= 1e-17L * size) break;
  }
  MatL<N, N> p = eye<N>();
  for (int i = 0; i < N * N; ++i) p[i] = (p[i] - z[i]) / LD(2);
  // Gram-Schmidt with column pivoting picks M orthonormal vectors spanning the range.
  MatL<N, M> q{};
  for (int m = 0; m < M; ++m) {
    int best = 0;
    LD bn = -1;
    for (int c = 0; c < N; ++c) {
      LD n2 = 0;
      for (int r = 0; r < N; ++r) n2 += std::norm(p[N * c + r]);
      if (n2 > bn) bn = n2, best = c;
    }
    const LD nrm = std::sqrt(bn);
    for (int r = 0; r < N; ++r) q[N * m + r] = p[N * best + r] / nrm;
    for (int c = 0; c < N; ++c) {
      CL dot = 0;
      for (int r = 0; r < N; ++r) dot += std::conj(q[N * m + r]) * p[N * c + r];
      for (int r = 0; r < N; ++r) p[N * c + r] -= dot * q[N * m + r];
    }
  }
  for (int m = 0; m < M; ++m)
    for (int r = 0; r < N; ++r) q[N * m + r] *= hs.d[r];
  return q;
}

// The layered problem: layers from the surface down, the last one the half-space.
template <int N>
struct Stack {
  std::vector<Layer<N>> layers;

  // Propagator of the state vector from depth z1 to depth z2 (either direction).
  MatL<N, N> prop(LD z1, LD z2) const {
    MatL<N, N> p = eye<N>();
    if (z2 >= z1) {
      for (const Layer<N>& l : layers) {
        const LD h = std::min(z2, l.bot) - std::max(z1, l.top);
        if (h > 0) p = mul<N, N, N>(l.propagator(h), p);
      }
    } else {
      for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const LD h = std::min(z1, it->bot) - std::max(z2, it->top);
        if (h > 0) p = mul<N, N, N>(it->propagator(-h), p);
      }
    }
    return p;
  }

  // State vectors at zrec for four sources with jumps (y above - y below at zs) = jump.
  // surface: N x N/2 basis of the states allowed at z = 0. At zrec = zs the two one-sided
  // limits are averaged.
  MatL<N, 4> solve_bvp(LD k, const MatL<N, N / 2>& surface, LD zs, LD zrec,
                       const MatL<N, 4>& jump) const {
    constexpr int M = N / 2;
    const Layer<N>& hs = layers.back();
    const MatL<N, M> up = mul<N, N, M>(prop(0, zs), surface);
    const MatL<N, M> lo = mul<N, N, M>(prop(hs.top, zs), decaying_basis<N>(hs, k));
    MatL<N, N> sys;
    for (int i = 0; i < N * M; ++i) {
      sys[i] = up[i];
      sys[N * M + i] = -lo[i];
    }
    const MatL<N, 4> x = solve<N, 4>(sys, jump);
    MatL<M, 4> xu, xl;
    for (int j = 0; j < 4; ++j)
      for (int c = 0; c < M; ++c) {
        xu[M * j + c] = x[N * j + c];
        xl[M * j + c] = x[N * j + M + c];
      }
    const MatL<N, 4> above = mul<N, M, 4>(up, xu);  // y(zs-)
    const MatL<N, 4> below = mul<N, M, 4>(lo, xl);  // y(zs+)
    if (zrec < zs) return mul<N, N, 4>(prop(zs, zrec), above);
    if (zrec > zs) return mul<N, N, 4>(prop(zs, zrec), below);
    MatL<N, 4> mean;
    for (int i = 0; i < N * 4; ++i) mean[i] = (above[i] + below[i]) / LD(2);
    return mean;
  }
};

}  // namespace tirax::testing
