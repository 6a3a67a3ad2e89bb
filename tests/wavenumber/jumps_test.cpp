// Source discontinuity vectors.
#include <gtest/gtest.h>

#include "kernels/layer_fixture.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace tirax {
namespace {

constexpr double TWOPI_TRUNCATED = 6.28318530717958;  // the jumps divide by this 2*pi

// Expected entries for a Poisson solid (la = mu): kappa/(la + 2mu) = 5/9, mu/(la + 2mu) = 1/3.
// [8*t + i] -> (J0, J1/mu), with f = kscale / 2pi.
TEST(Jumps, PoissonSolidValuesAndZeros) {
  const double mu = 3.0e10, kscale = 2.5;
  const double f = kscale / TWOPI_TRUNCATED;
  Jumps j;
  rjumps(kscale, cplx(mu, 0.0), cplx(mu, 0.0), j);
  std::array<cplx, 32> j0{}, j1{};
  j0[8 * EXPLOSION + 0] = -f * 5.0 / 9.0;
  j1[8 * EXPLOSION + 3] = 2.0 * mu * (-f * 5.0 / 9.0);
  j1[8 * STRIKE_SLIP + 3] = f * mu;
  j1[8 * STRIKE_SLIP + 5] = -f * mu;
  j0[8 * DIP_SLIP + 2] = -f;
  j0[8 * DIP_SLIP + 4] = -f;
  j0[8 * CLVD + 0] = -f / 3.0;
  j1[8 * CLVD + 3] = 5.0 / 6.0 * f * mu;
  for (int e = 0; e < 32; ++e) {
    EXPECT_NEAR(j.rjump0[e].real(), j0[e].real(), 1e-15 * std::abs(j0[e])) << e;
    EXPECT_NEAR(j.rjump1[e].real(), j1[e].real(), 1e-15 * std::abs(j1[e])) << e;
    EXPECT_EQ(j.rjump0[e].imag(), 0.0);
    EXPECT_EQ(j.rjump1[e].imag(), 0.0);
    if (j0[e] == cplx(0.0, 0.0)) {
      EXPECT_EQ(j.rjump0[e], cplx(0.0, 0.0)) << e;
    }
    if (j1[e] == cplx(0.0, 0.0)) {
      EXPECT_EQ(j.rjump1[e], cplx(0.0, 0.0)) << e;
    }
    // rjumps leaves the layered-model jumps alone
    EXPECT_EQ(j.sjump0[e], cplx(0.0, 0.0));
    EXPECT_EQ(j.sjump1[e], cplx(0.0, 0.0));
  }
  EXPECT_EQ(j.rjump0[8 * DIP_SLIP + 2], cplx(-kscale / TWOPI_TRUNCATED, 0.0));
}

// sjumps takes the complex moduli of the model layer that holds the source sublayer and gives
// the same vectors as rjumps with those moduli.
TEST(Jumps, ModelJumpsUseTheSourceLayer) {
  const LayerModel m = testing::make_model({{1000.0, 5000.0, 2900.0, 2600.0},
                                            {2000.0, 6000.0, 3464.0, 2700.0, 0.0, 1.0e18, 1.0},
                                            {0.0, 7000.0, 4000.0, 3200.0}});
  Moduli mod;
  complex_moduli(m, cplx(2.0e-9, 5.0e-9), RunMode::relaxed, mod);
  for (double zs : {0.0, 1000.0, 2500.0, 3000.0, 5000.0}) {
    const Sublayers sub = testing::make_sublayers(m, 0.0, zs);
    Jumps a, b;
    sjumps(m, sub, mod, 1.0, a);
    const int l = zs < 1000.0 ? 0 : zs < 3000.0 ? 1 : 2;
    rjumps(1.0, mod.la_c[l], mod.mu_c[l], b);
    EXPECT_EQ(a.sjump0, b.rjump0) << zs;
    EXPECT_EQ(a.sjump1, b.rjump1) << zs;
    for (int t = 0; t < 4; ++t) {  // no source disturbs the potential or the gravity directly
      EXPECT_EQ(a.sjump0[8 * t + 6], cplx(0.0, 0.0));
      EXPECT_EQ(a.sjump0[8 * t + 7], cplx(0.0, 0.0));
      EXPECT_EQ(a.sjump1[8 * t + 6], cplx(0.0, 0.0));
      EXPECT_EQ(a.sjump1[8 * t + 7], cplx(0.0, 0.0));
    }
    if (l == 1) {
      EXPECT_NE(a.sjump1[8 * STRIKE_SLIP + 3].imag(), 0.0);
    }
  }
}

}  // namespace
}  // namespace tirax
