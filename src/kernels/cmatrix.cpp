#include "kernels/cmatrix.hpp"

#include <cassert>
#include <utility>

namespace tirax {

void cdgemp(cplx* a, cplx* b, int n, int m, double eps, int& flag) {
  assert(n >= 1 && n <= CDGEMP_NMAX);
  // Work arrays: vv[i] = 1 / (largest modulus in row i), ipiv[j] = pivot row of column j.
  double vv[CDGEMP_NMAX];
  int ipiv[CDGEMP_NMAX];
  auto A = [a, n](int r, int c) -> cplx& { return a[n * c + r]; };

  // Implicit scaling: remember the size of every row; a row without any entry above eps
  // makes the matrix singular.
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) {
      const double t = cmod(A(i, j));
      if (t > big) big = t;
    }
    if (big <= eps) {
      flag = 0;
      return;
    }
    vv[i] = 1.0 / big;
  }

  // Crout's method, column by column.
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      cplx sum = A(i, j);
      for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      cplx sum = A(i, j);
      for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
      // ">=": among equally good candidates the last row wins.
      const double dum = vv[i] * cmod(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
      vv[imax] = vv[j];
    }
    ipiv[j] = imax;
    if (cmod(A(j, j)) <= eps) {
      flag = 0;
      return;
    }
    if (j < n - 1) {
      const cplx dum = 1.0 / A(j, j);
      for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
    }
  }

  // Forward and back substitution for every right-hand side.
  for (int c = 0; c < m; ++c) {
    cplx* bc = b + n * c;
    int first = -1;  // first non-zero entry of the permuted right-hand side
    for (int i = 0; i < n; ++i) {
      const int ip = ipiv[i];
      cplx sum = bc[ip];
      bc[ip] = bc[i];
      if (first >= 0) {
        for (int k = first; k < i; ++k) sum -= A(i, k) * bc[k];
      } else if (sum != cplx(0.0, 0.0)) {
        first = i;
      }
      bc[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
      cplx sum = bc[i];
      for (int k = i + 1; k < n; ++k) sum -= A(i, k) * bc[k];
      bc[i] = sum / A(i, i);
    }
  }
  flag = 1;
}

}  // namespace tirax
