// Homogeneous Maxwell half-space without gravity. There the reduced kernels vanish and every
// spectrum is the closed-form point-source response with the complex moduli at s minus the
// elastic one. The synthesis of the time series (step refinement, cut-off search, damped FFT
// and time integration) must reproduce the inverse Laplace transform of (H(s) - H_el) / s,
// computed here by a different method: Talbot's contour integral on a deformed Bromwich path.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "common/context.hpp"
#include "model/layers.hpp"
#include "model/rheology.hpp"
#include "spectra/tixspec.hpp"
#include "spectra/spectra_core.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"
#include "talbot.hpp"

namespace tirax {
namespace {

using testing::talbot_inverse;
constexpr int TALBOT_NODES = 24;

TEST(MaxwellHalfspace, TalbotInversionReference) {
  // The tool itself: 1/(s (s + b)) -> (1 - exp(-b t)) / b, and 1/s^2 -> t.
  for (double t : {0.1, 1.0, 7.0}) {
    auto f = talbot_inverse(
        [](cplx s, std::vector<cplx>& v) { v = {1.0 / (s * (s + 0.5)), 1.0 / (s * s)}; }, t,
        TALBOT_NODES);
    EXPECT_NEAR(f[0], (1 - std::exp(-0.5 * t)) / 0.5, 1e-8);
    EXPECT_NEAR(f[1], t, 1e-8 * t);
  }
}

struct HalfSpace {
  RunParams par;
  LayerModel model;
  Sublayers sub;
  DepthGeometry geo;
  BesselTable jtab;  // built only for the runs through the wavenumber integration
  std::unique_ptr<WvintWorkspace> ws = std::make_unique<WvintWorkspace>();
  GreenBuffer grn;
  std::ostringstream console;
  Diagnostics diag;

  HalfSpace(const std::vector<double>& r, double zrec, double zs, double etm) {
    model.nlay = 1;
    model.la[0] = 3.2e10;
    model.mu[0] = 3.0e10;
    model.rho[0] = 3000;
    model.etm[0] = etm;
    model.etk[0] = 0;
    model.alpha[0] = 1;
    model.elastic[0] = etm <= 0;
    par.gfactor = 0.0;  // no buoyancy
    par.surfwater = 1;
    par.buoymax = model.rho[0] * G0 / (model.la[0] + 2.0 * model.mu[0] / 3.0);
    build_sublayers(model, zrec, zs, sub);
    par.nr = static_cast<int>(r.size());
    std::copy(r.begin(), r.end(), par.r.begin());
    geo.zrec = zrec;
    geo.zs = zs;
    double rsmin = 1e300;
    for (int i = 1; i < par.nr; ++i) rsmin = std::min(rsmin, 0.5 * (r[i] - r[i - 1]));
    const double dz = zrec - zs;
    for (int i = 0; i < par.nr; ++i) {
      geo.rsmooth[i] = std::max(rsmin, 0.1 * std::sqrt(dz * dz + r[i] * r[i]));
      geo.rweight[i] = dz * dz + (r[i] + geo.rsmooth[i]) * (r[i] + geo.rsmooth[i]);
    }
    grn.allocate(par.nr);
    diag.out = &console;
  }
  SpectralContext ctx() { return {par, DEFAULT_METHOD, model, sub, geo, jtab, *ws, grn, diag}; }

  // The spectrum of slot `slot` when the reduced kernels vanish.
  void closed_form(RunMode mode, int slot, int ir1, int ir2, cplx s) {
    SpectralContext c = ctx();
    for (int t = 0; t < NSRC; ++t)
      for (int k = 0; k < NCOMP; ++k)
        for (int ir = ir1; ir <= ir2; ++ir) grn.at(slot, ir, k, t) = 0.0;
    Moduli mod;
    complex_moduli(model, s, mode, mod);
    halfspace_addback(c, mod, slot, ir1, ir2);
  }

  // Inverse Laplace transform of (H(s) - H_el)/s at time t for one distance: [t*NCOMP + c].
  std::vector<double> reference(int ir, double t) {
    std::vector<double> out = talbot_inverse(
        [&](cplx s, std::vector<cplx>& v) {
          closed_form(RunMode::transient, NFMAX, ir, ir, s);
          v.resize(NSRC * NCOMP);
          for (int q = 0; q < NSRC; ++q)
            for (int c = 0; c < NCOMP; ++c) v[q * NCOMP + c] = grn.at(NFMAX, ir, c, q) / s;
        },
        t, TALBOT_NODES);
    for (int q = 0; q < NSRC; ++q) out[q * NCOMP + GR] += FREE_AIR * out[q * NCOMP + UZ];
    return out;
  }
};

double sample(const GreenBuffer& g, int n, int ir, int c, int t) {
  return n % 2 ? g.at((n + 1) / 2, ir, c, t).real() : g.at(n / 2, ir, c, t).imag();
}

// The number of frequencies the spectral driver announced on the console.
int frequencies_used(const HalfSpace& hs) {
  int nf = 0;
  std::istringstream in(hs.console.str());
  for (std::string l; std::getline(in, l);)
    if (l.find(" frequencies will be used") != std::string::npos) nf = std::stoi(l.substr(0, 6));
  return nf;
}

// Compares the series of every distance, source and selected component c < ncomp, divided by
// `factor` (the transform's known bias, 1 where there is none), with the inverted closed form at
// the samples `at`: the largest deviation must stay within tol(c) times the series' largest
// value (a component that vanishes identically is judged against 1e-6 of the largest value of
// its group of like components).
template <class Tol>
void expect_series_near_reference(HalfSpace& hs, const std::vector<int>& at, double dt,
                                  double factor, int ncomp, Tol tol) {
  for (int ir = 0; ir < 3; ++ir) {
    std::map<int, std::vector<double>> ref;
    for (int n : at) ref[n] = hs.reference(ir, (n - 1) * dt);
    for (int q = 0; q < NSRC; ++q) {
      std::array<double, NCOMP> vmax{};
      std::array<double, NGROUP> gmax{};
      for (int c = 0; c < NCOMP; ++c) {
        for (int n : at) vmax[c] = std::max(vmax[c], std::abs(ref[n][q * NCOMP + c]));
        gmax[COMPGROUP[c]] = std::max(gmax[COMPGROUP[c]], vmax[c]);
      }
      for (int c = 0; c < ncomp; ++c) {
        if (!compsel(q, c)) continue;
        double err = 0;
        for (int n : at)
          err = std::max(err, std::abs(sample(hs.grn, n, ir, c, q) / factor - ref[n][q * NCOMP + c]));
        const double scale = std::max(vmax[c], 1e-6 * gmax[COMPGROUP[c]]);
        EXPECT_LE(err, tol(c) * scale) << "ir " << ir << " src " << q << " comp " << c;
      }
    }
  }
}

// Samples 2, 2 + step, ... up to nt (and nt itself when `last`).
std::vector<int> every(int step, int nt, bool last) {
  std::vector<int> at;
  for (int n = 2; n <= nt; n += step) at.push_back(n);
  if (last) at.push_back(nt);
  return at;
}

TEST(MaxwellHalfspace, SeriesEqualInvertedClosedForm) {
  const double etm = 1e19, tau = etm / 3.0e10;  // Maxwell time, about 10.6 years
  HalfSpace hs({4e3, 8e3, 16e3}, 2e3, 10e3, etm);
  const int nt = 512;
  const double dt = 2.0 * tau / (nt - 1);
  SpectraView v{hs.par.r.data(), hs.geo, 10e3, hs.grn, hs.diag, DEFAULT_METHOD};
  auto eval = [&](const ResponseRequest& q) { hs.closed_form(q.mode, q.slot, q.ir1, q.ir2, q.s); };
  spectral_synthesis(v, eval, 1, 0, 2, nt, dt, 0.1);
  const int nf = frequencies_used(hs);
  ASSERT_GE(nf, 64);
  for (int ir = 0; ir < 3; ++ir)  // elastic minus elastic
    for (int q = 0; q < NSRC; ++q)
      for (int c = 0; c < NCOMP; ++c) {
        if (compsel(q, c)) {
          EXPECT_EQ(sample(hs.grn, 1, ir, c, q), 0.0);
        }
      }
  // Every 7th sample and the last one.
  expect_series_near_reference(hs, every(7, nt, true), dt, std::exp(M_PI / nf), NCOMP,
                               [](int) { return 0.015; });
}

// Accurate mode: the time integration is exact and the spectral tail beyond the cut-off is
// added in closed form, so the series agree with the inverse transform as they stand (no
// exp(pi/nf) to divide out) to within 1e-2 of each series' largest value (measured: 2e-3 to
// 5e-3, the rest of the aliasing of the periodic transform) over windows from a third of the
// Maxwell time (the creep just begun) to twenty Maxwell times (relaxed within a few samples).
TEST(MaxwellHalfspace, AccurateSeriesEqualInvertedClosedForm) {
  const double etm = 1e19, tau = etm / 3.0e10;
  const struct {
    int nt;
    double window;
  } cases[] = {{61, 2.0 * tau}, {512, 2.0 * tau}, {40, 0.3 * tau}, {100, 20.0 * tau}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(::testing::Message() << "nt " << cs.nt << " window/tau " << cs.window / tau);
    HalfSpace hs({4e3, 8e3, 16e3}, 2e3, 10e3, etm);
    const int nt = cs.nt;
    const double dt = cs.window / (nt - 1);
    SpectraView v{hs.par.r.data(), hs.geo, 10e3, hs.grn, hs.diag, ACCURATE_METHOD};
    auto eval = [&](const ResponseRequest& q) {
      hs.closed_form(q.mode, q.slot, q.ir1, q.ir2, q.s);
    };
    spectral_synthesis(v, eval, 1, 0, 2, nt, dt, 1e-3);
    expect_series_near_reference(hs, every(std::max(1, nt / 40), nt, true), dt, 1.0, NCOMP,
                                 [](int) { return 1e-2; });
  }
}

// nt = 2: the second sample is the fully relaxed change, the long-time limit of the series.
TEST(MaxwellHalfspace, TwoSamplesGiveRelaxedLimit) {
  const double etm = 1e19, tau = etm / 3.0e10;
  HalfSpace hs({4e3, 8e3, 16e3}, 2e3, 10e3, etm);
  SpectraView v{hs.par.r.data(), hs.geo, 10e3, hs.grn, hs.diag, DEFAULT_METHOD};
  auto eval = [&](const ResponseRequest& q) { hs.closed_form(q.mode, q.slot, q.ir1, q.ir2, q.s); };
  spectral_synthesis(v, eval, 1, 0, 2, 2, tau, 0.1);
  // Long after the Maxwell time the series has settled (to all printed digits at 50 tau).
  for (int ir = 0; ir < 3; ++ir) {
    const std::vector<double> ref = hs.reference(ir, 50.0 * tau);
    for (int q = 0; q < NSRC; ++q) {
      std::array<double, NGROUP> gmax{};
      for (int c = 0; c < NCOMP; ++c)
        gmax[COMPGROUP[c]] = std::max(gmax[COMPGROUP[c]], std::abs(ref[q * NCOMP + c]));
      for (int c = 0; c < NCOMP; ++c) {
        EXPECT_EQ(sample(hs.grn, 1, ir, c, q), 0.0);
        EXPECT_NEAR(sample(hs.grn, 2, ir, c, q), ref[q * NCOMP + c], 1e-6 * gmax[COMPGROUP[c]])
            << ir << " " << q << " " << c;
      }
    }
  }
}

// The same through the whole chain: the wavenumber integration with its reduced kernels (which
// vanish here up to the integration error) and the add-back, driven by tixspec.
TEST(MaxwellHalfspace, FullChainEqualsInvertedClosedForm) {
  const double etm = 1e19, tau = etm / 3.0e10;
  HalfSpace hs({4e3, 8e3, 16e3}, 2e3, 10e3, etm);
  bessel_tables(hs.jtab);
  const int nt = 101;
  const double dt = 0.5 * tau / (nt - 1);
  SpectralContext ctx = hs.ctx();
  tixspec(ctx, 1, 0, 2, nt, dt, 0.1);
  const int nf = frequencies_used(hs);
  ASSERT_GE(nf, 64);
  // The closed form knows no gravitational potential: geoid and gravity changes (which the
  // layered computation derives from the mass redistribution) are not compared, and the radial
  // tilt, which contains the geoid tilt dGd/dr, gets a few per cent more room.
  expect_series_near_reference(hs, every(3, nt, false), dt, std::exp(M_PI / nf), GD,
                               [](int c) { return c == TR ? 0.05 : 0.02; });
}

// nt = 2 through the whole chain: the second sample is the fully relaxed change.
TEST(MaxwellHalfspace, FullChainTwoSamplesGiveRelaxedLimit) {
  const double etm = 1e19, tau = etm / 3.0e10;
  HalfSpace hs({4e3, 8e3, 16e3}, 2e3, 10e3, etm);
  bessel_tables(hs.jtab);
  SpectralContext ctx = hs.ctx();
  tixspec(ctx, 1, 0, 2, 2, 100.0 * tau, 0.1);
  for (int ir = 0; ir < 3; ++ir) {
    const std::vector<double> ref = hs.reference(ir, 50.0 * tau);
    for (int q = 0; q < NSRC; ++q) {
      std::array<double, NGROUP> gmax{};
      for (int c = 0; c < GD; ++c)
        gmax[COMPGROUP[c]] = std::max(gmax[COMPGROUP[c]], std::abs(ref[q * NCOMP + c]));
      for (int c = 0; c < GD; ++c)  // no potential in the closed form, as above
        EXPECT_NEAR(sample(hs.grn, 2, ir, c, q), ref[q * NCOMP + c],
                    (c == TR ? 0.05 : 0.02) * gmax[COMPGROUP[c]])
            << ir << " " << q << " " << c;
    }
  }
}

}  // namespace
}  // namespace tirax
