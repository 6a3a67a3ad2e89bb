// The kernels against the same boundary-value problem solved another way (matrix exponentials
// in long double, decaying subspace from the matrix sign function, conditions imposed directly).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kernels/independent_bvp.hpp"
#include "kernels/kernel_case.hpp"
#include "kernels/ode_fixture.hpp"

namespace tirax {
namespace {

using testing::CL;
using testing::LD;
using testing::LayerSpec;
using testing::MatL;
using testing::Stack;

// P-SV stack (state U, sigma, V, tau, Phi, Q) of the model with moduli mod.
Stack<6> psv_stack(const LayerModel& m, const Moduli& mod, double k, double gfactor, bool gravity) {
  Stack<6> st;
  LD top = 0;
  for (int l = 0; l < m.nlay; ++l) {
    testing::Layer<6> lay;
    lay.top = top;
    lay.bot = l + 1 < m.nlay ? top + m.thick[l] : std::numeric_limits<LD>::infinity();
    lay.a = testing::psv_coefficients<LD>(k, CL(mod.la_c[l]), CL(mod.mu_c[l]), m.rho[l], gfactor,
                                          gravity);
    const LD kmu = k * std::abs(mod.mu_c[l]), gp = FOURPIG * m.rho[l];
    lay.d = {1, kmu, 1, kmu, gp / k, gp};
    st.layers.push_back(lay);
    top = lay.bot;
  }
  return st;
}

// SH stack (state W, T).
Stack<2> sh_stack(const LayerModel& m, const Moduli& mod, double k) {
  Stack<2> st;
  LD top = 0;
  for (int l = 0; l < m.nlay; ++l) {
    testing::Layer<2> lay;
    lay.top = top;
    lay.bot = l + 1 < m.nlay ? top + m.thick[l] : std::numeric_limits<LD>::infinity();
    lay.a = testing::sh_coefficients<LD>(k, CL(mod.mu_c[l]));
    lay.d = {1, k * std::abs(mod.mu_c[l])};
    st.layers.push_back(lay);
    top = lay.bot;
  }
  return st;
}

// The reduced kernel vector from independent solutions of the layered and reference problems.
Kern independent_kern(const testing::KernelSetup& ks, double k, double zrec, double zs) {
  const LayerModel& m = ks.model;
  const bool gravity = !(1.0e-6 * k > ks.gfactor * ks.buoymax);

  // Surface: sigma = -rho_w g' U (water load) or 0, tau = 0, and the potential continues into
  // a field exp(kz) outside with the load's mass: Q = kPhi - 4 pi G rho_w U.
  const bool load = ks.surfwater == 0;
  MatL<6, 3> surf{};
  surf[0] = 1;
  surf[1] = load ? -LD(RHO_WATER) * LD(G0) * ks.gfactor : 0;
  surf[5] = load ? -LD(FOURPIG) * LD(RHO_WATER) : 0;
  surf[6 + 2] = 1;
  surf[12 + 4] = 1;
  surf[12 + 5] = k;
  MatL<2, 1> surf_sh{CL(1), CL(0)};

  MatL<6, 4> jp;
  MatL<2, 4> jsh;
  const int rows[6] = {0, 1, 2, 3, 6, 7};
  for (int t = 0; t < 4; ++t) {
    for (int r = 0; r < 6; ++r)
      jp[6 * t + r] = CL(ks.jumps.sjump0[8 * t + rows[r]]) + LD(k) * CL(ks.jumps.sjump1[8 * t + rows[r]]);
    for (int r = 0; r < 2; ++r)
      jsh[2 * t + r] = CL(ks.jumps.sjump0[8 * t + 4 + r]) + LD(k) * CL(ks.jumps.sjump1[8 * t + 4 + r]);
  }
  const MatL<6, 4> ypsv = psv_stack(m, ks.mod, k, ks.gfactor, gravity).solve_bvp(k, surf, zs, zrec, jp);
  const MatL<2, 4> ysh = sh_stack(m, ks.mod, k).solve_bvp(k, surf_sh, zs, zrec, jsh);

  // Reference: homogeneous half-space with the receiver layer's moduli, no gravity, no load.
  LayerModel hm;
  hm.nlay = 1;
  hm.rho[0] = m.rho[0];
  Moduli hmod;
  hmod.la_c[0] = ks.la_ref();
  hmod.mu_c[0] = ks.mu_ref();
  MatL<6, 3> free_surf{};
  free_surf[0] = 1;
  free_surf[6 + 2] = 1;
  free_surf[12 + 4] = 1;
  free_surf[12 + 5] = k;
  MatL<6, 4> jr{};
  MatL<2, 4> jrsh;
  for (int t = 0; t < 4; ++t) {
    for (int r = 0; r < 4; ++r)
      jr[6 * t + r] = CL(ks.jumps.rjump0[8 * t + r]) + LD(k) * CL(ks.jumps.rjump1[8 * t + r]);
    for (int r = 0; r < 2; ++r)
      jrsh[2 * t + r] = CL(ks.jumps.rjump0[8 * t + 4 + r]) + LD(k) * CL(ks.jumps.rjump1[8 * t + 4 + r]);
  }
  const MatL<6, 4> rpsv = psv_stack(hm, hmod, k, 0.0, false).solve_bvp(k, free_surf, zs, zrec, jr);
  const MatL<2, 4> rsh = sh_stack(hm, hmod, k).solve_bvp(k, surf_sh, zs, zrec, jrsh);

  // density just above the receiver level
  double rho_above = m.rho[0], top = 0.0;
  for (int l = 0; l + 1 < m.nlay && top < zrec; ++l) {
    rho_above = m.rho[l];
    top += m.thick[l];
  }
  if (zrec > top) rho_above = m.rho[m.nlay - 1];

  Kern kern;
  for (int t = 0; t < 4; ++t) {
    auto y = [&](int r) { return ypsv[6 * t + r]; };
    for (int r = 0; r < 4; ++r) kern[8 * t + r] = cplx(y(r) - rpsv[6 * t + r]);
    for (int r = 0; r < 2; ++r) kern[8 * t + 4 + r] = cplx(ysh[2 * t + r] - rsh[2 * t + r]);
    kern[8 * t + 6] = cplx(y(4));
    if (zrec == 0.0) {
      // at the surface the normal stress is reported as 0 (minus the reference) and the
      // gravity perturbation is that of the outer field, k Phi
      kern[8 * t + 1] = cplx(-rpsv[6 * t + 1]);
      kern[8 * t + 7] = cplx(LD(k) * y(4));
    } else {
      kern[8 * t + 7] = cplx(y(5) + LD(FOURPIG) * LD(rho_above) * y(0));
    }
  }
  return kern;
}

// Two layers over a half-space; the middle layer is a Maxwell body, the top one a standard
// linear solid.
const std::vector<LayerSpec> kThree = {{2000.0, 5000.0, 2900.0, 2600.0, 1.0e17, 0.0, 0.5},
                                       {3000.0, 6000.0, 3460.0, 2800.0, 0.0, 1.0e18, 1.0},
                                       {0.0, 7000.0, 4000.0, 3200.0}};
// Three layers over a half-space with a Burgers layer.
const std::vector<LayerSpec> kFour = {{1500.0, 4500.0, 2600.0, 2400.0},
                                      {1000.0, 5800.0, 3300.0, 2750.0, 5.0e17, 2.0e18, 0.4},
                                      {2500.0, 6500.0, 3700.0, 3000.0},
                                      {0.0, 8000.0, 4500.0, 3300.0, 0.0, 1.0e19, 1.0}};
// One layer over a half-space.
const std::vector<LayerSpec> kTwo = {{3000.0, 5500.0, 3200.0, 2700.0},
                                     {0.0, 7500.0, 4300.0, 3300.0}};

// Tolerance per component relative to its natural size (see natural_scales).
void compare(const Kern& got, const Kern& want, const testing::KernelSetup& ks, double k,
             double tol, const std::string& what) {
  const auto scale = testing::natural_scales(ks, want, k);
  for (int i = 0; i < 8; ++i)
    for (int t = 0; t < 4; ++t)
      EXPECT_LE(std::abs(got[8 * t + i] - want[8 * t + i]), tol * scale[i])
          << what << " source " << t << " component " << i << ": " << got[8 * t + i] << " vs "
          << want[8 * t + i];
}

struct Geometry {
  double zrec, zs;
};

void run_cases(const std::vector<LayerSpec>& layers, const std::vector<Geometry>& geos) {
  const cplx s(2.0e-9, 5.0e-9);  // complex frequency where the viscous layers matter
  // No gravity, earth gravity, strong buoyancy. With earth gravity the buoyancy wavenumber s is
  // far below k: the two mechanical exponents nearly coincide and the divided-difference basis
  // of the layer matrices is ill-conditioned, so rounding errors of the double-precision kernels
  // grow like (k/s)^2 eps (a relative change of 4e-16 in one modulus moves the kernels by up to
  // a few 1e-6 in the four-layer model); the strong case runs the same formulas with s ~ k and
  // must agree to rounding.
  // The conditioned basis of the accurate method has no such growth: 1e-11 with earth gravity.
  struct Gravity {
    double gfactor, tol;
    bool conditioned;
  };
  const Gravity gravities[] = {{0.0, 1e-12, false}, {1.0, 5e-6, false}, {1000.0, 1e-12, false},
                               {1.0, 1e-11, true},  {1000.0, 1e-12, true}};
  for (const Geometry& g : geos)
    for (auto [gf, tol, cond] : gravities)
      for (int sw : {0, 1})
        for (double k : {1.0e-4, 4.0e-4}) {
          testing::KernelSetup ks(layers, g.zrec, g.zs, s, gf, sw);
          ks.conditioned = cond;
          const Kern got = ks.run(k);
          const Kern want = independent_kern(ks, k, g.zrec, g.zs);
          compare(got, want, ks, k, tol,
                  "zrec " + std::to_string(g.zrec) + " zs " + std::to_string(g.zs) + " gfactor " +
                      std::to_string(gf) + (cond ? " conditioned" : "") + " surfwater " + std::to_string(sw) + " k " +
                      std::to_string(k));
          EXPECT_EQ(ks.diag.nwarn, 0);
        }
}

TEST(KernelsAgainstIndependentSolution, TwoLayersOverHalfSpace) {
  run_cases(kThree, {{0.0, 3500.0},      // receiver at the surface, source in the Maxwell layer
                     {1000.0, 3500.0},   // receiver above the source
                     {3500.0, 3500.0},   // receiver at the source level
                     {6500.0, 3500.0},   // receiver below, in the half-space
                     {4500.0, 1000.0},   // receiver below the source
                     {2000.0, 2000.0},   // both on an interface
                     {0.0, 0.0},         // both at the surface
                     {3000.0, 7000.0},   // source in the half-space
                     {9000.0, 7000.0},   // both in the half-space, receiver below
                     {2010.0, 3500.0},   // 10 m sublayer: exponent series at z > 0
                     {1000.0, 2020.0}});
}

TEST(KernelsAgainstIndependentSolution, ThreeLayersOverHalfSpace) {
  run_cases(kFour, {{0.0, 2000.0}, {1500.0, 4200.0}, {4200.0, 1200.0}, {2500.0, 2500.0},
                    {5500.0, 0.0}});
}

TEST(KernelsAgainstIndependentSolution, OneLayerOverHalfSpace) {
  run_cases(kTwo, {{0.0, 1500.0}, {1500.0, 1500.0}, {4000.0, 2000.0}, {500.0, 3000.0}});
}


// A receiver inside a viscoelastic layer at depth under a water-loaded surface, half the earth's
// gravity: an elastic lid, a Maxwell layer holding source (3 km) and receiver (5 km), an elastic
// layer and a Maxwell half-space below 30 km. k runs far above the buoyancy wavenumber
// (~1.3e-7 1/m), where the plain basis loses (k/kb)^2 of its digits.
const std::vector<LayerSpec> kWaterMaxwell = {{2000.0, 5800.0, 3350.0, 2700.0},
                                              {10000.0, 6000.0, 3460.0, 2800.0, 0.0, 5.0e19, 1.0},
                                              {18000.0, 6500.0, 3750.0, 2900.0},
                                              {0.0, 7900.0, 4500.0, 3300.0, 0.0, 1.0e19, 1.0}};

// The conditioned basis against the independent solution, where the long-double propagators
// still hold (k H up to about 10).
TEST(KernelsAgainstIndependentSolution, ConditionedBasisUnderWater) {
  const cplx s(3.0e-8, 3.0e-8);
  for (double k : {1.0e-5, 1.0e-4, 2.5e-4}) {
    testing::KernelSetup ks(kWaterMaxwell, 5000.0, 3000.0, s, 0.5, 0);
    ks.conditioned = true;
    const Kern got = ks.run(k);
    compare(got, independent_kern(ks, k, 5000.0, 3000.0), ks, k, 1e-10,
            "water load, k " + std::to_string(k));
    EXPECT_EQ(ks.diag.nwarn, 0);
  }
}

// The postseismic change of the kernels (viscoelastic at s minus elastic) is what the accurate
// mode integrates to its accuracy. Rounding noise shows in its fourth difference over steps of
// 1e-4 k (the smooth part contributes (1e-4 k / scale)^4, nothing): with the plain basis the
// noise reaches 1e-4..1e-3 of the change at k = 3e-4..3e-3 and 0.4 at 1e-2; the conditioned
// basis keeps it at the level of the gravity-free kernels.
TEST(KernelsAgainstIndependentSolution, ConditionedBasisChangeIsSmooth) {
  const cplx s(3.0e-8, 3.0e-8);
  struct Case {
    double k, tol;
  };
  for (auto [k0, tol] : {Case{3.0e-4, 1e-9}, Case{1.0e-3, 1e-9}, Case{3.0e-3, 1e-9},
                         Case{1.0e-2, 1e-4}}) {
    testing::KernelSetup visco(kWaterMaxwell, 5000.0, 3000.0, s, 0.5, 0, RunMode::transient);
    testing::KernelSetup elastic(kWaterMaxwell, 5000.0, 3000.0, s, 0.5, 0, RunMode::coseismic);
    visco.conditioned = elastic.conditioned = true;
    Kern v[5];
    for (int j = 0; j < 5; ++j) {
      const double k = k0 * (1.0 + 1e-4 * j);
      const Kern a = visco.run(k), b = elastic.run(k);
      for (int e = 0; e < 32; ++e) v[j][e] = a[e] - b[e];
    }
    for (int e = 0; e < 32; ++e) {
      const cplx d4 = v[0][e] - 4.0 * v[1][e] + 6.0 * v[2][e] - 4.0 * v[3][e] + v[4][e];
      EXPECT_LE(std::abs(d4) / 16.0, tol * std::abs(v[2][e]))
          << "k " << k0 << " source " << e / 8 << " component " << e % 8;
    }
  }
}

}  // namespace
}  // namespace tirax
