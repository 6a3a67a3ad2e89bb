// Complex half-space point-source solution: reference vectors of the real-valued solution,
// analytic continuation to complex alpha, derivatives and the traction-free surface.
#include "wavenumber/cdc3d0.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {
namespace {

// The closed-form point source divides by the double nearest to 2 pi, 6.283185307179586.
static_assert(TWO_PI_DOUBLE == 6.283185307179586);

struct RefRow {
  double in[10];
  double out[12];
  int iret;
};

std::vector<RefRow> read_reference() {
  std::ifstream f(std::string(TIRAX_SOURCE_DIR) + "/tests/wavenumber/data/dc3d0_reference.tsv");
  std::vector<RefRow> rows;
  std::string line;
  std::getline(f, line);  // header
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    std::istringstream is(line);
    RefRow r{};
    for (double& v : r.in) is >> v;
    for (double& v : r.out) is >> v;
    is >> r.iret;
    rows.push_back(r);
  }
  return rows;
}

double kind_scale(const double* v, int lo, int hi) {
  double m = 0;
  for (int i = lo; i < hi; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

TEST(Cdc3d0, ReproducesRealValuedReferenceRows) {
  const auto rows = read_reference();
  ASSERT_EQ(rows.size(), 61u);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const RefRow& r = rows[n];
    SCOPED_TRACE(testing::Message() << "row " << n + 1);
    Vec12 u;
    const int iret = cdc3d0(cplx(r.in[0], 0.0), r.in[1], r.in[2], r.in[3], r.in[4], r.in[5],
                            cplx(r.in[6], 0.0), cplx(r.in[7], 0.0), cplx(r.in[8], 0.0),
                            cplx(r.in[9], 0.0), u);
    EXPECT_EQ(iret, r.iret);
    // Displacements (0..2) and derivatives (3..11) are compared on the scale of their kind:
    // some entries are small remainders of cancelling terms.
    const double scale[2] = {kind_scale(r.out, 0, 3), kind_scale(r.out, 3, 12)};
    for (int i = 0; i < 12; ++i) {
      const double sc = scale[i < 3 ? 0 : 1];
      const double tol = sc > 0 ? 1e-12 * sc : 1e-30;
      EXPECT_NEAR(u[i].real(), r.out[i], tol) << "entry " << i;
      EXPECT_EQ(u[i].imag(), 0.0) << "entry " << i;
    }
  }
}

TEST(Cdc3d0, PositiveZIsFatalWithItsMessage) {
  Vec12 u;
  try {
    cdc3d0(cplx(0.6, 0), 1.0, 2.0, 1e-3, 5.0, 30.0, cplx(1, 0), 0.0, 0.0, 0.0, u);
    FAIL() << "no error thrown";
  } catch (const TiraxError& e) {
    EXPECT_STREQ(e.what(), msg::ERR_CDC3D0_Z);
  }
}

// Arbitrary complex medium and potencies used by the continuation and physics checks.
const cplx ALPHA_C(0.71, -0.13);
struct Point {
  double x, y, z, depth, dip;
};
const Point POINTS[] = {{1.3, -0.7, -0.4, 2.0, 30.0},
                        {-0.5, 1.1, 0.0, 1.5, 63.5},
                        {0.0, 0.0, -0.5, 1.2, 90.0},   // on the source axis
                        {2.5, 0.4, -3.0, 1.0, 0.0}};   // below the source
const cplx POTS[4] = {cplx(1.0, 0.3), cplx(-0.4, 0.8), cplx(0.7, -0.2), cplx(0.5, 0.5)};

Vec12 eval(cplx alpha, const Point& p, int k, double dx = 0, double dy = 0, double dz = 0) {
  cplx pot[4] = {0.0, 0.0, 0.0, 0.0};
  pot[k] = POTS[k];
  Vec12 u;
  EXPECT_EQ(cdc3d0(alpha, p.x + dx, p.y + dy, p.z + dz, p.depth, p.dip, pot[0], pot[1], pot[2],
                   pot[3], u),
            0);
  return u;
}

// The solution depends on alpha only through 1, alpha and 1/alpha, so three evaluations with
// real alpha determine it at any complex alpha. This checks the complex arithmetic against the
// real-valued path.
TEST(Cdc3d0, ComplexAlphaIsTheAnalyticContinuationOfRealAlpha) {
  const double al[3] = {0.55, 0.7, 0.9};
  for (const Point& p : POINTS)
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "x=" << p.x << " dip=" << p.dip << " pot" << k + 1);
      Vec12 ur[3];
      for (int j = 0; j < 3; ++j) ur[j] = eval(cplx(al[j], 0.0), p, k);
      const Vec12 uc = eval(ALPHA_C, p, k);
      // a*u(a) is a quadratic polynomial in a: Lagrange interpolation through the three
      // real alphas, evaluated at the complex one.
      for (int i = 0; i < 12; ++i) {
        cplx au = 0.0;
        for (int j = 0; j < 3; ++j) {
          cplx lj = 1.0;
          for (int l = 0; l < 3; ++l)
            if (l != j) lj *= (ALPHA_C - al[l]) / (al[j] - al[l]);
          au += al[j] * ur[j][i] * lj;
        }
        const cplx expect = au / ALPHA_C;
        double scale = 0;
        for (int j = (i < 3 ? 0 : 3); j < (i < 3 ? 3 : 12); ++j)
          scale = std::max(scale, std::abs(uc[j]));
        EXPECT_NEAR(std::abs(uc[i] - expect), 0.0, 1e-10 * scale) << "entry " << i;
      }
    }
}

TEST(Cdc3d0, GradientEntriesAreDerivativesOfDisplacement) {
  const double h = 1e-4;
  for (const Point& p : POINTS)
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "x=" << p.x << " dip=" << p.dip << " pot" << k + 1);
      const Vec12 u = eval(ALPHA_C, p, k);
      double scale = 0;
      for (int j = 3; j < 12; ++j) scale = std::max(scale, std::abs(u[j]));
      // One-sided in z at the surface (z must stay <= 0).
      const double zp = p.z == 0.0 ? 0.0 : h, zm = p.z == 0.0 ? -2 * h : -h;
      const Vec12 xp = eval(ALPHA_C, p, k, h), xm = eval(ALPHA_C, p, k, -h);
      const Vec12 yp = eval(ALPHA_C, p, k, 0, h), ym = eval(ALPHA_C, p, k, 0, -h);
      const Vec12 zpv = eval(ALPHA_C, p, k, 0, 0, zp), zmv = eval(ALPHA_C, p, k, 0, 0, zm);
      const Vec12 zc = eval(ALPHA_C, p, k, 0, 0, -h);
      for (int a = 0; a < 3; ++a) {
        const cplx ddx = (xp[a] - xm[a]) / (2 * h);
        const cplx ddy = (yp[a] - ym[a]) / (2 * h);
        // At the surface: second-order one-sided difference (3 f0 - 4 f1 + f2) / 2h.
        const cplx ddz = p.z == 0.0 ? (3.0 * u[a] - 4.0 * zc[a] + zmv[a]) / (2 * h)
                                    : (zpv[a] - zmv[a]) / (2 * h);
        EXPECT_NEAR(std::abs(u[3 + a] - ddx), 0.0, 1e-6 * scale) << "d/dx of " << a;
        EXPECT_NEAR(std::abs(u[6 + a] - ddy), 0.0, 1e-6 * scale) << "d/dy of " << a;
        EXPECT_NEAR(std::abs(u[9 + a] - ddz), 0.0, 1e-6 * scale) << "d/dz of " << a;
      }
    }
}

TEST(Cdc3d0, FreeSurfaceIsTractionFreeWithComplexModuli) {
  // lambda/mu from alpha = (la + mu)/(la + 2 mu).
  const cplx lam = (2.0 * ALPHA_C - 1.0) / (1.0 - ALPHA_C);  // per unit mu
  for (const double dip : {0.0, 30.0, 90.0, 121.0})
    for (int k = 0; k < 4; ++k) {
      const Point p{0.8, -1.7, 0.0, 1.4, dip};
      const Vec12 u = eval(ALPHA_C, p, k);
      const cplx div = u[3] + u[7] + u[11];
      const cplx sxz = u[9] + u[5], syz = u[10] + u[8], szz = lam * div + 2.0 * u[11];
      double scale = 0;
      for (int j = 3; j < 12; ++j) scale = std::max(scale, std::abs(u[j]));
      EXPECT_LT(std::abs(sxz), 1e-12 * scale) << dip << " pot" << k + 1;
      EXPECT_LT(std::abs(syz), 1e-12 * scale) << dip << " pot" << k + 1;
      EXPECT_LT(std::abs(szz), 1e-12 * scale * std::abs(lam)) << dip << " pot" << k + 1;
    }
}

TEST(Cdc3d0, ZeroPotenciesAndSourcePoint) {
  Vec12 u;
  EXPECT_EQ(cdc3d0(ALPHA_C, 1.0, 1.0, -1.0, 2.0, 45.0, 0.0, 0.0, 0.0, 0.0, u), 0);
  for (const cplx& v : u) EXPECT_EQ(v, cplx(0.0, 0.0));
  // Within 1e-6 of the source counts as the source itself.
  EXPECT_EQ(cdc3d0(ALPHA_C, 5e-7, -5e-7, -2.0 + 5e-7, 2.0, 45.0, 1.0, 1.0, 1.0, 1.0, u), 1);
  for (const cplx& v : u) EXPECT_EQ(v, cplx(0.0, 0.0));
}

}  // namespace
}  // namespace tirax
