#pragma once
// Small dense complex matrix helpers of the kernel routines.
//
// All matrices are column-major and densely stored: entry (r, c) of a matrix with n rows is
// element [n*c + r] (0-based). There is no leading-dimension argument.
#include <cmath>

#include "common/types.hpp"

namespace tirax {

// Largest order cdgemp accepts (the kernels solve systems of order 2 and 6).
inline constexpr int CDGEMP_NMAX = 6;

// Solves A*X = B for m right-hand sides by Crout LU decomposition with implicit (row-scaled)
// partial pivoting. A (n x n) is destroyed; B (n x m) holds X on success. flag = 1 on
// success, 0 when a row of A has no entry above eps or a pivot is not above eps; on failure
// B is untouched and A partly decomposed. n <= CDGEMP_NMAX; with m = 0 only the decomposition
// (and its singularity test) is made.
void cdgemp(cplx* a, cplx* b, int n, int m, double eps, int& flag);

// C (n x p) = A (n x m) * B (m x p). C is cleared first and must not overlap A or B.
inline void cmatmul(const cplx* a, const cplx* b, int n, int m, int p, cplx* c) {
  for (int i = 0; i < n * p; ++i) c[i] = cplx(0.0, 0.0);
  for (int col = 0; col < p; ++col) {
    cplx* cc = c + n * col;
    for (int k = 0; k < m; ++k) {
      const cplx bk = b[m * col + k];
      const cplx* ak = a + n * k;
      for (int r = 0; r < n; ++r) cc[r] += ak[r] * bk;
    }
  }
}

// Copies n complex values; nothing happens for n <= 0.
inline void ccopy(const cplx* src, cplx* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}

// Modulus sqrt(re^2 + im^2), written out (the pivot choice of cdgemp depends on it).
inline double cmod(const cplx& z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

}  // namespace tirax
