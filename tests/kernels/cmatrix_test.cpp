// Complex matrix helpers: solutions checked by their residuals, pivoting by the factors it leaves.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "kernels/cmatrix.hpp"

namespace tirax {
namespace {

// Random systems of the orders the kernels use, with entries spread over many decades per row
// (as in the layer matrices): the residual of every solution is at rounding level.
TEST(Cdgemp, SolvesBadlyScaledSystems) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0), e(-8.0, 8.0);
  for (int n : {1, 2, 3, 6})
    for (int trial = 0; trial < 50; ++trial) {
      const int m = 1 + trial % 6;
      std::array<cplx, 36> a, a0;
      std::array<cplx, 36> b, b0;
      for (int r = 0; r < n; ++r) {
        const double rs = std::pow(10.0, e(gen));
        for (int c = 0; c < n; ++c) a[n * c + r] = rs * cplx(u(gen), u(gen));
      }
      for (int i = 0; i < n * m; ++i) b[i] = cplx(u(gen), u(gen));
      a0 = a;
      b0 = b;
      int flag = -1;
      cdgemp(a.data(), b.data(), n, m, 0.0, flag);
      ASSERT_EQ(flag, 1);
      for (int j = 0; j < m; ++j)
        for (int r = 0; r < n; ++r) {
          cplx res = -b0[n * j + r];
          double scale = std::abs(b0[n * j + r]);
          for (int c = 0; c < n; ++c) {
            res += a0[n * c + r] * b[n * j + c];
            scale += std::abs(a0[n * c + r]) * std::abs(b[n * j + c]);
          }
          EXPECT_LE(std::abs(res), 1e-13 * scale) << "n " << n << " trial " << trial;
        }
    }
}

TEST(Cdgemp, ReportsSingularMatricesAndLeavesTheRightHandSides) {
  struct Case {
    const char* name;
    std::array<cplx, 4> a;  // 2x2 column-major
  };
  const Case cases[] = {
      {"zero row", {cplx(1.0, 2.0), 0.0, cplx(3.0, 0.0), 0.0}},
      {"dependent rows (1,2),(2,4)", {1.0, 2.0, 2.0, 4.0}},
      {"zero matrix", {0.0, 0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    std::array<cplx, 4> a = c.a;
    std::array<cplx, 6> b = {cplx(1.0, 1.0), 2.0, 3.0, 4.0, 5.0, 6.0};
    const auto b0 = b;
    int flag = -1;
    cdgemp(a.data(), b.data(), 2, 3, 0.0, flag);
    EXPECT_EQ(flag, 0) << c.name;
    EXPECT_EQ(b, b0) << c.name;
  }
  // a threshold: every row whose largest entry is not above it is singular
  std::array<cplx, 4> a = {1.0e-3, 0.0, 0.0, 1.0};
  std::array<cplx, 2> b = {1.0, 1.0};
  int flag = -1;
  cdgemp(a.data(), b.data(), 2, 1, 1.0e-3, flag);
  EXPECT_EQ(flag, 0);
}

// Among pivot candidates of equal scaled size the later row wins. For [[1, 1], [1, -1]] that
// swaps the rows, which shows in the factor left in A: U(1,1) = 2 instead of -2.
TEST(Cdgemp, EqualPivotCandidatesTakeTheLaterRow) {
  std::array<cplx, 4> a = {1.0, 1.0, 1.0, -1.0};
  std::array<cplx, 2> b = {3.0, 1.0};
  int flag = -1;
  cdgemp(a.data(), b.data(), 2, 1, 0.0, flag);
  ASSERT_EQ(flag, 1);
  EXPECT_EQ(a[0], cplx(1.0, 0.0));   // pivot of column 0
  EXPECT_EQ(a[2], cplx(-1.0, 0.0));  // U(0,1) comes from the swapped row (1, -1)
  EXPECT_EQ(a[3], cplx(2.0, 0.0));   // U(1,1) = 1 - 1*(-1)
  EXPECT_EQ(b[0], cplx(2.0, 0.0));
  EXPECT_EQ(b[1], cplx(1.0, 0.0));
  // The comparison is on entries scaled by their row's largest modulus: in [[1e-3, 1e-6],
  // [1, 1e6]] row 0 is the better pivot (1 against 1e-6) although its entry is smaller.
  std::array<cplx, 4> s = {1.0e-3, 1.0, 1.0e-6, 1.0e6};
  std::array<cplx, 2> sb = {1.0, 1.0};
  cdgemp(s.data(), sb.data(), 2, 1, 0.0, flag);
  ASSERT_EQ(flag, 1);
  EXPECT_EQ(s[0], cplx(1.0e-3, 0.0));
}

// Leading zeros of the permuted right-hand side are skipped; the result is the same as for a
// right-hand side whose leading entries are tiny instead of zero (to first order).
TEST(Cdgemp, RightHandSideWithLeadingZeros) {
  const std::array<cplx, 9> a0 = {cplx(4.0, 1.0), 2.0, 1.0, 1.0, cplx(5.0, -1.0), 2.0,
                                   0.5,           1.0, cplx(3.0, 2.0)};
  std::array<cplx, 9> a = a0;
  std::array<cplx, 6> b = {0.0, 0.0, cplx(1.0, 1.0), 1.0e-300, 0.0, cplx(1.0, 1.0)};
  int flag = -1;
  cdgemp(a.data(), b.data(), 3, 2, 0.0, flag);
  ASSERT_EQ(flag, 1);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(b[r].real(), b[3 + r].real(), 1e-15 * std::abs(b[r]));
    EXPECT_NEAR(b[r].imag(), b[3 + r].imag(), 1e-15 * std::abs(b[r]));
    cplx res = r == 2 ? -cplx(1.0, 1.0) : cplx(0.0, 0.0);
    for (int c = 0; c < 3; ++c) res += a0[3 * c + r] * b[c];
    EXPECT_LE(std::abs(res), 1e-15);
  }
}

TEST(Cmatmul, ProductsAndEdgeSizes) {
  const std::array<cplx, 6> a = {1.0, cplx(0.0, 1.0), 2.0, 3.0, 4.0, cplx(1.0, -1.0)};  // 2x3
  const std::array<cplx, 3> x = {1.0, cplx(0.0, 2.0), -1.0};                            // 3x1
  std::array<cplx, 2> c = {99.0, 99.0};
  cmatmul(a.data(), x.data(), 2, 3, 1, c.data());
  EXPECT_EQ(c[0], cplx(1.0, 0.0) + cplx(0.0, 4.0) - cplx(4.0, 0.0));
  EXPECT_EQ(c[1], cplx(0.0, 1.0) + cplx(0.0, 6.0) - cplx(1.0, -1.0));
  cmatmul(a.data(), x.data(), 2, 0, 1, c.data());  // empty inner dimension
  EXPECT_EQ(c[0], cplx(0.0, 0.0));
  EXPECT_EQ(c[1], cplx(0.0, 0.0));
  std::array<cplx, 2> d = {5.0, 6.0};
  ccopy(a.data(), d.data(), 0);
  EXPECT_EQ(d[0], cplx(5.0, 0.0));
  ccopy(a.data(), d.data(), 2);
  EXPECT_EQ(d[1], a[1]);
}

}  // namespace
}  // namespace tirax
