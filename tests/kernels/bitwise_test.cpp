// The kernels' fast arithmetic gives the bits of the plain formulation: prepared divisors and
// two-lane products equal the compiler's complex operators, cdgemp equals the column-by-column
// elimination with one complex division per entry, and a propagation step equals its plain
// matrix products. Results stay byte-identical to the straightforward code only because of
// this, so every comparison here is on the bits (the sign of a zero included).
//
// The reference code uses the complex operators as the kernels are compiled: this file gets
// the kernels' -fcx-fortran-rules (tests/CMakeLists.txt, GCC only); with another compiler the
// operators divide by another algorithm and the comparisons are skipped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "kernels/carith.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogpsv.hpp"

namespace tirax {
namespace {

#ifndef TIRAX_CX_FORTRAN_RULES
#define SKIP_UNLESS_SAME_OPERATORS() \
  GTEST_SKIP() << "complex operators not compiled as the kernels are"
#else
#define SKIP_UNLESS_SAME_OPERATORS() (void)0
#endif

bool same_bits(const cplx& a, const cplx& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <std::size_t n>
::testing::AssertionResult same_bits(const std::array<cplx, n>& a, const std::array<cplx, n>& b) {
  for (std::size_t i = 0; i < n; ++i)
    if (!same_bits(a[i], b[i]))
      return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

// Complex numbers over many decades, both signs, with exact zeros (also -0) in either part,
// equal parts and parts of very different size (a subnormal Smith ratio).
std::vector<cplx> sample_values() {
  std::vector<cplx> v = {cplx(1.0, 0.0),   cplx(0.0, 1.0),    cplx(-0.0, 2.0),
                         cplx(3.0, -0.0),  cplx(-2.5, 2.5),   cplx(7.0, -7.0),
                         cplx(1e-300, 1.0), cplx(1.0, -1e-300), cplx(0.0, 0.0),
                         cplx(-0.0, -0.0), cplx(1e150, -3e149), cplx(-4e-150, 5e-151)};
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> u(-1.0, 1.0), e(-60.0, 60.0);
  for (int i = 0; i < 400; ++i) {
    const double s = std::pow(10.0, e(gen));
    v.emplace_back(s * u(gen), s * std::pow(10.0, e(gen) / 10.0) * u(gen));
  }
  return v;
}

TEST(KernelArithmetic, PreparedDivisorsAndTwoLaneProductsGiveTheOperatorsBits) {
  SKIP_UNLESS_SAME_OPERATORS();
  const std::vector<cplx> v = sample_values();
  for (std::size_t j = 0; j < v.size(); ++j) {
    const cplx b = v[j];
    const CDivisor d(b);
    const VFactor f(b);
    if (b != cplx(0.0, 0.0)) {
      EXPECT_TRUE(same_bits(crecip(d), 1.0 / b)) << b;
    }
    for (std::size_t i = 0; i < v.size(); i += 7) {
      const cplx a = v[(i + j) % v.size()];
      if (b != cplx(0.0, 0.0)) {
        EXPECT_TRUE(same_bits(cdiv(a, d), a / b)) << a << " / " << b;
      }
      EXPECT_TRUE(same_bits(vcplx(vmul(vload(a), f)), a * b)) << a << " * " << b;
      EXPECT_TRUE(same_bits(vcplx(vscale(vload(a), b.real())), a * b.real()));
    }
  }
}

// The elimination as written once, one column after the other, every quotient a complex
// division: the reference for the bits of cdgemp.
void plain_cdgemp(cplx* a, cplx* b, int n, int m, double eps, int& flag) {
  double vv[6];
  int ipiv[6];
  auto A = [a, n](int r, int c) -> cplx& { return a[n * c + r]; };
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, cmod(A(i, j)));
    if (big <= eps) {
      flag = 0;
      return;
    }
    vv[i] = 1.0 / big;
  }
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
      if (vv[i] * cmod(sum) >= big) {
        big = vv[i] * cmod(sum);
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
    const cplx dum = 1.0 / A(j, j);
    for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
  }
  for (int c = 0; c < m; ++c) {
    cplx* bc = b + n * c;
    int first = -1;
    for (int i = 0; i < n; ++i) {
      cplx sum = bc[ipiv[i]];
      bc[ipiv[i]] = bc[i];
      if (first >= 0)
        for (int k = first; k < i; ++k) sum -= A(i, k) * bc[k];
      else if (sum != cplx(0.0, 0.0))
        first = i;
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

// Orders 2 and 6 with 0 (elimination only), 4 and 6 right-hand sides as the kernels call it, and
// counts that take the other paths through the substitution (1, 5 = 4 + 1, 11 = 6 + 4 + 1);
// right-hand sides with leading zeros (the identity) and signed zeros; badly scaled rows; and
// singular matrices.
TEST(KernelArithmetic, CdgempGivesTheBitsOfThePlainElimination) {
  SKIP_UNLESS_SAME_OPERATORS();
  std::mt19937_64 gen(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0), e(-12.0, 12.0);
  for (int n : {2, 6})
    for (int m : {0, 1, 4, 5, 6, 11})
      for (int trial = 0; trial < 40; ++trial) {
        std::array<cplx, 36> a{};
        std::array<cplx, 66> b{};
        for (int r = 0; r < n; ++r) {
          const double rs = std::pow(10.0, e(gen));
          for (int c = 0; c < n; ++c) a[n * c + r] = rs * cplx(u(gen), u(gen));
        }
        if (trial % 10 == 9) a[n + 1] = 0.0, a[1] = 0.0;  // row 1 of the first two columns
        if (trial % 10 == 8)
          for (int c = 0; c < n; ++c) a[n * c] = 0.0;  // a zero row: singular
        for (int c = 0; c < m; ++c)
          for (int r = 0; r < n; ++r) {
            if (trial % 3 == 0)
              b[n * c + r] = r == c % n ? 1.0 : 0.0;
            else if (trial % 3 == 1 && r < c % n)
              b[n * c + r] = r % 2 ? cplx(-0.0, 0.0) : cplx(0.0, -0.0);
            else
              b[n * c + r] = cplx(u(gen), u(gen));
          }
        auto a1 = a, a2 = a;
        auto b1 = b, b2 = b;
        int f1 = -1, f2 = -1;
        cdgemp(a1.data(), b1.data(), n, m, 0.0, f1);
        plain_cdgemp(a2.data(), b2.data(), n, m, 0.0, f2);
        ASSERT_EQ(f1, f2) << "n " << n << " m " << m << " trial " << trial;
        EXPECT_TRUE(same_bits(a1, a2)) << "n " << n << " m " << m << " trial " << trial;
        EXPECT_TRUE(same_bits(b1, b2)) << "n " << n << " m " << m << " trial " << trial;
      }
}

// The propagation step as written once with full matrix products: Y' = (B Y) S^-1 with the
// cofactor inverse, its dominant rows set to the identity and the others damped, Y := A Y'.
void plain_prop_step(const Mat6& a, const Mat6& b, Mat63& y, Mat63& yr, double eps, int grow,
                     bool rescale_yr) {
  Mat63 t, tp;
  Mat3 s, si;
  cmatmul(b.data(), y.data(), 6, 6, 3, t.data());
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) s[3 * c + r] = t[6 * c + 2 * r + grow];
  auto S = [&s](int r, int c) { return s[3 * c + r]; };
  const cplx cof[9] = {S(1, 1) * S(2, 2) - S(1, 2) * S(2, 1), S(1, 2) * S(2, 0) - S(1, 0) * S(2, 2),
                       S(1, 0) * S(2, 1) - S(1, 1) * S(2, 0), S(0, 2) * S(2, 1) - S(0, 1) * S(2, 2),
                       S(0, 0) * S(2, 2) - S(0, 2) * S(2, 0), S(0, 1) * S(2, 0) - S(0, 0) * S(2, 1),
                       S(0, 1) * S(1, 2) - S(0, 2) * S(1, 1), S(0, 2) * S(1, 0) - S(0, 0) * S(1, 2),
                       S(0, 0) * S(1, 1) - S(0, 1) * S(1, 0)};
  const cplx det = S(0, 0) * cof[0] + S(0, 1) * cof[1] + S(0, 2) * cof[2];
  for (int i = 0; i < 9; ++i) si[i] = cof[i] / det;
  cmatmul(t.data(), si.data(), 6, 3, 3, tp.data());
  if (rescale_yr) {
    Mat63 w;
    cmatmul(yr.data(), si.data(), 6, 3, 3, w.data());
    for (int i = 0; i < 18; ++i) yr[i] = eps * w[i];
  }
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      tp[6 * c + 2 * r + grow] = r == c ? 1.0 : 0.0;
      tp[6 * c + 2 * r + 1 - grow] *= eps * eps;
    }
  cmatmul(a.data(), tp.data(), 6, 6, 3, y.data());
}

// Dense solution sets and the sparse unit solutions the propagation starts from, downward and
// upward, with and without the receiver snapshot, with a damping that underflows to 0 too.
// The shortcut of the complex exponential for arguments whose imaginary part is 0, subnormal or
// tiny: the library's bits at the edges of the case (709 and just above, the underflow of
// exp, infinities and NaN, signed zeros) and over the whole range of real parts.
TEST(KernelArithmetic, ComplexExponentialShortcutGivesTheLibrarysBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double dmin = std::numeric_limits<double>::min();
  const double re[] = {0.0,   -0.0,    1.0,    -1.0,   1e-300, -1e-300, 708.9, 709.0,
                       709.5, 710.0,   1400.0, 2200.0, -745.0, -746.0,  -1e308, 1e308,
                       inf,   -inf,    nan,    0.5,    -0.75,  3.25e-9, 42.0,   -300.0};
  const double im[] = {0.0,         -0.0, dmin,  -dmin,      dmin / 4.0, -dmin / 3.0,
                       dmin * 1.0001, 1e-300, -1e-20, 0.5, inf, nan};
  std::vector<cplx> x;
  for (double r : re)
    for (double i : im) x.emplace_back(r, i);
  std::mt19937_64 gen(20261218);
  std::uniform_real_distribution<double> u(-800.0, 800.0);
  for (int n = 0; n < 200000; ++n) {
    const double r = u(gen);
    x.emplace_back(r, 0.0);
    x.emplace_back(r / 1e6, -0.0);
    x.emplace_back(r, dmin * (u(gen) / 800.0));
  }
  for (const cplx& v : x) {
    const cplx a = std::exp(v), b = cexp_lib(v);
    // NaN results: the same NaN-ness in each part (the payload is not part of the output)
    if (std::isnan(a.real()) || std::isnan(a.imag())) {
      EXPECT_EQ(std::isnan(a.real()), std::isnan(b.real())) << v;
      EXPECT_EQ(std::isnan(a.imag()), std::isnan(b.imag())) << v;
      continue;
    }
    ASSERT_TRUE(same_bits(a, b)) << v << ": " << a << " vs " << b;
  }
}

TEST(KernelArithmetic, PropagationStepGivesTheBitsOfThePlainProducts) {
  SKIP_UNLESS_SAME_OPERATORS();
  std::mt19937_64 gen(4242);
  std::uniform_real_distribution<double> u(-1.0, 1.0), e(-6.0, 6.0);
  auto random = [&](auto& m) {
    for (cplx& v : m) v = std::pow(10.0, e(gen)) * cplx(u(gen), u(gen));
  };
  for (int trial = 0; trial < 200; ++trial) {
    Mat6 a, b;
    Mat63 y, yr;
    random(a);
    random(b);
    random(y);
    random(yr);
    if (trial % 4 == 0) {
      y.fill(cplx(0.0, 0.0));  // unit U (with surface stress and potential), unit V, potential
      y[0] = 1.0, y[1] = -9820.0, y[5] = -8.38579e-7, y[8] = 1.0, y[16] = 1.0, y[17] = 1e-3;
    }
    const double eps = trial % 10 == 5 ? 1e-170 : std::exp(-3.0 * (u(gen) + 1.0));
    const int grow = trial % 2;
    const bool rescale = trial % 3 != 0;
    Mat63 y2 = y, yr2 = yr;
    plain_prop_step(a, b, y2, yr2, eps, grow, rescale);
    // the scalar step and, where the processor has it, the AVX2 step (two rows at once)
    for (LaneSet lanes : {LaneSet::scalar, LaneSet::avx2}) {
      if (!lane_set_available(lanes)) continue;
      Mat63 y1 = y, yr1 = yr;
      prop_step(a, b, y1, yr1, eps, grow, rescale, lanes);
      EXPECT_TRUE(same_bits(y1, y2)) << "trial " << trial << " lanes " << static_cast<int>(lanes);
      EXPECT_TRUE(same_bits(yr1, yr2)) << "trial " << trial << " lanes " << static_cast<int>(lanes);
    }
  }
}

}  // namespace
}  // namespace tirax
