// The spectral synthesis over the whole chain (input, layer model, sublayers, weights,
// sub-profiles, wavenumber integration) on small models whose limits are known.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/context.hpp"
#include "driver/input.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"
#include "spectra/spectra_core.hpp"
#include "spectra/tixspec.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"
#include "spectra/model_run.hpp"

namespace tirax {
namespace {

using testing::ModelRun;
using testing::frequencies_used;
using testing::shared_bessel_table;

// A homogeneous elastic half-space without gravity is its own reference: the reduced kernels
// vanish and the add-back cancels, so every sample of every series is zero up to the
// integration error, measured against the half-space response itself (closed form).
TEST(LayeredRun, ElasticHalfSpaceGivesNothing) {
  ModelRun run("3 5.0 20.0 1.0", 0.0, 8.0, 5, 1000.0, 0.0,
               {"0.0 6.0 3.46 2700.0 0.0 0.0 1.0"});
  GreenBuffer ref;
  ref.allocate(run.par.nr);
  SpectralContext ctx{run.par,   run.method, run.model, run.sub, run.geo, shared_bessel_table(),
                      *run.ws,   ref,        run.diag};
  halfspace_pass(ctx, 1, 0, run.par.nr - 1, run.model.la[0], run.model.mu[0], 1.0);
  // Rounding noise of the reduced field is recognised as such: no false alarm.
  EXPECT_EQ(run.diag.nwarn, 0);
  for (int t = 0; t < NSRC; ++t)
    for (int ir = 0; ir < run.par.nr; ++ir) {
      std::array<double, 5> gmax{};
      for (int c = 0; c < NCOMP; ++c)
        gmax[COMPGROUP[c]] = std::max(gmax[COMPGROUP[c]], std::abs(ref.at(1, ir, c, t)));
      for (int c = 0; c < NCOMP; ++c) {
        SCOPED_TRACE(::testing::Message() << "src " << t << " comp " << c << " ir " << ir);
        // Geoid and gravity come from the potential of the displaced mass, which the closed
        // form does not carry: they have a coseismic value but no time dependence.
        const double scale = c < GD ? gmax[COMPGROUP[c]] : std::abs(run.sample(1, ir, c, t));
        if (c < GD) {
          EXPECT_LE(std::abs(run.sample(1, ir, c, t)), 0.01 * scale);
        }
        for (int n = 2; n <= run.par.nt; ++n)
          EXPECT_LE(std::abs(run.sample(n, ir, c, t)), 1e-12 * scale) << n;
      }
    }
}

// An elastic layer over a Maxwell half-space: the coseismic line does not depend on the number
// of time samples (nt = 1, 2 and a long series agree to the integration accuracy), and the
// postseismic series of a window of some 600 Maxwell times ends close to the fully relaxed
// change of the nt = 2 run (the flexure of the elastic layer relaxes over centuries, so a few
// per cent remain). The wavenumber step is settled at the lowest frequency of the window, so
// all three runs use the same long window.
TEST(LayeredRun, ElasticLayerOverMaxwellHalfSpaceLimits) {
  const std::vector<std::string> profile = {"0.0 6.0 3.46 2700.0 0.0 0.0 1.0",
                                            "15.0 6.0 3.46 2700.0 0.0 0.0 1.0",
                                            "15.0 8.0 4.5 3300.0 0.0 1.0e18 1.0"};
  // Maxwell time of the half-space: 1e18 / (3300 * 4500^2) s, about 170 days.
  const std::string dist = "1 15.0 15.0 1.0";
  const double days = 1.0e5;
  ModelRun one(dist, 0.0, 10.0, 1, days, 1.0, profile);
  ModelRun two(dist, 0.0, 10.0, 2, days, 1.0, profile);
  ModelRun many(dist, 0.0, 10.0, 64, days, 1.0, profile);
  const int nf = frequencies_used(many.console.str());
  ASSERT_GE(nf, 64);
  for (int t = 0; t < NSRC; ++t)
    for (int ir = 0; ir < one.par.nr; ++ir) {
      std::array<double, 5> cmax{}, rmax{};
      for (int c = 0; c < NCOMP; ++c) {
        cmax[COMPGROUP[c]] = std::max(cmax[COMPGROUP[c]], std::abs(one.sample(1, ir, c, t)));
        rmax[COMPGROUP[c]] = std::max(rmax[COMPGROUP[c]], std::abs(two.sample(2, ir, c, t)));
      }
      for (int c = 0; c < NCOMP; ++c) {
        if (!compsel(t, c)) continue;
        SCOPED_TRACE(::testing::Message() << "src " << t << " comp " << c << " ir " << ir);
        // Geoid and gravity, small differences of large potential terms, are the least accurate;
        // they agree to the requested accuracy, everything else to a tenth of it.
        const double cos1 = one.sample(1, ir, c, t);
        const double ctol = (c >= GD ? 0.05 : 5e-3) * cmax[COMPGROUP[c]];
        EXPECT_NEAR(many.sample(1, ir, c, t), cos1, ctol);
        EXPECT_NEAR(two.sample(1, ir, c, t), cos1, ctol);
        const double relaxed = two.sample(2, ir, c, t);
        const double last = many.sample(64, ir, c, t) / std::exp(M_PI / nf);
        EXPECT_NEAR(last, relaxed, 0.05 * std::abs(relaxed) + 1e-3 * rmax[COMPGROUP[c]]);
      }
    }
}

// An elastic layer over a Maxwell half-space of the same elastic moduli, without gravity: the
// coseismic reduced field is rounding noise (the layered and the reference half-space agree),
// so the step refinement must accept it at once instead of halving to the minimum step with a
// warning per sub-profile; the postseismic field is genuine and refined as usual.
TEST(LayeredRun, EqualModuliBenchmarkGivesNoFalseAlarm) {
  ModelRun run("3 5.0 40.0 1.0", 0.0, 10.0, 8, 3650.0, 0.0,
               {"0.0 6.0 3.46 2700.0 0.0 0.0 1.0", "30.0 6.0 3.46 2700.0 0.0 0.0 1.0",
                "30.0 6.0 3.46 2700.0 0.0 1.0e19 1.0"});
  EXPECT_EQ(run.diag.nwarn, 0) << run.console.str();
  GreenBuffer ref;
  ref.allocate(run.par.nr);
  SpectralContext ctx{run.par,   run.method, run.model, run.sub, run.geo, shared_bessel_table(),
                      *run.ws,   ref,        run.diag};
  halfspace_pass(ctx, 1, 0, run.par.nr - 1, run.model.la[0], run.model.mu[0], 1.0);
  for (int t = 0; t < NSRC; ++t)
    for (int ir = 0; ir < run.par.nr; ++ir) {
      double cmax = 0, pmax = 0, rmax = 0;
      for (int c = UZ; c <= UT; ++c) {
        cmax = std::max(cmax, std::abs(run.sample(1, ir, c, t)));
        pmax = std::max(pmax, std::abs(run.sample(8, ir, c, t)));
        rmax = std::max(rmax, std::abs(ref.at(1, ir, c, t)));
      }
      EXPECT_LE(cmax, 1e-12 * rmax) << "src " << t << " ir " << ir;  // noise
      EXPECT_GT(pmax, 1e-4 * rmax) << "src " << t << " ir " << ir;   // relaxation
    }
}

}  // namespace
}  // namespace tirax
