// Complex moduli of the Burgers body against the series compliance of its elements.
#include <gtest/gtest.h>

#include <complex>

#include "kernels/layer_fixture.hpp"
#include "model/rheology.hpp"

namespace tirax {
namespace {

using LD = long double;
using CL = std::complex<LD>;

LayerModel one_layer(double etk, double etm, double alpha) {
  // vp 6000, vs 3464, rho 2700: la ~ 3.24e10, mu ~ 3.24e10
  return testing::make_model({{0.0, 6000.0, 3464.0, 2700.0, etk, etm, alpha}});
}

const cplx kFreqs[] = {cplx(1.0e-9, 0.0), cplx(3.0e-9, 2.0e-8), cplx(1.0e-7, -4.0e-6),
                       cplx(1.0e-12, 1.0e-10), cplx(0.5, 100.0)};

// The elements of a Burgers body are in series, so compliances add:
//   1/(mu_c - residual) = 1/mu + 1/(etm s) + 1/(mu_k + etk s),  mu_k = alpha mu / (1 - alpha),
// where a missing element contributes nothing. Evaluated independently in long double.
TEST(ComplexModuli, ComplianceOfElementsInSeries) {
  struct Case {
    const char* name;
    double etk, etm, alpha;
    bool maxwell_residual;  // Maxwell-only: residual mu*1e-6, elastic part reduced by it
  };
  const Case cases[] = {
      {"Maxwell", 0.0, 1.0e18, 1.0, true},
      {"Maxwell (Kelvin with alpha = 1 is inactive)", 1.0e17, 1.0e18, 1.0, true},
      {"standard linear solid", 1.0e17, 0.0, 0.4, false},
      {"Burgers", 1.0e17, 1.0e19, 0.6, false},
  };
  for (const Case& c : cases) {
    const LayerModel m = one_layer(c.etk, c.etm, c.alpha);
    const LD mu = m.mu[0];
    for (cplx s : kFreqs) {
      Moduli mod;
      complex_moduli(m, s, RunMode::relaxed, mod);
      const CL sl(s);
      CL want;
      if (c.maxwell_residual) {
        const LD mup = mu * (1 - LD(1e-6));
        want = mu * LD(1e-6) + LD(1) / (LD(1) / mup + LD(1) / (LD(c.etm) * sl));
      } else {
        const LD muk = LD(c.alpha) * mu / (1 - LD(c.alpha));
        CL comp = LD(1) / mu + LD(1) / (muk + LD(c.etk) * sl);
        LD residual = 0;
        if (c.etm > 0) {
          comp += LD(1) / (LD(c.etm) * sl);
          residual = mu * LD(1e-6);
        }
        want = residual + LD(1) / comp;
      }
      EXPECT_LE(std::abs(CL(mod.mu_c[0]) - want), 1e-14L * std::abs(want)) << c.name << " s " << s;
      // only the shear modulus relaxes
      const cplx bulk = mod.la_c[0] + 2.0 / 3.0 * mod.mu_c[0];
      EXPECT_NEAR(bulk.real(), m.la[0] + 2.0 / 3.0 * m.mu[0], 1e-15 * m.la[0]) << c.name;
      EXPECT_NEAR(bulk.imag(), 0.0, 1e-15 * m.la[0]) << c.name;
    }
  }
}

TEST(ComplexModuli, RelaxedAndUnrelaxedLimits) {
  const cplx s0(0.0, 0.0), sbig(0.0, 1.0e12);
  struct Case {
    const char* name;
    double etk, etm, alpha;
    cplx s;
    double mu_factor;  // expected mu_c / mu
  };
  const Case cases[] = {
      {"Maxwell fully relaxed", 0.0, 1.0e18, 1.0, s0, 1.0e-6},
      {"Maxwell unrelaxed", 0.0, 1.0e18, 1.0, sbig, 1.0},
      {"standard linear solid relaxed", 1.0e17, 0.0, 0.5, s0, 0.5},
      {"Burgers relaxed", 1.0e17, 1.0e19, 0.5, s0, 1.0e-6},
      {"Burgers unrelaxed", 1.0e17, 1.0e19, 0.5, sbig, 1.0 + 1.0e-6},
  };
  for (const Case& c : cases) {
    const LayerModel m = one_layer(c.etk, c.etm, c.alpha);
    Moduli mod;
    complex_moduli(m, c.s, RunMode::relaxed, mod);
    EXPECT_NEAR(mod.mu_c[0].real(), c.mu_factor * m.mu[0], 1e-9 * c.mu_factor * m.mu[0]) << c.name;
    EXPECT_NEAR(mod.mu_c[0].imag(), 0.0, 1e-9 * m.mu[0] * std::max(c.mu_factor, 1e-3)) << c.name;
  }
  // the relaxed Maxwell layer keeps its bulk modulus
  const LayerModel m = one_layer(0.0, 1.0e18, 1.0);
  Moduli mod;
  complex_moduli(m, s0, RunMode::relaxed, mod);
  EXPECT_DOUBLE_EQ(mod.la_c[0].real(), m.la[0] + 2.0 / 3.0 * m.mu[0] * (1.0 - 1.0e-6));
}

TEST(ComplexModuli, ElasticLayersAndCoseismicMode) {
  const LayerModel m = testing::make_model({{1000.0, 5000.0, 2900.0, 2600.0},
                                            {2000.0, 6000.0, 3464.0, 2700.0, 1.0e17, 1.0e19, 0.5},
                                            {0.0, 7000.0, 4000.0, 3200.0, 0.0, 1.0e18, 1.0}});
  Moduli mod;
  complex_moduli(m, cplx(1.0e-8, 3.0e-8), RunMode::coseismic,
                 mod);  // coseismic: elastic everywhere
  for (int l = 0; l < m.nlay; ++l) {
    EXPECT_EQ(mod.mu_c[l], cplx(m.mu[l], 0.0));
    EXPECT_EQ(mod.la_c[l], cplx(m.la[l], 0.0));
  }
  complex_moduli(m, cplx(1.0e-8, 3.0e-8), RunMode::relaxed, mod);
  EXPECT_EQ(mod.mu_c[0], cplx(m.mu[0], 0.0));  // elastic layer untouched by s
  EXPECT_NE(mod.mu_c[1].imag(), 0.0);
  EXPECT_NE(mod.mu_c[2].imag(), 0.0);
}

// A fluid profile line (mu = 0) has no shear strength at any frequency, also where the
// Maxwell formula would divide zero by zero.
TEST(ComplexModuli, FluidLayerHasZeroShearModulus) {
  LayerModel m = testing::make_model({{0.0, 1500.0, 0.0, 1000.0, 0.0, 1.0e18, 1.0}});
  for (cplx s : {cplx(0.0, 0.0), cplx(1.0e-8, 1.0e-8)}) {
    Moduli mod;
    complex_moduli(m, s, RunMode::relaxed, mod);
    EXPECT_EQ(mod.mu_c[0], cplx(0.0, 0.0));
    EXPECT_EQ(mod.la_c[0], cplx(m.la[0], 0.0));
  }
}

}  // namespace
}  // namespace tirax
