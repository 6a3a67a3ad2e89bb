// Layer fundamental matrices: every column solves the layer equations, and the inverses invert.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/independent_bvp.hpp"
#include "kernels/ode_fixture.hpp"

namespace tirax {
namespace {

struct LayerCase {
  const char* name;
  double k, z;
  cplx la, mu;
  double rho, gfactor;
  bool nogravity;
};

const cplx kLa(3.0e10, 0.0), kMu(3.2e10, 0.0);
const cplx kLaC(3.4e10, 1.1e9), kMuC(2.6e10, -1.65e9);  // la + 2mu/3 kept real

// Buoyancy wavenumber s = |sqrt(X)|: about 3e-7 1/m for gfactor 1, 3e-4 for gfactor 1000.
const LayerCase kCases[] = {
    {"no buoyancy, real moduli, z=0", 1.0e-3, 0.0, kLa, kMu, 3000.0, 1.0, true},
    {"no buoyancy, real moduli", 1.0e-3, 2500.0, kLa, kMu, 3000.0, 1.0, true},
    {"no buoyancy, complex moduli", 4.0e-4, 7000.0, kLaC, kMuC, 2800.0, 1.0, true},
    {"buoyancy |s|>=k", 1.0e-7, 2.0e6, kLa, kMu, 3000.0, 1.0, false},
    {"buoyancy |s|>=k, strong", 1.0e-4, 9000.0, kLa, kMu, 3000.0, 1000.0, false},
    {"buoyancy |s|>=k, complex", 1.0e-4, 6000.0, kLaC, kMuC, 3000.0, 1000.0, false},
    {"buoyancy |s|<k, series, z=0", 1.0e-3, 0.0, kLa, kMu, 3000.0, 1000.0, false},
    {"buoyancy |s|<k, series", 1.0e-3, 20.0, kLa, kMu, 3000.0, 1000.0, false},
    {"buoyancy |s|<k, direct", 1.0e-3, 3000.0, kLa, kMu, 3000.0, 1000.0, false},
    {"buoyancy |s|<k, weak, series", 1.0e-4, 1.0e4, kLa, kMu, 3000.0, 1.0, false},
    {"buoyancy |s|<k, weak, direct", 1.0e-4, 1.0e5, kLaC, kMuC, 3000.0, 1.0, false},
    {"buoyancy |s|<k, complex, direct", 2.0e-3, 1500.0, kLaC, kMuC, 2500.0, 1000.0, false},
};

// Each column of E(z), multiplied back by its growth exp(+-kz), must satisfy dy/dz = A y.
// The derivative is a fourth-order centred difference in z.
TEST(Kogmat, ColumnsSolveTheLayerEquations) {
  for (const LayerCase& c : kCases) {
    const auto a = testing::psv_coefficients<double>(c.k, c.la, c.mu, c.rho, c.gfactor,
                                                     !c.nogravity);
    auto column = [&](double z, int col, cplx* y) {
      Mat6 e;
      kogmat(e, c.k, z, c.la, c.mu, c.rho, c.gfactor, c.nogravity);
      const double growth = std::exp(col % 2 == 0 ? c.k * z : -c.k * z);
      for (int r = 0; r < 6; ++r) y[r] = e[6 * col + r] * growth;
    };
    const double h = 2.0e-3 / c.k;
    for (int col = 0; col < 6; ++col) {
      cplx y[6], ym2[6], ym1[6], yp1[6], yp2[6];
      column(c.z, col, y);
      column(c.z - 2 * h, col, ym2);
      column(c.z - h, col, ym1);
      column(c.z + h, col, yp1);
      column(c.z + 2 * h, col, yp2);
      double norm = 0.0;
      for (int r = 0; r < 6; ++r) norm += std::abs(y[r]);
      ASSERT_GT(norm, 0.0) << c.name << " column " << col;
      for (int r = 0; r < 6; ++r) {
        const cplx dy = (ym2[r] - 8.0 * ym1[r] + 8.0 * yp1[r] - yp2[r]) / (12.0 * h);
        cplx ay(0.0, 0.0);
        double scale = 0.0;
        for (int j = 0; j < 6; ++j) {
          ay += a[6 * j + r] * y[j];
          scale += std::abs(a[6 * j + r]) * std::abs(y[j]);
        }
        // natural size of a derivative: k times the size of the component along the stencil
        for (const cplx* v : {ym2, ym1, y, yp1, yp2}) scale = std::max(scale, c.k * std::abs(v[r]));
        EXPECT_LE(std::abs(dy - ay), 1e-8 * scale + 1e-300)
            << c.name << ": column " << col << " row " << r << " dy " << dy << " Ay " << ay;
      }
    }
  }
}

// Sharper than the finite difference: the columns at depth z must be the exact propagator
// exp(A z) (a long-double matrix exponential) applied to the columns at z = 0, up to the growth
// factors exp(+-kz) that the matrix divides out.
TEST(Kogmat, ColumnsFollowTheExactPropagator) {
  using testing::CL;
  using testing::LD;
  for (const LayerCase& c : kCases) {
    if (c.z == 0.0) continue;
    testing::Layer<6> lay;
    lay.a = testing::psv_coefficients<LD>(c.k, CL(c.la), CL(c.mu), c.rho, c.gfactor, !c.nogravity);
    const LD kmu = c.k * std::abs(c.mu), gp = FOURPIG * c.rho;
    lay.d = {1, kmu, 1, kmu, gp / c.k, gp};
    for (double z : {c.z, -c.z}) {
      const auto p = lay.propagator(z);
      Mat6 e0, ez;
      kogmat(e0, c.k, 0.0, c.la, c.mu, c.rho, c.gfactor, c.nogravity);
      kogmat(ez, c.k, z, c.la, c.mu, c.rho, c.gfactor, c.nogravity);
      for (int col = 0; col < 6; ++col) {
        const LD growth = std::exp(LD(col % 2 == 0 ? c.k * z : -c.k * z));
        for (int r = 0; r < 6; ++r) {
          CL want = 0;
          LD scale = 0;
          for (int j = 0; j < 6; ++j) {
            want += p[6 * j + r] * CL(e0[6 * col + j]);
            scale += std::abs(p[6 * j + r]) * std::abs(CL(e0[6 * col + j]));
          }
          const LD err = std::abs(CL(ez[6 * col + r]) * growth - want);
          EXPECT_LE(double(err), 1e-12 * double(scale))
              << c.name << " z=" << z << ": column " << col << " row " << r;
        }
      }
    }
  }
}

// |E^-1 E - I| relative to the sizes of the products that form each entry.
void expect_inverse(const Mat6& e, const Mat6& ei, const std::string& what) {
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) {
      cplx p(0.0, 0.0);
      double scale = 0.0;
      for (int j = 0; j < 6; ++j) {
        p += ei[6 * j + r] * e[6 * c + j];
        scale += std::abs(ei[6 * j + r]) * std::abs(e[6 * c + j]);
      }
      const cplx expect = r == c ? 1.0 : 0.0;
      EXPECT_LE(std::abs(p - expect), 1e-12 * std::max(scale, 1.0))
          << what << " entry (" << r << "," << c << ") = " << p;
    }
}

TEST(Kogmat, InverseTimesMatrixIsIdentity) {
  std::ostringstream out;
  Diagnostics diag;
  diag.out = &out;
  for (const LayerCase& c : kCases) {
    for (double z : {c.z, -0.5 * c.z, c.z + 3.0 / c.k}) {
      Mat6 e, ei;
      kogmat(e, c.k, z, c.la, c.mu, c.rho, c.gfactor, c.nogravity);
      kogmativ(ei, c.k, z, c.la, c.mu, c.rho, c.gfactor, c.nogravity, diag);
      expect_inverse(e, ei, std::string(c.name) + " z=" + std::to_string(z));
      kogmatref(e, c.k, z, c.la, c.mu);
      kogmativref(ei, c.k, z, c.la, c.mu);
      expect_inverse(e, ei, std::string("reference ") + c.name + " z=" + std::to_string(z));
    }
  }
  EXPECT_EQ(diag.nwarn, 0);
  EXPECT_EQ(out.str(), "");
}

// The reference matrix: P-SV columns without gravity, plus SH solutions exp(+-kz) of the
// toroidal equations (checked like the P-SV columns, here with an exact derivative).
TEST(Kogmat, ReferenceShColumnsAreExponentials) {
  const double k = 7.0e-4;
  for (double z : {0.0, 1200.0, -800.0}) {
    Mat6 e;
    kogmatref(e, k, z, kLaC, kMuC);
    const auto a = testing::sh_coefficients<double>(k, kMuC);
    for (int col : {4, 5}) {
      const double sgn = col == 4 ? 1.0 : -1.0;
      // y = column * exp(sgn k z) has dy/dz = sgn k y, which must equal A y
      const cplx w = e[6 * col + 4], t = e[6 * col + 5];
      EXPECT_LE(std::abs(sgn * k * w - a[2] * t), 1e-15 * std::abs(k * w));
      EXPECT_LE(std::abs(sgn * k * t - a[1] * w), 1e-15 * std::abs(k * t));
      for (int r = 0; r < 4; ++r) EXPECT_EQ(e[6 * col + r], cplx(0.0, 0.0));
    }
  }
}

// A fluid layer (mu = 0) with buoyancy has an all-zero shear-stress row: the solver cannot
// invert it, kogmativ warns once and hands back the identity.
TEST(Kogmat, SingularLayerWarnsAndReturnsIdentity) {
  std::ostringstream out;
  Diagnostics diag;
  diag.out = &out;
  Mat6 ei;
  ei.fill(cplx(5.0, 5.0));
  kogmativ(ei, 1.0e-3, 100.0, cplx(2.2e9, 0.0), cplx(0.0, 0.0), 1000.0, 1.0, false, diag);
  EXPECT_EQ(out.str(), std::string(" ") + msg::WARN_KOGMATIV + "\n");
  EXPECT_EQ(diag.nwarn, 1);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(ei[6 * c + r], r == c ? cplx(1.0, 0.0) : cplx(0.0, 0.0));
}

}  // namespace
}  // namespace tirax
