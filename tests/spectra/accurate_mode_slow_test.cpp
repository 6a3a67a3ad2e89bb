// The accurate mode against independent solutions: the exact (untapered) Hankel transforms of
// the kernels by fine Gauss-Legendre quadrature with the C library's Bessel functions, and for
// the postseismic series their inverse Laplace transform by Talbot's method. The goal: at
// accuracy 1e-3, coseismic values within 1e-3 and postseismic values within 1e-2 of the exact
// solution, relative to the largest value of each coseismic line and of each series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "spectra/hankel_reference.hpp"
#include "spectra/model_run.hpp"

namespace tirax {
namespace {

using testing::ModelRun;

// The exact solution for the receiver and source depth of a run: coseismic values and the
// postseismic samples n of `samples`, index [(t * NCOMP + c) * nr + ir] (Gr with its free-air
// term, like the tables).
struct Exact {
  std::vector<double> cos;
  std::vector<std::vector<double>> post;  // one vector per entry of `samples`
};

Exact exact_solution(ModelRun& run, const std::vector<int>& samples, double fit_k1 = 0.0,
                     double kend_at_source = 0.0) {
  const int nr = run.par.nr;
  GreenBuffer ref;
  ref.allocate(nr);
  SpectralContext ctx{run.par, run.method, run.model, run.sub, run.geo, testing::shared_bessel_table(),
                      *run.ws, ref, run.diag};
  auto at = [nr](int t, int c, int ir) { return static_cast<std::size_t>((t * NCOMP + c) * nr + ir); };
  Exact ex;
  ex.cos.resize(static_cast<std::size_t>(NSRC * NCOMP * nr));
  testing::hankel_reference(ctx, RunMode::coseismic, -1, 0, nr - 1, 0.0, fit_k1, kend_at_source);
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = 0; ir < nr; ++ir) ex.cos[at(t, c, ir)] = ref.at(-1, ir, c, t).real();
  for (int n : samples) {
    std::vector<double> p = testing::talbot_inverse(
        [&](cplx s, std::vector<cplx>& f) {
          testing::hankel_reference(ctx, RunMode::transient, 0, 0, nr - 1, s);
          f.resize(ex.cos.size());
          for (int t = 0; t < NSRC; ++t)
            for (int c = 0; c < NCOMP; ++c)
              for (int ir = 0; ir < nr; ++ir)
                f[at(t, c, ir)] = (ref.at(0, ir, c, t) - ref.at(-1, ir, c, t)) / s;
        },
        (n - 1) * run.par.dt, 16);  // 16 contour nodes, each a whole reference integration
    ex.post.push_back(std::move(p));
  }
  for (int t = 0; t < NSRC; ++t)
    for (int ir = 0; ir < nr; ++ir) {
      ex.cos[at(t, GR, ir)] += FREE_AIR * ex.cos[at(t, UZ, ir)];
      for (auto& p : ex.post) p[at(t, GR, ir)] += FREE_AIR * p[at(t, UZ, ir)];
    }
  return ex;
}

// Largest errors of a run against the exact solution: coseismic relative to the largest value
// of each coseismic line, postseismic relative to the largest value of each series; a line or
// series far below the others of its component group (a component that nearly vanishes, such
// as a stress at the free surface) is judged against a thousandth of the group.
struct Errors {
  double cos = 0, post = 0;
};

Errors measure(const ModelRun& run, const Exact& ex, const std::vector<int>& samples) {
  const int nr = run.par.nr;
  auto at = [nr](int t, int c, int ir) { return static_cast<std::size_t>((t * NCOMP + c) * nr + ir); };
  Errors e;
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      const int g = COMPGROUP[c];
      double line = 0, group = 0;
      for (int ir = 0; ir < nr; ++ir) {
        line = std::max(line, std::abs(ex.cos[at(t, c, ir)]));
        for (int c2 = GROUPSTART[g]; c2 < GROUPSTART[g + 1]; ++c2)
          group = std::max(group, std::abs(ex.cos[at(t, c2, ir)]));
      }
      const double scale = std::max(line, 1e-3 * group);
      for (int ir = 0; ir < nr; ++ir) {
        if (scale > 0)
          e.cos = std::max(e.cos, std::abs(run.sample(1, ir, c, t) - ex.cos[at(t, c, ir)]) / scale);
        double series = 0, gseries = 0;
        for (const auto& p : ex.post) {
          series = std::max(series, std::abs(p[at(t, c, ir)]));
          for (int c2 = GROUPSTART[g]; c2 < GROUPSTART[g + 1]; ++c2)
            gseries = std::max(gseries, std::abs(p[at(t, c2, ir)]));
        }
        const double pscale = std::max(series, 1e-3 * gseries);
        for (std::size_t i = 0; i < samples.size() && pscale > 0; ++i)
          e.post = std::max(e.post, std::abs(run.sample(samples[i], ir, c, t) -
                                             ex.post[i][at(t, c, ir)]) / pscale);
      }
    }
  return e;
}

const std::vector<std::string> ELASTIC_CRUST = {"0.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                                "20.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                                "20.0 7.9 4.5 3300.0 0.0 0.0 1.0"};

// Coseismic fields of elastic models: the homogeneous half-space (the reduced displacements
// and stresses are the buoyancy effect alone; geoid and gravity converge to the unsmoothed
// integrals of the potential kernels) and a crust over a mantle, with gravity, receivers at
// the surface and at depth, source above and below the interface: deep, shallow (0.5 km),
// 0.1 km from the interface on either side, and 0.5 km below a receiver at depth.
TEST(AccurateModeSlow, ElasticModelsMatchTheExactHankelTransforms) {
  const struct {
    const char* what;
    std::vector<std::string> profile;
    double zrec, zs;
  } cases[] = {
      {"homogeneous half-space, surface", {ELASTIC_CRUST[0]}, 0.0, 5.0},
      {"crust over mantle, surface", ELASTIC_CRUST, 0.0, 5.0},
      {"crust over mantle, receiver 12 km, source in the mantle", ELASTIC_CRUST, 12.0, 25.0},
      {"crust over mantle, shallow source 0.5 km, surface", ELASTIC_CRUST, 0.0, 0.5},
      {"crust over mantle, source 0.1 km above the interface", ELASTIC_CRUST, 0.0, 19.9},
      {"crust over mantle, source 0.1 km below the interface", ELASTIC_CRUST, 0.0, 20.1},
      {"crust over mantle, receiver 0.5 km above the source", ELASTIC_CRUST, 9.5, 10.0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    ModelRun run("6 2.0 52.0 1.0", cs.zrec, cs.zs, 1, 100.0, 1.0, cs.profile, 1e-3, true);
    const Exact ex = exact_solution(run, {});
    const Errors e = measure(run, ex, {});
    EXPECT_LE(e.cos, 1e-3);
    std::cout << "[ measured ] " << cs.what << ": coseismic error " << e.cos << "\n";
  }
}

// A receiver at the source depth, where the reduced gravity, potential and stress kernels do not
// decay: the reference integrates their asymptote in closed form, fitted at other wavenumbers
// than the run's own fits (3.9e-3 .. 3.1e-2 1/m), and the remainder by quadrature with exact
// Bessel functions out to 0.5 1/m under a taper of 16 m (hankel_reference). No step, Bessel
// table, convergence test or fit of the run enters the reference; the closed forms are checked
// on their own (tests/wavenumber/asymptote_test.cpp). A plain quadrature cannot serve: the
// kernels do not decay.
TEST(AccurateModeSlow, ReceiverAtTheSourceDepthMatchesTheReference) {
  ModelRun run("6 2.0 52.0 1.0", 10.0, 10.0, 1, 100.0, 1.0, ELASTIC_CRUST, 1e-3, true);
  const Exact ex = exact_solution(run, {}, 1.0 / 256, 0.5);
  const Errors e = measure(run, ex, {});
  EXPECT_LE(e.cos, 1e-3);
  std::cout << "[ measured ] crust over mantle, receiver at the source depth 10 km: coseismic error "
            << e.cos << "\n";
}

// Coseismic values and postseismic series of viscoelastic models with gravity: an elastic crust
// over a Maxwell mantle (receiver at the surface, and inside the mantle where the closed-form
// half-space terms of the complex moduli are added back) and a crust over a Burgers lower crust
// over a Maxwell mantle (transient and steady creep, the example's layering), over windows of
// one to two Maxwell times.
TEST(AccurateModeSlow, ViscoelasticModelsMatchTheInverseLaplaceTransform) {
  const std::vector<std::string> maxwell_mantle = {ELASTIC_CRUST[0], ELASTIC_CRUST[1],
                                                   "20.0 7.9 4.5 3300.0 0.0 1.0e19 1.0"};
  const std::vector<std::string> burgers = {"0.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                            "20.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                            "20.0 6.5 3.75 2900.0 1.0e18 1.0e19 0.5",
                                            "35.0 6.9 3.95 3000.0 1.0e18 1.0e19 0.5",
                                            "35.0 7.9 4.5 3300.0 0.0 5.0e18 1.0"};
  const struct {
    const char* what;
    std::vector<std::string> profile;
    double zrec, zs, days;
  } cases[] = {
      {"crust over Maxwell mantle, surface", maxwell_mantle, 0.0, 10.0, 3650.0},
      {"crust over Maxwell mantle, receiver in the mantle", maxwell_mantle, 30.0, 10.0, 3650.0},
      {"crust over Burgers lower crust over Maxwell mantle, surface", burgers, 0.0, 15.0, 1825.0},
  };
  const int nt = 21;
  const std::vector<int> samples = {2, 4, 8, 14, 21};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    ModelRun run("4 3.0 33.0 1.0", cs.zrec, cs.zs, nt, cs.days, 1.0, cs.profile, 1e-3, true);
    const Exact ex = exact_solution(run, samples);
    const Errors e = measure(run, ex, samples);
    EXPECT_LE(e.cos, 1e-3);
    EXPECT_LE(e.post, 1e-2);
    std::cout << "[ measured ] " << cs.what << ": coseismic error " << e.cos
              << ", postseismic error " << e.post << "\n";
  }
}


// Gravity change inside a viscoelastic layer at depth under a water-loaded surface: an elastic
// lid, a Maxwell layer that holds source and receiver, an elastic layer and a Maxwell half-space,
// half the earth's gravity. The far distances have their own sub-profile and wavenumber step.
TEST(AccurateModeSlow, GravityInsideAViscoelasticLayerUnderWater) {
  const std::vector<std::string> profile = {"0.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                            "2.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                            "2.0 6.0 3.46 2800.0 0.0 5.0e19 1.0",
                                            "12.0 6.0 3.46 2800.0 0.0 5.0e19 1.0",
                                            "12.0 6.5 3.75 2900.0 0.0 0.0 1.0",
                                            "30.0 6.5 3.75 2900.0 0.0 0.0 1.0",
                                            "30.0 7.9 4.5 3300.0 0.0 1.0e19 1.0"};
  const int nt = 21;
  const std::vector<int> samples = {2, 4, 8, 14, 21};
  ModelRun run("20 5.0 100.0 1.0", 5.0, 3.0, nt, 3650.0, 0.5, profile, 1e-3, true, 0);
  const Exact ex = exact_solution(run, samples);
  const Errors e = measure(run, ex, samples);
  EXPECT_LE(e.cos, 1e-3);
  EXPECT_LE(e.post, 1e-2);
  std::cout << "[ measured ] water load, receiver 5 km in the Maxwell layer: coseismic error "
            << e.cos << ", postseismic error " << e.post << "\n";
}

}  // namespace
}  // namespace tirax
