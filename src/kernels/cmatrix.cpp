#include "kernels/cmatrix.hpp"

#include <cassert>
#include <type_traits>
#include <utility>

#include "kernels/carith.hpp"

namespace tirax {

namespace {

// Squared modulus re^2 + im^2. The modulus is its square root, and since the square root is
// correctly rounded and monotonic, sqrt(max of squares) is bit for bit the max of the moduli.
inline double cmod2(const cplx& z) { return z.real() * z.real() + z.imag() * z.imag(); }

// Calls f(std::integral_constant<int, c>()) for c = 0..M-1, unrolled at compile time, so that
// small arrays indexed by c stay in registers.
template <int M, class F>
inline void unroll(F&& f) {
  [&]<int... c>(std::integer_sequence<int, c...>) {
    (f(std::integral_constant<int, c>()), ...);
  }(std::make_integer_sequence<int, M>());
}

// Forward and back substitution of M right-hand sides (b, N x M) with the LU factors in a, the
// pivot rows ipiv and the prepared diagonal of U.
template <int N, int M>
void substitute(const cplx* a, cplx* b, const int* ipiv, const CDivisor* diag) {
  auto A = [a](int r, int c) -> const cplx& { return a[N * c + r]; };
  auto B = [b](int r, int c) -> cplx& { return b[N * c + r]; };
  int first[M];  // first non-zero entry of each permuted right-hand side
  unroll<M>([&](auto c) { first[c] = -1; });
  for (int i = 0; i < N; ++i) {
    const int ip = ipiv[i];
    v2d sum[M];
    unroll<M>([&](auto c) {
      sum[c] = vload(B(ip, c));
      B(ip, c) = B(i, c);
    });
    for (int k = 0; k < i; ++k) {
      const VFactor aik(A(i, k));
      unroll<M>([&](auto c) {
        if (first[c] >= 0 && k >= first[c]) sum[c] -= vmul(vload(B(k, c)), aik);
      });
    }
    unroll<M>([&](auto c) {
      if (first[c] < 0 && (sum[c][0] != 0.0 || sum[c][1] != 0.0)) first[c] = i;
      vstore(B(i, c), sum[c]);
    });
  }
  for (int i = N - 1; i >= 0; --i) {
    v2d sum[M];
    unroll<M>([&](auto c) { sum[c] = vload(B(i, c)); });
    for (int k = i + 1; k < N; ++k) {
      const VFactor aik(A(i, k));
      unroll<M>([&](auto c) { sum[c] -= vmul(vload(B(k, c)), aik); });
    }
    unroll<M>([&](auto c) { vstore(B(i, c), vdiv(sum[c], diag[i])); });
  }
}

// cdgemp for a fixed order N (the kernels solve orders 2 and 6). Every entry gets the operations
// of the textbook elimination in their order; the products run on both parts of a complex
// number at once, the modulus of the chosen pivot is kept from the pivot search, and 1/pivot
// and the diagonal of U are prepared once as divisors (carith.hpp).
template <int N>
void cdgemp_n(cplx* a, cplx* b, int m, double eps, int& flag) {
  // Work arrays: vv[i] = 1 / (largest modulus in row i), ipiv[j] = pivot row of column j.
  double vv[N];
  int ipiv[N];
  auto A = [a](int r, int c) -> cplx& { return a[N * c + r]; };

  // Implicit scaling: remember the size of every row; a row without any entry above eps
  // makes the matrix singular.
  for (int i = 0; i < N; ++i) {
    double big2 = 0.0;
    for (int j = 0; j < N; ++j) {
      const double t = cmod2(A(i, j));
      if (t > big2) big2 = t;
    }
    const double big = std::sqrt(big2);
    if (big <= eps) {
      flag = 0;
      return;
    }
    vv[i] = 1.0 / big;
  }

  // Crout's method, column by column. vf[k] holds the finished A(k, j) of the current column
  // as a product factor.
  VFactor vf[N];
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < j; ++i) {
      v2d sum = vload(A(i, j));
      for (int k = 0; k < i; ++k) sum -= vmul(vload(A(i, k)), vf[k]);
      vstore(A(i, j), sum);
      vf[i] = VFactor(A(i, j));
    }
    double big = 0.0;
    int imax = j;
    double pivmod = 0.0;  // modulus of the pivot candidate in row imax
    for (int i = j; i < N; ++i) {
      v2d sum = vload(A(i, j));
      for (int k = 0; k < j; ++k) sum -= vmul(vload(A(i, k)), vf[k]);
      vstore(A(i, j), sum);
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
      for (int k = 0; k < N; ++k) std::swap(A(imax, k), A(j, k));
      vv[imax] = vv[j];
    }
    ipiv[j] = imax;
    if (pivmod <= eps) {
      flag = 0;
      return;
    }
    if (j < N - 1) {
      const VFactor dum(crecip(CDivisor(A(j, j))));
      for (int i = j + 1; i < N; ++i) vstore(A(i, j), vmul(vload(A(i, j)), dum));
    }
  }

  // Forward and back substitution for every right-hand side. The columns are independent;
  // they are carried along together (row by row, 6 or 4 at a time), so that the work of one
  // column overlaps the latency of another. Every entry still gets the same operations
  // in the same order as one column after the other.
  CDivisor diag[N];  // the diagonal of U divides every column: prepared once
  if (m > 0)
    for (int i = 0; i < N; ++i) diag[i] = CDivisor(A(i, i));
  int c0 = 0;
  for (; c0 + 6 <= m; c0 += 6) substitute<N, 6>(a, b + N * c0, ipiv, diag);
  for (; c0 + 4 <= m; c0 += 4) substitute<N, 4>(a, b + N * c0, ipiv, diag);
  for (; c0 < m; ++c0) substitute<N, 1>(a, b + N * c0, ipiv, diag);
  flag = 1;
}

}  // namespace

void cdgemp(cplx* a, cplx* b, int n, int m, double eps, int& flag) {
  assert(n >= 1 && n <= CDGEMP_NMAX);
  switch (n) {
    case 1: cdgemp_n<1>(a, b, m, eps, flag); break;
    case 2: cdgemp_n<2>(a, b, m, eps, flag); break;
    case 3: cdgemp_n<3>(a, b, m, eps, flag); break;
    case 4: cdgemp_n<4>(a, b, m, eps, flag); break;
    case 5: cdgemp_n<5>(a, b, m, eps, flag); break;
    default: cdgemp_n<6>(a, b, m, eps, flag); break;
  }
}

}  // namespace tirax
